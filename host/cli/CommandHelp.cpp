// The help texts of a program of several commands.
#include "host/cli/CommandHelp.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace Tavix::Host {
namespace {

constexpr std::size_t kIndent = 2;
/// Space between a term (an option or command) and its description.
constexpr std::size_t kTermGap = 2;
/// A term wider than this puts its description on the next line, so that descriptions keep room.
constexpr std::size_t kMaxTermWidth = 26;

/// `words`, appended to `out` in lines of at most kHelpWidth: the first continues a line already
/// `column` wide, the next ones start with `indent` spaces. A word longer than a line is kept
/// whole.
void AppendWords(std::string& out, const std::vector<std::string>& words, std::size_t column,
                 std::size_t indent) {
  bool lineHasWord = false;
  for (const std::string& word : words) {
    if (lineHasWord && column + 1 + word.size() > kHelpWidth) {
      out += '\n';
      out.append(indent, ' ');
      column = indent;
      lineHasWord = false;
    }
    if (lineHasWord) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    lineHasWord = true;
  }
  out += '\n';
}

/// `text` split at its spaces, then appended as AppendWords does.
void AppendWrapped(std::string& out, std::string_view text, std::size_t column,
                   std::size_t indent) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    if (end > start) words.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  AppendWords(out, words, column, indent);
}

/// Terms with their descriptions, the descriptions aligned in one column.
void AppendTermList(std::string& out,
                    const std::vector<std::pair<std::string, std::string>>& entries) {
  std::size_t termWidth = 0;
  for (const auto& entry : entries) {
    if (entry.first.size() <= kMaxTermWidth) termWidth = std::max(termWidth, entry.first.size());
  }
  const std::size_t descriptionColumn = kIndent + termWidth + kTermGap;
  for (const auto& [term, description] : entries) {
    out.append(kIndent, ' ');
    out += term;
    if (term.size() > termWidth) {
      out += '\n';
      out.append(descriptionColumn, ' ');
    } else {
      out.append(descriptionColumn - kIndent - term.size(), ' ');
    }
    AppendWrapped(out, description, descriptionColumn, descriptionColumn);
  }
}

std::string OptionTerm(const OptionSpec& option) {
  return option.IsFlag() ? option.name : option.name + " " + option.valueName;
}

constexpr const char* kHelpTerm = "-h, --help";
constexpr const char* kHelpDescription = "Print this help and end.";
constexpr const char* kProgramHelpTerm = "-h, --help [COMMAND]";
constexpr const char* kProgramHelpDescription = "Print this help, or a command's, and end.";
constexpr const char* kVersionTerm = "--version";
constexpr const char* kVersionDescription = "Print the version and end.";

}  // namespace

std::string FormatProgramHelp(const ProgramSpec& program) {
  std::string out = "Usage: " + program.name + " COMMAND [OPTIONS]\n";
  out += "       " + program.name + " help [COMMAND] | --help [COMMAND] | --version\n\n";
  AppendWrapped(out, program.summary, 0, 0);
  out += "\nCommands:\n";
  std::vector<std::pair<std::string, std::string>> commands;
  for (const CommandSpec& command : program.commands) {
    commands.emplace_back(command.name, command.summary);
  }
  AppendTermList(out, commands);
  out += "\nOptions:\n";
  AppendTermList(
      out, {{kProgramHelpTerm, kProgramHelpDescription}, {kVersionTerm, kVersionDescription}});
  out += "\n";
  AppendWrapped(out,
                "'" + program.name + " help COMMAND' or '" + program.name +
                    " COMMAND --help' lists the options of a command; '--' ends the options.",
                0, 0);
  return out;
}

std::string FormatCommandHelp(const ProgramSpec& program, const CommandSpec& command) {
  // Each option is one word of the usage, so that its name and value stay on one line.
  std::string out = "Usage: " + program.name + " " + command.name;
  std::vector<std::string> usage;
  for (const OptionSpec& option : command.options) {
    const std::string term = OptionTerm(option);
    usage.push_back(option.required ? term : "[" + term + "]");
  }
  if (usage.empty()) {
    out += '\n';
  } else {
    out += ' ';
    AppendWords(out, usage, out.size(), out.size());
  }
  out += "\n";
  AppendWrapped(out, command.summary, 0, 0);
  out += "\nOptions:\n";
  std::vector<std::pair<std::string, std::string>> entries;
  for (const OptionSpec& option : command.options) {
    entries.emplace_back(OptionTerm(option), option.help);
  }
  entries.emplace_back(kHelpTerm, kHelpDescription);
  AppendTermList(out, entries);
  return out;
}

}  // namespace Tavix::Host
