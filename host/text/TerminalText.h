// TerminalText: text for a person's terminal with nothing in it that the terminal would act on.
//
//   err << "tavix-calib: error: " << TerminalLine(error.what()) << '\n';
//   text += "Calibration report: " + EscapeForTerminal(source);
#pragma once

#include <string>
#include <string_view>

namespace Tavix::Host {

/// `text` with every character a terminal acts on written as `\xHH` (a backslash, an x and two
/// upper-case hexadecimal digits a byte): the C0 controls (escape, bell, carriage return, tab,
/// line feed ...), DEL, the C1 controls U+0080 to U+009F (both bytes of their UTF-8), and every
/// byte that is not part of well-formed UTF-8 (a terminal in an 8-bit encoding reads 0x9B as a
/// control sequence). Everything else, well-formed UTF-8 included, stays as it is. Every text
/// that comes from outside the program (file names, values, names in tables) and reaches a
/// terminal goes through this.
std::string EscapeForTerminal(std::string_view text);

/// A message as one line: its line breaks become spaces (messages of components may hold
/// some), then EscapeForTerminal.
std::string TerminalLine(std::string_view text);

/// Appends the `\xHH` form of `byte` to `out`.
void AppendByteEscape(std::string& out, unsigned char byte);

}  // namespace Tavix::Host
