// Tests of the command-line parser on a program of its own: the order options are taken in,
// and what a new command gets from its declaration alone.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/cli/CommandHelp.h"
#include "host/cli/CommandParser.h"
#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

/// A program "prog" with three commands; every option records what it took, in order.
class CommandParserTest : public ::testing::Test {
 protected:
  CommandParserTest() {
    m_program.name = "prog";
    m_program.summary = "A program to test the parser.";
    m_program.version = "prog 1.0";
    CommandSpec report;
    report.name = "report";
    report.summary = "Report.";
    report.options.push_back(Value("--points", "FILE").Required());
    // Declared on this side only; --constants says nothing of --fit, so the parser has to apply
    // the exclusion from either option.
    report.options.push_back(Flag("--fit").Excludes("--constants"));
    report.options.push_back(Value("--constants", "LIST"));
    report.finish = [this] { m_taken.push_back("finish report"); };
    CommandSpec calibrate;
    calibrate.name = "calibrate";
    calibrate.summary = "Calibrate.";
    calibrate.options.push_back(Value("--peaks", "FILE"));
    calibrate.options.push_back(Value("--constants", "LIST"));
    calibrate.finish = [this] { m_taken.push_back("finish calibrate"); };
    // No finish is set here, so running "bare" also checks that a command without one is accepted.
    CommandSpec bare;
    bare.name = "bare";
    bare.summary = "No options at all.";
    // The order matters: error messages list commands and option owners in it, and a test takes
    // report as commands[0].
    m_program.commands = {report, calibrate, bare};
  }

  OptionSpec Value(const char* name, const char* valueName) {
    // The lambda keeps the pointer, not the text, so name must outlive the program spec; the
    // string literals passed here do. Both "--constants 1" and "--constants=1" are recorded as
    // "--constants=1".
    return ValueOption(name, valueName, "Takes a value.", [this, name](const std::string& value) {
      m_taken.push_back(std::string(name) + "=" + value);
    });
  }
  OptionSpec Flag(const char* name) {
    return FlagOption(name, "A flag.", [this, name] { m_taken.push_back(name); });
  }

  /// The command chosen ("" when a built-in printed), or "error: " and the message.
  std::string Run(std::vector<std::string> arguments) {
    // Insert before the pointers are collected: argv points into these strings, and a later
    // insertion could move them.
    arguments.insert(arguments.begin(), "prog");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    // Only the output is reset for each run. m_taken keeps growing, so a test that checks it after
    // a second run must clear it first.
    m_out.str("");
    try {
      const CommandSpec* command =
          ParseArguments(m_program, static_cast<int>(argv.size()), argv.data(), m_out);
      return command != nullptr ? command->name : std::string();
    } catch (const UsageError& error) {
      // Only usage errors become text; another exception type leaves Run and fails the test.
      return std::string("error: ") + error.what();
    }
  }

  ProgramSpec m_program;
  std::vector<std::string> m_taken;
  std::ostringstream m_out;
};

TEST_F(CommandParserTest, OptionsAreTakenInTheOrderGivenThenTheCommandFinishes) {
  // --constants is given first but declared after --points, so handlers called in declaration
  // order would fail here. The list "1,2" arrives as one value.
  EXPECT_EQ(Run({"report", "--constants=1,2", "--points", "p.csv"}), "report");
  EXPECT_EQ(m_taken,
            (std::vector<std::string>{"--constants=1,2", "--points=p.csv", "finish report"}));
}

TEST_F(CommandParserTest, AnErrorOrAHelpStopsTheWalkBeforeTheCommandFinishes) {
  // The handler of --points has already run when the misspelt option is met, and its effect stays;
  // q.csv is never taken.
  EXPECT_EQ(Run({"report", "--points", "p.csv", "--pionts", "q.csv"}),
            "error: unknown option '--pionts' (did you mean '--points'?)");
  EXPECT_EQ(m_taken, std::vector<std::string>{"--points=p.csv"});
  m_taken.clear();
  // The required --points comes after --help and is never reached, yet the result is help and not
  // a missing-option error.
  EXPECT_EQ(Run({"report", "--constants", "1", "--help", "--points", "p.csv"}), "");
  EXPECT_EQ(m_taken, std::vector<std::string>{"--constants=1"});
  EXPECT_EQ(m_out.str(), FormatCommandHelp(m_program, m_program.commands[0]));
}

TEST_F(CommandParserTest, AnExclusionDeclaredOnOneOptionHoldsInBothOrders) {
  // The message names the later option first: it is the one refused, because of the one already
  // taken.
  EXPECT_EQ(Run({"report", "--points", "p", "--fit", "--constants", "1"}),
            "error: --constants cannot be used with --fit");
  EXPECT_EQ(Run({"report", "--points", "p", "--constants", "1", "--fit"}),
            "error: --fit cannot be used with --constants");
  // The exclusion belongs to report: calibrate's --constants is free.
  EXPECT_EQ(Run({"calibrate", "--constants", "1"}), "calibrate");
}

