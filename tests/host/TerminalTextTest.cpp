// Tests of the escaping of text for a terminal: every control character and every byte of
// ill-formed UTF-8 is shown as \xHH, and everything else is left as it is.
#include "host/text/TerminalText.h"

#include <gtest/gtest.h>

#include <string>

namespace Tavix::Host {
namespace {

TEST(TerminalTextTest, ControlsAndIllFormedBytesAreShownAndTheRestKept) {
  struct TestCase {
    const char* what;
    std::string text;
    std::string shown;
  };
  const TestCase kCases[] = {
      // What a terminal shows as it is.
      {"plain ASCII", "points.csv", "points.csv"},
      {"well-formed UTF-8 of each length", "\xC3\xA9 \xC2\xB5 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\xC3\xA9 \xC2\xB5 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"the first character after the C1 controls", "\xC2\xA0", "\xC2\xA0"},
      // C0 controls and DEL: an escape sequence would recolour or retitle the terminal.
      {"an escape sequence in a file name", "e\x1B[31m.csv", "e\\x1B[31m.csv"},
      {"bell, tab, carriage return, line feed", "a\a\t\r\nb", "a\\x07\\x09\\x0D\\x0Ab"},
      {"a zero byte", std::string("a\0b", 3), "a\\x00b"},
      {"DEL", "a\x7F", "a\\x7F"},
      // C1 controls: CSI (U+009B) starts a control sequence like ESC [.
      {"a C1 control in UTF-8",
       "a\xC2\x9B"
       "31m",
       "a\\xC2\\x9B31m"},
      {"the first C1 control", "\xC2\x80", "\\xC2\\x80"},
      // Bytes that are not UTF-8: an 8-bit terminal reads 0x9B as CSI.
      {"a lone byte that is CSI in 8-bit encodings",
       "a\x9B"
       "31m",
       "a\\x9B31m"},
      {"bytes that start no sequence", "\xFF\xFE", "\\xFF\\xFE"},
      {"a truncated sequence", "\xE2\x82", "\\xE2\\x82"},
      {"an overlong form of '/'", "\xC0\xAF", "\\xC0\\xAF"},
      {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
  };
  for (const TestCase& test : kCases) {
    EXPECT_EQ(EscapeForTerminal(test.text), test.shown) << test.what;
  }
}

TEST(TerminalTextTest, AMessageBecomesOneLineWithItsControlsEscaped) {
  EXPECT_EQ(TerminalLine("a component said:\nno\r\nway"), "a component said: no  way");
  EXPECT_EQ(TerminalLine("e\x1B[31m.csv: cannot read the file"),
            "e\\x1B[31m.csv: cannot read the file");
}

}  // namespace
}  // namespace Tavix::Host
