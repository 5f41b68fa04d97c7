// The declaration of a program's commands and their options, from which the command-line parser
// reads the arguments and the help is written.
//
// clang-format off
//   CommandSpec report{"report", "Run a calibration report.", {}, nullptr};
//   report.options.push_back(ValueOption("--points", "FILE", "The calibration points.",
//                                        [&](const std::string& value) { pointsPath = value; })
//                                .Required()
//                                .NonEmpty("file name"));
//   report.options.push_back(FlagOption("--json", "Print JSON.", [&] { json = true; }));
// clang-format on
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Tavix::Host {

/// One option of a command: "--name" alone (a flag) or "--name VALUE" / "--name=VALUE".
struct OptionSpec {
  std::string name;       // with its dashes: "--points"
  std::string valueName;  // what the value is, for usage and help ("FILE"); empty for a flag
  std::string help;       // the description in the command's help: one or more sentences
  bool required = false;
  /// When not empty, an empty value is refused as "the <emptyValueName> is empty".
  std::string emptyValueName;
  /// Options that cannot be given together with this one (declared on either side).
  std::vector<std::string> excludes;
  /// Takes the value (empty for a flag), in command-line order; throws UsageError naming the
  /// option when the value is of the wrong form.
  std::function<void(const std::string& value)> take;

  bool IsFlag() const { return valueName.empty(); }
  OptionSpec& Required() {
    required = true;
    return *this;
  }
  OptionSpec& NonEmpty(std::string what) {
    emptyValueName = std::move(what);
    return *this;
  }
  OptionSpec& Excludes(std::string other) {
    excludes.push_back(std::move(other));
    return *this;
  }
};

inline OptionSpec ValueOption(std::string name, std::string valueName, std::string help,
                              std::function<void(const std::string&)> take) {
  OptionSpec option;
  option.name = std::move(name);
  option.valueName = std::move(valueName);
  option.help = std::move(help);
  option.take = std::move(take);
  return option;
}

inline OptionSpec FlagOption(std::string name, std::string help, std::function<void()> take) {
  OptionSpec option;
  option.name = std::move(name);
  option.help = std::move(help);
  option.take = [set = std::move(take)](const std::string&) { set(); };
  return option;
}

/// One command: its name, a one-sentence summary, its options in the order of the help, and the
/// checks that need several options.
struct CommandSpec {
  std::string name;
  std::string summary;
  std::vector<OptionSpec> options;
  /// Runs once every option was taken and every required one is there: checks the relations
  /// between options and finishes the result; throws UsageError.
  std::function<void()> finish;

  const OptionSpec* FindOption(const std::string& optionName) const {
    for (const OptionSpec& option : options) {
      if (option.name == optionName) return &option;
    }
    return nullptr;
  }
};

/// A program of several commands ("program COMMAND [OPTIONS]"), with --help and --version.
struct ProgramSpec {
  std::string name;     // "tavix-calib"
  std::string summary;  // the first paragraph of its help
  std::string version;  // the line --version prints
  std::vector<CommandSpec> commands;
};

}  // namespace Tavix::Host
