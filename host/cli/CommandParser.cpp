// Reads "program COMMAND [OPTIONS]" against a ProgramSpec.
#include "host/cli/CommandParser.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <ostream>
#include <set>
#include <string_view>
#include <vector>

#include "host/cli/ClosestNames.h"
#include "host/cli/CommandHelp.h"
#include "host/support/Failures.h"
#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

constexpr const char* kHelpName = "--help";
constexpr const char* kShortHelpName = "-h";
constexpr const char* kVersionName = "--version";
/// The word that asks for the help in place of a command: "program help [COMMAND]".
constexpr const char* kHelpCommandName = "help";
/// The argument that ends the options: every argument after it is an operand.
constexpr const char* kEndOfOptions = "--";

/// An argument that names an option: it starts with a dash and is more than one ("-" alone is a
/// value, by custom standard input or output).
bool IsOptionLike(std::string_view argument) { return argument.size() > 1 && argument[0] == '-'; }

bool IsEndOfOptions(std::string_view argument) { return argument == kEndOfOptions; }

/// The argument after an option is taken as its value unless it starts with two dashes: then the
/// value was forgotten (a value that starts so is given as --name=VALUE).
bool CanBeValue(std::string_view argument) { return argument.rfind("--", 0) != 0; }

/// "--name=value" split at its first '='; single-dash options carry no value.
struct OptionArgument {
  std::string name;
  std::optional<std::string> value;
};

OptionArgument SplitOption(std::string_view argument) {
  const std::size_t equals = argument.find('=');
  if (argument.rfind("--", 0) != 0 || equals == std::string_view::npos) {
    return {std::string(argument), std::nullopt};
  }
  return {std::string(argument.substr(0, equals)), std::string(argument.substr(equals + 1))};
}

enum class BuiltIn { kNone, kHelp, kVersion };

BuiltIn FindBuiltIn(const std::string& name) {
  if (name == kHelpName || name == kShortHelpName) return BuiltIn::kHelp;
  if (name == kVersionName) return BuiltIn::kVersion;
  return BuiltIn::kNone;
}

std::vector<std::string> CommandNames(const ProgramSpec& program) {
  std::vector<std::string> names;
  for (const CommandSpec& command : program.commands) names.push_back(command.name);
  return names;
}

/// The commands other than `except` that have an option of this name.
std::vector<std::string> CommandsWithOption(const ProgramSpec& program, const std::string& name,
                                            const CommandSpec* except) {
  std::vector<std::string> owners;
  for (const CommandSpec& command : program.commands) {
    if (&command != except && command.FindOption(name) != nullptr) owners.push_back(command.name);
  }
  return owners;
}

std::string DidYouMean(const std::vector<std::string>& closest) {
  return " (did you mean " + JoinAlternatives(QuotedNames(closest)) + "?)";
}

/// A flag given a value with '='.
void CheckNoValue(const OptionArgument& option) {
  if (option.value) {
    throw UsageError(option.name + " takes no value (given " + QuoteForMessage(*option.value) +
                     ")");
  }
}

/// Prints what a built-in option asks for; `command` is null before the command.
void RunBuiltIn(BuiltIn builtIn, const ProgramSpec& program, const CommandSpec* command,
                const OptionArgument& option, std::ostream& out) {
  CheckNoValue(option);
  if (builtIn == BuiltIn::kVersion) {
    out << program.version << '\n';
  } else if (command != nullptr) {
    out << FormatCommandHelp(program, *command);
  } else {
    out << FormatProgramHelp(program);
  }
}

[[noreturn]] void ThrowOptionBeforeCommand(const ProgramSpec& program, const std::string& name) {
  const std::vector<std::string> owners = CommandsWithOption(program, name, nullptr);
  if (!owners.empty()) {
    throw UsageError("the option " + QuoteForMessage(name) +
                     " belongs after a command (it is an option of " + JoinAlternatives(owners) +
                     ")");
  }
  const std::vector<std::string> closest =
      ClosestNames(name, {kHelpName, kShortHelpName, kVersionName});
  if (!closest.empty()) {
    throw UsageError("unknown option " + QuoteForMessage(name) + DidYouMean(closest));
  }
  throw UsageError("unknown option " + QuoteForMessage(name) +
                   " (expected a command first: " + JoinAlternatives(CommandNames(program)) + ")");
}

const CommandSpec& FindCommand(const ProgramSpec& program, const std::string& name) {
  for (const CommandSpec& command : program.commands) {
    if (command.name == name) return command;
  }
  const std::vector<std::string> names = CommandNames(program);
  std::vector<std::string> candidates = names;
  candidates.push_back(kHelpCommandName);
  const std::vector<std::string> closest = ClosestNames(name, candidates);
  if (!closest.empty()) {
    throw UsageError("unknown command " + QuoteForMessage(name) + DidYouMean(closest));
  }
  throw UsageError("unknown command " + QuoteForMessage(name) + " (expected " +
                   JoinAlternatives(names) + ")");
}

[[noreturn]] void ThrowUnknownOption(const ProgramSpec& program, const CommandSpec& command,
                                     const std::string& name) {
  std::vector<std::string> names;
  for (const OptionSpec& option : command.options) names.push_back(option.name);
  names.push_back(kHelpName);
  const std::vector<std::string> closest = ClosestNames(name, names);
  if (!closest.empty()) {
    throw UsageError("unknown option " + QuoteForMessage(name) + DidYouMean(closest));
  }
  const std::vector<std::string> owners = CommandsWithOption(program, name, &command);
  if (!owners.empty()) {
    throw UsageError("unknown option " + QuoteForMessage(name) + " for " + command.name +
                     " (it is an option of " + JoinAlternatives(owners) + ")");
  }
  throw UsageError("unknown option " + QuoteForMessage(name) + HelpHint(program, &command));
}