TEST_F(CommandParserTest, ANewCommandGetsSuggestionsAndOwnershipFromItsDeclaration) {
  struct TestCase {
    std::vector<std::string> arguments;
    const char* result;
  };
  // "cal" gets a suggestion as a beginning of "calibrate", while "frob" resembles no command and
  // gets the whole list. The report case gives no --points, so the unknown option is reported
  // ahead of the missing required one.
  const TestCase kCases[] = {
      {{"calibrat"}, "error: unknown command 'calibrat' (did you mean 'calibrate'?)"},
      {{"cal"}, "error: unknown command 'cal' (did you mean 'calibrate'?)"},
      {{"calibrate", "--peak", "x"}, "error: unknown option '--peak' (did you mean '--peaks'?)"},
      {{"report", "--peaks", "x"},
       "error: unknown option '--peaks' for report (it is an option of calibrate)"},
      {{"bare", "--constants", "1"},
       "error: unknown option '--constants' for bare (it is an option of report or calibrate)"},
      {{"--peaks", "x", "calibrate"},
       "error: the option '--peaks' belongs after a command (it is an option of calibrate)"},
      {{"frob"}, "error: unknown command 'frob' (expected report, calibrate or bare)"},
      {{"bare"}, "bare"},
  };
  for (const TestCase& test : kCases) {
    std::string joined;
    for (const std::string& argument : test.arguments) joined += argument + " ";
    EXPECT_EQ(Run(test.arguments), test.result) << joined;
  }
}

TEST_F(CommandParserTest, HelpOfACommandWithoutOptionsHasAUsageLineOfItsName) {
  EXPECT_EQ(Run({"bare", "-h"}), "");
  // rfind from position 0 returns 0 only if the output starts with this text; what follows is left
  // open.
  EXPECT_EQ(m_out.str().rfind("Usage: prog bare\n\nNo options at all.\n", 0), 0U) << m_out.str();
  EXPECT_EQ(Run({"--version"}), "");
  EXPECT_EQ(m_out.str(), "prog 1.0\n");
}

// "help [COMMAND]" and "--help [COMMAND]" print the help as a command's own --help does; a
// misspelt command after them is named with the closest one, as it is elsewhere.
TEST_F(CommandParserTest, HelpAsACommandOrBeforeOneShowsTheCommandsHelp) {
  const std::string programHelp = FormatProgramHelp(m_program);
  const std::string reportHelp = FormatCommandHelp(m_program, m_program.commands[0]);
  struct TestCase {
    std::vector<std::string> arguments;
    const std::string& printed;  // what goes to the output
  };
  const TestCase kCases[] = {
      {{"help"}, programHelp},
      {{"help", "report"}, reportHelp},
      {{"help", "--help"}, programHelp},
      {{"--help"}, programHelp},
      {{"--help", "report"}, reportHelp},
      {{"-h", "report"}, reportHelp},
      // A built-in ends the run where it stands: what follows the command is not read.
      {{"--help", "report", "--no-such-option"}, reportHelp},
      {{"report", "--help"}, reportHelp},
  };
  for (const TestCase& test : kCases) {
    std::string joined;
    for (const std::string& argument : test.arguments) joined += argument + " ";
    EXPECT_EQ(Run(test.arguments), "") << joined;
    EXPECT_EQ(m_out.str(), test.printed) << joined;
  }
  EXPECT_TRUE(m_taken.empty());
  EXPECT_EQ(Run({"help", "reprot"}), "error: unknown command 'reprot' (did you mean 'report'?)");
  EXPECT_EQ(Run({"--help", "frob"}),
            "error: unknown command 'frob' (expected report, calibrate or bare)");
  EXPECT_EQ(Run({"help", "report", "calibrate"}),
            "error: unexpected argument 'calibrate' after 'help report' (see 'prog --help')");
  EXPECT_EQ(Run({"hlep"}), "error: unknown command 'hlep' (did you mean 'help'?)");
  EXPECT_NE(programHelp.find("prog help [COMMAND]"), std::string::npos) << programHelp;
}

// "--" ends the options: no argument after it is an option, not even --help, and as no command
// takes operands, any argument after it is refused.
TEST_F(CommandParserTest, TwoDashesEndTheOptions) {
  EXPECT_EQ(Run({"report", "--points", "p.csv", "--"}), "report");
  EXPECT_EQ(m_taken, (std::vector<std::string>{"--points=p.csv", "finish report"}));
  m_taken.clear();
  EXPECT_EQ(Run({"--", "report", "--points", "p.csv"}),
            "error: unexpected argument '--points' after '--' (see 'prog report --help')");
  EXPECT_EQ(Run({"report", "--points", "p.csv", "--", "--help"}),
            "error: unexpected argument '--help' after '--' (see 'prog report --help')");
  EXPECT_EQ(m_out.str(), "");
  EXPECT_EQ(Run({"report", "--points", "p.csv", "--", "q.csv"}),
            "error: unexpected argument 'q.csv' after '--' (see 'prog report --help')");
  // An option's value may be "--" only when written with '='.
  EXPECT_EQ(Run({"report", "--points=--"}), "report");
  EXPECT_EQ(Run({"report", "--points", "--"}), "error: --points needs a value (FILE)");
  EXPECT_EQ(Run({"--", "bare"}), "bare");
}

}  // namespace
}  // namespace Tavix::Host
