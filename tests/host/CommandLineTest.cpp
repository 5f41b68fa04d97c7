// Tests of the command line: what each option becomes, and one usage error per wrong form.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/CommandLine.h"
#include "host/HostErrors.h"

namespace Tavix::Host {
namespace {

ParsedCommand Parse(std::vector<std::string> arguments, std::string* printed = nullptr) {
  arguments.insert(arguments.begin(), "tavix-calib");
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  std::ostringstream out;
  ParsedCommand command = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), out);
  if (printed != nullptr) *printed = out.str();
  return command;
}

std::string Joined(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += argument + " ";
  return text;
}

TEST(CommandLineTest, ReportOptionsBecomeTheRequest) {
  const ParsedCommand command =
      Parse({"report", "--points", "mix.csv", "--model", "tof1", "--constants", "100, 1500,0.02",
             "--raw-bounds", "1000,90000", "--index-bounds=-5,5", "--hpc", "-0.5,1e-4,0", "--json",
             "--plot", "out.svg", "--module-dir", "/opt/m"});
  ASSERT_EQ(command.kind, ParsedCommand::Kind::kReport);
  const ReportRequest& request = command.report;
  EXPECT_EQ(request.pointsPath, "mix.csv");
  EXPECT_EQ(request.model, TimeLawModel::kTOF1);
  ASSERT_TRUE(request.constants);
  EXPECT_EQ(*request.constants, (std::vector<double>{100.0, 1500.0, 0.02}));
  EXPECT_FALSE(request.fit);
  ASSERT_TRUE(request.rawBounds && request.indexBounds && request.hpc);
  EXPECT_EQ(request.rawBounds->lower, 1000.0);
  EXPECT_EQ(request.rawBounds->upper, 90000.0);
  EXPECT_EQ(request.indexBounds->lower, -5.0);
  EXPECT_EQ(request.indexBounds->upper, 5.0);
  EXPECT_EQ(*request.hpc, (HPCCoefficients{-0.5, 1e-4, 0.0}));
  EXPECT_TRUE(request.json);
  EXPECT_EQ(request.plotPath.value_or(""), "out.svg");
  EXPECT_EQ(request.moduleDirectory.value_or(""), "/opt/m");
}

TEST(CommandLineTest, DefaultsAreATof2ReportWithoutDecorations) {
  const ParsedCommand command = Parse({"report", "--points", "mix.csv", "--fit"});
  ASSERT_EQ(command.kind, ParsedCommand::Kind::kReport);
  EXPECT_EQ(command.report.model, TimeLawModel::kTOF2);
  EXPECT_TRUE(command.report.fit);
  EXPECT_FALSE(command.report.constants || command.report.rawBounds || command.report.indexBounds ||
               command.report.hpc || command.report.plotPath || command.report.moduleDirectory);
  EXPECT_FALSE(command.report.json);
}

TEST(CommandLineTest, TypesTakesAModuleFolder) {
  EXPECT_EQ(Parse({"types"}).kind, ParsedCommand::Kind::kTypes);
  const ParsedCommand command = Parse({"types", "--module-dir", "/opt/m"});
  EXPECT_EQ(command.moduleDirectory.value_or(""), "/opt/m");
}

TEST(CommandLineTest, HelpAndVersionPrintAndEndTheRun) {
  struct TestCase {
    std::vector<std::string> arguments;
    const char* printed;  // substring of what goes to standard output
  };
  const TestCase kCases[] = {
      {{"--version"}, "tavix-calib 2.1.73.0"},
      {{"--help"}, "report"},
      {{"-h"}, "types"},
      // Help of a command lists that command's options.
      {{"report", "--help"}, "--raw-bounds"},
      {{"types", "--help"}, "--module-dir"},
  };
  for (const TestCase& test : kCases) {
    std::string printed;
    EXPECT_EQ(Parse(test.arguments, &printed).kind, ParsedCommand::Kind::kDone)
        << Joined(test.arguments);
    EXPECT_NE(printed.find(test.printed), std::string::npos) << Joined(test.arguments) << printed;
  }
}

TEST(CommandLineTest, EveryWrongFormIsAOneLineUsageErrorNamingTheOption) {
  struct TestCase {
    std::vector<std::string> arguments;
    const char* message;  // substring of the error
  };
  const TestCase kCases[] = {
      // Commands and options that do not exist, or are missing.
      {{}, "subcommand is required"},
      {{"recalibrate"}, "'recalibrate' is no command"},
      {{"recalibrate", "--points", "a.csv"}, "'recalibrate' is no command"},
      {{"report", "--points", "a.csv", "--fit", "--frobnicate"}, "--frobnicate"},
      {{"report", "--fit"}, "--points is required"},
      {{"report", "--points"}, "--points"},
      {{"report", "--points", "", "--fit"}, "--points: the file name is empty"},
      {{"report", "--points", "a.csv", "--points", "b.csv", "--fit"}, "--points"},
      {{"report", "--points", "a.csv"}, "needs --constants or --fit"},
      {{"report", "--points", "a.csv", "--fit", "--constants", "1,2,3,4,5"}, "--fit excludes"},
      // Values of the wrong form.
      {{"report", "--points", "a.csv", "--fit", "--model", "tof3"}, "--model: 'tof3'"},
      {{"report", "--points", "a.csv", "--constants", "1,2,3"}, "--constants: 3 values given"},
      {{"report", "--points", "a.csv", "--model", "tof1", "--constants", "1,2,3,4,5"},
       "--constants: 5 values given where 3"},
      {{"report", "--points", "a.csv", "--constants", "1,2,x,4,5"}, "--constants: 'x' is not"},
      {{"report", "--points", "a.csv", "--constants", "1,2,,4,5"}, "--constants: '' is not"},
      {{"report", "--points", "a.csv", "--constants", "1,2,nan,4,5"}, "not a finite number"},
      {{"report", "--points", "a.csv", "--fit", "--raw-bounds", "100"}, "--raw-bounds: 1 values"},
      {{"report", "--points", "a.csv", "--fit", "--raw-bounds", "100;200"},
       "--raw-bounds: '100;200'"},
      {{"report", "--points", "a.csv", "--fit", "--raw-bounds", "2000,100"},
       "--raw-bounds: the lower bound 2000 is above the upper bound 100"},
      {{"report", "--points", "a.csv", "--fit", "--index-bounds", "1,inf"},
       "--index-bounds: 'inf'"},
      {{"report", "--points", "a.csv", "--fit", "--hpc", "1,2"}, "--hpc: 2 values"},
      {{"report", "--points", "a.csv", "--fit", "--plot", ""}, "--plot: the file name is empty"},
  };
  for (const TestCase& test : kCases) {
    try {
      Parse(test.arguments);
      ADD_FAILURE() << "accepted: " << Joined(test.arguments);
    } catch (const UsageError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(test.message), std::string::npos)
          << Joined(test.arguments) << " gave: " << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace Tavix::Host