/// An option given together with one it excludes, declared on either side.
const std::string* ExcludedPartner(const CommandSpec& command, const OptionSpec& option,
                                   const std::set<std::string>& given) {
  for (const std::string& name : given) {
    const OptionSpec* other = command.FindOption(name);
    const bool excluded =
        std::find(option.excludes.begin(), option.excludes.end(), name) != option.excludes.end() ||
        (other != nullptr && std::find(other->excludes.begin(), other->excludes.end(),
                                       option.name) != other->excludes.end());
    if (excluded) return &name;
  }
  return nullptr;
}

/// Walks the arguments after the command's name; false when a built-in printed something. With
/// `optionsEnded` (a "--" before the command) every argument is an operand.
bool ParseCommandOptions(const ProgramSpec& program, const CommandSpec& command,
                         const std::vector<std::string_view>& arguments, bool optionsEnded,
                         std::ostream& out) {
  std::set<std::string> given;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (!optionsEnded && IsEndOfOptions(argument)) {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded) {
      // No command takes operands: whatever follows the end of the options is unexpected.
      throw UsageError("unexpected argument " + QuoteForMessage(argument) + " after '" +
                       kEndOfOptions + "'" + HelpHint(program, &command));
    }
    if (!IsOptionLike(argument)) {
      throw UsageError("unexpected argument " + QuoteForMessage(argument) +
                       HelpHint(program, &command));
    }
    const OptionArgument parsed = SplitOption(argument);
    if (const BuiltIn builtIn = FindBuiltIn(parsed.name); builtIn != BuiltIn::kNone) {
      RunBuiltIn(builtIn, program, &command, parsed, out);
      return false;
    }
    const OptionSpec* option = command.FindOption(parsed.name);
    if (option == nullptr) ThrowUnknownOption(program, command, parsed.name);
    if (given.count(option->name) > 0) throw UsageError(option->name + " is given twice");
    if (const std::string* partner = ExcludedPartner(command, *option, given)) {
      throw UsageError(option->name + " cannot be used with " + *partner);
    }
    std::string value;
    if (option->IsFlag()) {
      CheckNoValue(parsed);
    } else if (parsed.value) {
      value = *parsed.value;
    } else if (i + 1 < arguments.size() && CanBeValue(arguments[i + 1])) {
      value = std::string(arguments[++i]);
    } else {
      throw UsageError(option->name + " needs a value (" + option->valueName + ")");
    }
    if (value.empty() && !option->emptyValueName.empty()) {
      throw UsageError(option->name + ": the " + option->emptyValueName + " is empty");
    }
    given.insert(option->name);
    option->take(value);
  }
  for (const OptionSpec& option : command.options) {
    if (option.required && given.count(option.name) == 0) {
      throw UsageError(option.name + " is required" + HelpHint(program, &command));
    }
  }
  if (command.finish) command.finish();
  return true;
}

}  // namespace

std::string HelpHint(const ProgramSpec& program, const CommandSpec* command) {
  return " (see '" + program.name + (command != nullptr ? " " + command->name : std::string()) +
         " --help')";
}

const CommandSpec* ParseArguments(const ProgramSpec& program, int argc, const char* const* argv,
                                  std::ostream& out) {
  std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
  // "--" before the command ends the options there: the command's arguments are all operands.
  const bool optionsEnded = !arguments.empty() && IsEndOfOptions(arguments.front());
  if (optionsEnded) arguments.erase(arguments.begin());
  if (arguments.empty()) {
    throw UsageError("no command given (expected " + JoinAlternatives(CommandNames(program)) +
                     "; see '" + program.name + " --help')");
  }
  const std::string_view first = arguments.front();
  const bool hasSecond = arguments.size() > 1;
  const std::string second(hasSecond ? arguments[1] : std::string_view());
  if (!optionsEnded && IsOptionLike(first)) {
    const OptionArgument parsed = SplitOption(first);
    const BuiltIn builtIn = FindBuiltIn(parsed.name);
    if (builtIn == BuiltIn::kNone) ThrowOptionBeforeCommand(program, parsed.name);
    // "--help COMMAND" is the command's help; anything else after a built-in is left unread,
    // as a built-in ends the run where it stands.
    const CommandSpec* command = nullptr;
    if (builtIn == BuiltIn::kHelp && hasSecond && !IsOptionLike(second)) {
      command = &FindCommand(program, second);
    }
    RunBuiltIn(builtIn, program, command, parsed, out);
    return nullptr;
  }
  if (first == kHelpCommandName) {
    // "help [COMMAND]": at most one command, or the help's own options.
    const CommandSpec* command = nullptr;
    if (hasSecond && FindBuiltIn(second) != BuiltIn::kHelp) command = &FindCommand(program, second);
    if (arguments.size() > 2) {
      throw UsageError("unexpected argument " + QuoteForMessage(arguments[2]) + " after '" +
                       kHelpCommandName + " " + second + "'" + HelpHint(program, nullptr));
    }
    RunBuiltIn(BuiltIn::kHelp, program, command, OptionArgument{}, out);
    return nullptr;
  }
  const CommandSpec& command = FindCommand(program, std::string(first));
  const std::vector<std::string_view> options(arguments.begin() + 1, arguments.end());
  return ParseCommandOptions(program, command, options, optionsEnded, out) ? &command : nullptr;
}

}  // namespace Tavix::Host
