// Tests of the command line: what each option becomes, every usage error's message, the help.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/CommandLine.h"
#include "host/HostTestSupport.h"
#include "host/apply/ApplyCommand.h"
#include "host/calibrate/CalibrateCommand.h"
#include "host/calibrate/CalibrateText.h"
#include "host/cli/CommandParser.h"
#include "host/report/ReportCommand.h"
#include "host/support/Failures.h"
#include "host/types/TypesCommand.h"

namespace Tavix::Host {
namespace {

// Runs the arguments through ParseCommandLine, the tests' way into the program with all its
// commands. The caller leaves out the program name, which is put in front here because argv[0] is
// not read as an argument. Errors leave as exceptions, so `printed` is written only when parsing
// returns normally; a test that expects an error cannot read the output through it.
ParsedCommand Parse(std::vector<std::string> arguments, std::string* printed = nullptr) {
  arguments.insert(arguments.begin(), "tavix-calib");
  std::vector<const char*> argv;
  // The pointers refer into the strings of `arguments`, so the vector must not change from here
  // until parsing is done. That is why the program name is inserted first: a later insert could
  // move the strings and leave argv dangling. No null pointer ends argv; the parser gets the count
  // instead.
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  std::ostringstream out;
  ParsedCommand command = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), out);
  if (printed != nullptr) *printed = out.str();
  return command;
}

/// Parses `arguments` against a program of the one command `declare` declares, and returns the
/// request its options filled.
template <typename Request>
Request ParseAs(CommandSpec (*declare)(Request&, std::function<void()>),
                std::vector<std::string> arguments) {
  // The same argument set-up as in Parse, but the caller keeps the request. Messages that name
  // other commands cannot be tested this way, as the program built here knows just one.
  arguments.insert(arguments.begin(), "tavix-calib");
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  // `request` and `chosen` are declared before `program` because the declared command refers to
  // both: its options write into the one, its callback sets the other. In this order they outlive
  // the program that holds those references.
  Request request;
  bool chosen = false;
  ProgramSpec program;
  program.name = "tavix-calib";
  program.version = kVersionText;
  program.commands.push_back(declare(request, [&chosen] { chosen = true; }));
  std::ostringstream out;
  // A null result means that a built-in such as --help printed and no command was chosen. These
  // are EXPECT checks because an ASSERT returns without a value, which does not compile in a
  // function that returns a Request.
  EXPECT_NE(ParseArguments(program, static_cast<int>(argv.size()), argv.data(), out), nullptr);
  EXPECT_TRUE(chosen);
  return request;
}

// Makes the text that tells which row of a table failed. Each argument is followed by a space, the
// last one too, and nothing is quoted, so an empty argument shows as two spaces in a row. No
// expectation compares this text.
std::string Joined(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += argument + " ";
  return text;
}

TEST(CommandLineTest, ReportOptionsBecomeTheRequest) {
  // Parse shows that the full program accepts the command; the fields are then checked through
  // ParseAs, which hands back the request itself.
  EXPECT_TRUE(Parse({"report", "--points", "mix.csv", "--fit"}).run);
  // The values mix the accepted spellings on purpose: a space after a comma in --constants, a
  // value joined with '=' for --index-bounds, and a separate value that begins with a minus sign
  // for --hpc. Three constants are given because tof1 takes three.
  const ReportRequest request =
      ParseAs(DeclareReportCommand,
              {"report", "--points", "mix.csv", "--model", "tof1", "--constants", "100, 1500,0.02",
               "--raw-bounds", "1000,90000", "--index-bounds=-5,5", "--hpc", "-0.5,1e-4,0",
               "--json", "--plot", "out.svg", "--module-dir", "/opt/m"});
  EXPECT_EQ(request.pointsPath, "mix.csv");
  EXPECT_EQ(request.model, TimeLawModel::kTOF1);
  // ASSERT, not EXPECT, since the next line dereferences the optional, which is undefined when it
  // is empty. The same holds for the bounds and coefficients asserted together further down.
  ASSERT_TRUE(request.constants);
  // The comparison is exact, with no tolerance: reading "0.02" must give the same double as the
  // literal 0.02 in this test.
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
  const ReportRequest request =
      ParseAs(DeclareReportCommand, {"report", "--points", "mix.csv", "--fit"});
  EXPECT_EQ(request.model, TimeLawModel::kTOF2);
  EXPECT_TRUE(request.fit);
  // The negated chain of ORs requires each of these optionals to be empty. An option that was not
  // given must stay distinguishable from one given with some value.
  EXPECT_FALSE(request.constants || request.rawBounds || request.indexBounds || request.hpc ||
               request.plotPath || request.moduleDirectory);
  EXPECT_FALSE(request.json);
}

TEST(CommandLineTest, TypesTakesAModuleFolder) {
  EXPECT_TRUE(Parse({"types"}).run);
  // The absent option is checked on the optional itself. With value_or("") an absent folder and an
  // empty name would look the same, which does no harm below, where the expected text is not
  // empty.
  EXPECT_FALSE(ParseAs(DeclareTypesCommand, {"types"}).moduleDirectory);
  EXPECT_EQ(ParseAs(DeclareTypesCommand, {"types", "--module-dir", "/opt/m"})
                .moduleDirectory.value_or(""),
            "/opt/m");
  EXPECT_EQ(
      ParseAs(DeclareTypesCommand, {"types", "--module-dir=/opt/n"}).moduleDirectory.value_or(""),
      "/opt/n");
}

TEST(CommandLineTest, HelpAndVersionPrintAndEndTheRun) {
  struct TestCase {
    std::vector<std::string> arguments;
    const char* printed;  // substring of what goes to standard output
  };
  // Some rows hold text that would be an error if it were read, such as "--model tof3" after
  // --help. They pass because the walk ends at the built-in. In that same row --model also stands
  // twice, and the second one is not reached either.
  const TestCase kCases[] = {
      {{"--version"}, "tavix-calib 2.1.73.0"},
      {{"--help"}, "report"},
      {{"-h"}, "types"},
      // Help of a command lists that command's options, wherever it stands among them, and
      // even after an option that would be wrong.
      {{"report", "--help"}, "--raw-bounds"},
      {{"types", "--help"}, "--module-dir"},
      {{"report", "--points", "a.csv", "-h", "--frobnicate"}, "--raw-bounds"},
      {{"report", "--model", "tof1", "--help", "--model", "tof3"}, "--raw-bounds"},
      {{"types", "--version"}, "tavix-calib 2.1.73.0"},
  };
  for (const TestCase& test : kCases) {
    std::string printed;
    // `run` is false when help or version was printed, which is a normal end and not an error. An
    // exception would escape Parse and fail the test, so this line also shows that the arguments
    // were not refused.
    EXPECT_FALSE(Parse(test.arguments, &printed).run) << Joined(test.arguments);
    EXPECT_NE(printed.find(test.printed), std::string::npos) << Joined(test.arguments) << printed;
  }
}

// Turns the thrown message into a value, so that a table can compare it. "(accepted)" stands for
// no error at all, including a run that only printed help; it matches no expected message, so a
// wrongly accepted row fails with a readable text. An exception that is not a UsageError passes
// through to the test.
std::string UsageErrorOf(const std::vector<std::string>& arguments) {
  try {
    Parse(arguments);
  } catch (const UsageError& error) {
    return error.what();
  }
  return "(accepted)";
}

TEST(CommandLineTest, EveryArgumentErrorHasItsOwnOneLineMessage) {
  // Only a name: the test writes no such file, and the rows expect errors about the command line,
  // not about reading points.
  const std::string kPoints = "a.csv";
  struct TestCase {
    std::vector<std::string> arguments;
    const char* message;  // the whole message
  };
  // The form of the numbers is checked before their count. "100;200" has no comma, so it is one
  // piece where two are expected, yet the message says it is not a number. Likewise "1,2\n3,4,5"
  // splits at the commas into four pieces, and the second, "2\n3", is reported before the missing
  // fifth. Its line break is printed as \x0A, which keeps the message on one line. An empty piece,
  // as in "1,2,,4,5", counts as a value and is refused as ''.
  const TestCase kCases[] = {
      // No command, or none that exists: the closest real one is named when there is one.
      {{},
       "no command given (expected types, report, calibrate, apply or recalibrate; see "
       "'tavix-calib --help')"},
      {{"reprot"}, "unknown command 'reprot' (did you mean 'report'?)"},
      {{"REPORT", "--points", kPoints}, "unknown command 'REPORT' (did you mean 'report'?)"},
      {{"type"}, "unknown command 'type' (did you mean 'types'?)"},
      {{"rep"}, "unknown command 'rep' (did you mean 'report'?)"},
      {{"bogus"},
       "unknown command 'bogus' (expected types, report, calibrate, apply or recalibrate)"},
      {{"calibrate", "--points", kPoints},
       "unknown option '--points' for calibrate (it is an option of report)"},
      // Options before the command.
      {{"--verison"}, "unknown option '--verison' (did you mean '--version'?)"},
      {{"--points", kPoints, "report"},
       "the option '--points' belongs after a command (it is an option of report)"},
      {{"--module-dir", "/m", "types"},
       "the option '--module-dir' belongs after a command (it is an option of types, report, "
       "calibrate, apply or recalibrate)"},
      {{"--frobnicate"},
       "unknown option '--frobnicate' (expected a command first: types, report, calibrate, "
       "apply or recalibrate)"},
      {{"-p"},
       "unknown option '-p' (expected a command first: types, report, calibrate, apply or "
       "recalibrate)"},
      {{"--version=2"}, "--version takes no value (given '2')"},
      // Unknown and misspelt options of a command.
      {{"report", "--point", kPoints}, "unknown option '--point' (did you mean '--points'?)"},
      {{"report", "--points", kPoints, "--fit", "--hcp", "1,2,3"},
       "unknown option '--hcp' (did you mean '--hpc'?)"},
      {{"report", "--points", kPoints, "--fit", "--rawbounds", "1,2"},
       "unknown option '--rawbounds' (did you mean '--raw-bounds'?)"},
      {{"report", "--points", kPoints, "--fit", "--Json"},
       "unknown option '--Json' (did you mean '--json'?)"},
      {{"report", "-points", kPoints}, "unknown option '-points' (did you mean '--points'?)"},
      {{"report", "--mod", "tof1"},
       "unknown option '--mod' (did you mean '--model' or '--module-dir'?)"},
      {{"report", "--points=a.csv", "--fitt"}, "unknown option '--fitt' (did you mean '--fit'?)"},
      {{"report", "--hepl"}, "unknown option '--hepl' (did you mean '--help'?)"},
      {{"report", "--points", kPoints, "--fit", "--frobnicate"},
       "unknown option '--frobnicate' (see 'tavix-calib report --help')"},
      {{"report", "--", "--points", kPoints},
       "unexpected argument '--points' after '--' (see 'tavix-calib report --help')"},
      // An option of the other command.
      {{"types", "--points", kPoints},
       "unknown option '--points' for types (it is an option of report)"},
      // Arguments that are no option, where the old parser listed them as "not expected".
      {{"types", "DIR", "--module-dir"},
       "unexpected argument 'DIR' (see 'tavix-calib types --help')"},
      {{"report", "--points", kPoints, "--fit", "extra"},
       "unexpected argument 'extra' (see 'tavix-calib report --help')"},
      {{"report", "--points", kPoints, "--fit", "-"},
       "unexpected argument '-' (see 'tavix-calib report --help')"},
      // Values: missing, empty where a name is needed, given to a flag.
      {{"report", "--points"}, "--points needs a value (FILE)"},
      {{"report", "--points", "--fit"}, "--points needs a value (FILE)"},
      {{"types", "--module-dir"}, "--module-dir needs a value (DIR)"},
      {{"report", "--points", "", "--fit"}, "--points: the file name is empty"},
      {{"report", "--points=", "--fit"}, "--points: the file name is empty"},
      {{"types", "--module-dir", ""}, "--module-dir: the folder name is empty"},
      {{"report", "--points", kPoints, "--fit", "--module-dir="},
       "--module-dir: the folder name is empty"},
      {{"report", "--points", kPoints, "--fit", "--plot", ""}, "--plot: the file name is empty"},
      {{"report", "--points", kPoints, "--fit=yes"}, "--fit takes no value (given 'yes')"},
      {{"report", "--points", kPoints, "--fit", "--help=all"},
       "--help takes no value (given 'all')"},
      // Options given twice, or together with one they exclude (named in the order given).
      {{"report", "--points", kPoints, "--points", "b.csv", "--fit"}, "--points is given twice"},
      {{"report", "--points", kPoints, "--fit", "--fit"}, "--fit is given twice"},
      {{"report", "--points", kPoints, "--fit", "--constants", "1,2,3,4,5"},
       "--constants cannot be used with --fit"},
      {{"report", "--points", kPoints, "--constants", "1,2,3,4,5", "--fit"},
       "--fit cannot be used with --constants"},
      // Values of the wrong form.
      {{"report", "--points", kPoints, "--fit", "--model", "tof3"},
       "--model: 'tof3' is no model (expected tof1, tof2 or mz)"},
      {{"report", "--points", kPoints, "--constants", "1,2,x,4,5"},
       "--constants: 'x' is not a number (expected c1,c2,...)"},
      {{"report", "--points", kPoints, "--constants", "1,2,,4,5"},
       "--constants: '' is not a number (expected c1,c2,...)"},
      {{"report", "--points", kPoints, "--constants", "1,2,nan,4,5"},
       "--constants: 'nan' is not a finite number (expected c1,c2,...)"},
      {{"report", "--points", kPoints, "--fit", "--raw-bounds", "100"},
       "--raw-bounds: 1 value given where 2 are expected (LO,HI)"},
      {{"report", "--points", kPoints, "--fit", "--raw-bounds", "100;200"},
       "--raw-bounds: '100;200' is not a number (expected LO,HI)"},
      {{"report", "--points", kPoints, "--fit", "--raw-bounds", "2000,100"},
       "--raw-bounds: the lower bound 2000 is above the upper bound 100"},
      // Bounds as a person writes them, not 1e+05.
      {{"report", "--points", kPoints, "--fit", "--raw-bounds", "100000,17000"},
       "--raw-bounds: the lower bound 100000 is above the upper bound 17000"},
      // One value, one is expected: the noun and the verb in the singular.
      {{"report", "--points", kPoints, "--constants", "1"},
       "--constants: 1 value given where 5 are expected (c1,c2,c3,c4,c5 for tof2)"},
      {{"calibrate", "--match-ppm", "10,20"},
       "--match-ppm: 2 values given where 1 is expected (a window in ppm)"},
      // White space inside the list is no trailing white space.
      {{"report", "--points", kPoints, "--constants", "1,2\n3,4,5"},
       "--constants: '2\\x0A3' is not a number (expected c1,c2,...)"},
      {{"report", "--points", kPoints, "--constants", "@"}, "--constants: '@' names no file"},
      {{"report", "--points", kPoints, "--fit", "--index-bounds", "1,inf"},
       "--index-bounds: 'inf' is not a finite number (expected LO,HI)"},
      {{"report", "--points", kPoints, "--fit", "--hpc", "1,2"},
       "--hpc: 2 values given where 3 are expected (a0,a1,a2)"},
      // What needs the whole command line: the required option, the count for the model, and
      // one of --constants and --fit.
      {{"report", "--fit"}, "--points is required (see 'tavix-calib report --help')"},
      {{"report", "--points", kPoints},
       "report needs --constants or --fit (see 'tavix-calib report --help')"},
      {{"report", "--points", kPoints, "--constants", "1,2,3"},
       "--constants: 3 values given where 5 are expected (c1,c2,c3,c4,c5 for tof2)"},
      // The count follows the model wherever --model stands.
      {{"report", "--points", kPoints, "--constants", "1,2,3,4,5", "--model", "tof1"},
       "--constants: 5 values given where 3 are expected (c1,c2,c3 for tof1)"},
  };
  // EXPECT lets the loop go on after a mismatch, so one run shows all the rows that a changed
  // wording affects.
  for (const TestCase& test : kCases) {
    EXPECT_EQ(UsageErrorOf(test.arguments), test.message) << Joined(test.arguments);
  }
}

TEST(CommandLineTest, TheFirstProblemOnTheCommandLineIsTheOneReported) {
  struct TestCase {
    std::vector<std::string> arguments;
    const char* message;  // the error of the first wrong argument
  };
  // Each argument is judged completely, its value included, before the next is looked at. With
  // "--hpc 1 --model tof3" the walk stops at the count of --hpc and never sees tof3; swapped, it
  // stops at tof3. The last row also lacks --points and both --constants and --fit, but those are
  // checked after the walk, so the value given to --json is reported.
  const TestCase kCases[] = {
      // Two misspelt options: the first one.
      {{"report", "--point", "a.csv", "--modle", "tof1"},
       "unknown option '--point' (did you mean '--points'?)"},
      {{"report", "--modle", "tof1", "--point", "a.csv"},
       "unknown option '--modle' (did you mean '--model'?)"},
      // A value of the wrong form before an unknown option, and after it.
      {{"report", "--raw-bounds", "abc", "--frobnicate"},
       "--raw-bounds: 'abc' is not a number (expected LO,HI)"},
      {{"report", "--frobnicate", "--raw-bounds", "abc"},
       "unknown option '--frobnicate' (see 'tavix-calib report --help')"},
      // Wrong values of two options: the one given first.
      {{"report", "--points", "a.csv", "--fit", "--hpc", "1", "--model", "tof3"},
       "--hpc: 1 value given where 3 are expected (a0,a1,a2)"},
      {{"report", "--points", "a.csv", "--fit", "--model", "tof3", "--hpc", "1"},
       "--model: 'tof3' is no model (expected tof1, tof2 or mz)"},
      // A stray argument before a missing value.
      {{"types", "DIR", "--module-dir"},
       "unexpected argument 'DIR' (see 'tavix-calib types --help')"},
      // Argument errors come before what is missing from the whole command line.
      {{"report", "--json=1"}, "--json takes no value (given '1')"},
  };
  for (const TestCase& test : kCases) {
    EXPECT_EQ(UsageErrorOf(test.arguments), test.message) << Joined(test.arguments);
  }
}

// Model names in any case, as people type them; constants with the white space and final
// newline that "$(cat FILE)" or a file editor leaves.
TEST(CommandLineTest, ModelNamesAndConstantsTakeWhatPeopleAndShellsGive) {
  struct TestCase {
    const char* model;      // the value of --model
    const char* constants;  // the value of --constants
    TimeLawModel expectedModel;
  };
  // White space is dropped around each number as well as at the end of the list: " 100 , 1500
  // ,0.02 \t\r\n" gives 100, 1500 and 0.02. It is refused only inside a number.
  const TestCase kCases[] = {
      {"TOF1", "100,1500,0.02", TimeLawModel::kTOF1},
      {"Tof1", "100,1500,0.02\n", TimeLawModel::kTOF1},
      {"tof1", " 100 , 1500 ,0.02 \t\r\n", TimeLawModel::kTOF1},
      {"TOF2", "100,1500,0.02,1e-4,-3e-7\n\n", TimeLawModel::kTOF2},
  };
  for (const TestCase& test : kCases) {
    const ReportRequest request = ParseAs(
        DeclareReportCommand,
        {"report", "--points", "mix.csv", "--model", test.model, "--constants", test.constants});
    EXPECT_EQ(request.model, test.expectedModel) << test.model;
    // A failure here ends the whole test, not just this row, because the lines below dereference
    // the optional.
    ASSERT_TRUE(request.constants) << test.constants;
    EXPECT_EQ(request.constants->size(), ConstantCount(test.expectedModel)) << test.constants;
    // The third constant is 0.02 in all the rows. For tof1 it is the last one, the number that the
    // trailing white space touches. The size check above does not stop the test, so at() is used:
    // on a list that is too short it throws instead of reading past the end.
    EXPECT_EQ(request.constants->at(2), 0.02) << test.constants;
    // Constants typed on the command line leave the file name empty; it is set only by the @FILE
    // form.
    EXPECT_FALSE(request.constantsFile);
  }
}

// --constants @FILE reads what --write-constants wrote, every constant to the bit, and names the
// file so that no output of the command may overwrite it.
TEST(CommandLineTest, ConstantsFromAFileAreThoseWriteConstantsWrote) {
  // Holds the files of this test and stays in scope until the last parse that reads one of them.
  const Testing::ScopedTempDir temp;
  // Five constants, the count for tof2, so the commands below need no --model. The values carry 16
  // or 17 significant digits: text written with fewer, such as the six digits of a stream by
  // default, would not read back to the same doubles and the exact comparisons would fail.
  const std::vector<double> constants = {99.94980399556434, 1500.0109872553362,
                                         0.019247991813059855, 0.00011988929731044158,
                                         -3.818792785346815e-07};
  const std::string path = temp.Write("k.txt", FormatConstantsLine(constants));
  const ReportRequest report =
      ParseAs(DeclareReportCommand, {"report", "--points", "mix.csv", "--constants", "@" + path});
  // value_or turns an absent list into an empty one, so a missing value shows up as an ordinary
  // mismatch instead of an invalid dereference.
  EXPECT_EQ(report.constants.value_or(std::vector<double>{}), constants);
  // The stored name is the bare path, without the '@' that marked it on the command line.
  EXPECT_EQ(report.constantsFile.value_or(""), path);
  const CalibrateRequest calibrate =
      ParseAs(DeclareCalibrateCommand,
              {"calibrate", "--peaks", "p.csv", "--calibrants", "mix", "--constants", "@" + path});
  EXPECT_EQ(calibrate.constants, constants);
  const ApplyRequest apply = ParseAs(DeclareApplyCommand, {"apply", "--peaks", "p.csv", "--out",
                                                           "o.csv", "--constants", "@" + path});
  EXPECT_EQ(apply.constants, constants);
  EXPECT_EQ(apply.constantsFile.value_or(""), path);

  // A file that cannot be read, or that holds no constants, is named with the option.
  const std::string missing = (temp.Path() / "missing.txt").string();
  // An unreadable file raises a DataError, not a UsageError, so UsageErrorOf cannot be used here.
  // Without the ADD_FAILURE the test would pass silently if nothing were thrown.
  try {
    Parse({"report", "--points", "mix.csv", "--constants", "@" + missing});
    ADD_FAILURE() << "read a missing file";
  } catch (const DataError& error) {
    // rfind with position 0 finds the text only at the very start, so this tests a prefix. What
    // follows "cannot read the file" is left open.
    EXPECT_EQ(
        std::string(error.what()).rfind("--constants: " + missing + ": cannot read the file", 0),
        0U)
        << error.what();
  }
  // This file can be read but its content is no number, which is a UsageError like a bad list
  // typed by hand. The final newline is trimmed before the message quotes the text, so no \x0A
  // appears in it.
  const std::string words = temp.Write("words.txt", "c1 = 100\n");
  EXPECT_EQ(UsageErrorOf({"report", "--points", "mix.csv", "--constants", "@" + words}),
            "--constants: 'c1 = 100' is not a number (expected c1,c2,...)");
}

TEST(CommandLineTest, ValuesMayLookLikeNegativeNumbersOrStandardStreams) {
  // One leading dash does not make the next argument an option when a value is due: "-",
  // "-0.5,0,0" and "-5,-1" are all taken. Two leading dashes do, which is why "--points --fit" is
  // reported elsewhere as a missing value.
  const ReportRequest request =
      ParseAs(DeclareReportCommand, {"report", "--points", "-", "--fit", "--hpc", "-0.5,0,0",
                                     "--index-bounds", "-5,-1", "--plot", "-"});
  EXPECT_EQ(request.pointsPath, "-");
  EXPECT_EQ(*request.hpc, (HPCCoefficients{-0.5, 0.0, 0.0}));
  EXPECT_EQ(request.indexBounds->lower, -5.0);
  EXPECT_EQ(request.plotPath.value_or(""), "-");
  // A value that starts with two dashes is given with '='.
  EXPECT_EQ(ParseAs(DeclareReportCommand, {"report", "--points=--odd.csv", "--fit"}).pointsPath,
            "--odd.csv");
}

TEST(CommandLineTest, HelpListsEveryOptionWithItsOwnDescriptionAndTheUnitsOfTheConstants) {
  std::string printed;
  Parse({"report", "--help"}, &printed);
  // Option names together with their value names, in the order the help must print them. An option
  // added to report, renamed or moved needs the same change here.
  const std::vector<std::string> kOptions = {"--points FILE",
                                             "--model tof1|tof2|mz",
                                             "--constants c1,c2,...",
                                             "--fit",
                                             "--raw-bounds LO,HI",
                                             "--index-bounds LO,HI",
                                             "--hpc a0,a1,a2",
                                             "--json",
                                             "--plot FILE.svg",
                                             "--module-dir DIR",
                                             "-h, --help"};
  std::istringstream lines(printed);
  std::vector<std::string> optionLines;
  std::string line;
  while (std::getline(lines, line)) {
    // The limit of 80 counts bytes, and applies to the usage line and the wrapped descriptions as
    // well as to the option lines.
    EXPECT_LE(line.size(), 80U) << line;
    // An option line is recognised by two spaces and a dash at its start. A description whose
    // wrapped line began the same way would be counted as an option and break the size check
    // below.
    if (line.rfind("  -", 0) == 0) optionLines.push_back(line);
  }
  // One line starts each option's description, in the order of the declaration.
  ASSERT_EQ(optionLines.size(), kOptions.size()) << printed;
  // The sizes were asserted equal just before, so indexing both lists with `i` stays in range.
  for (std::size_t i = 0; i < kOptions.size(); ++i) {
    // The space after the expected text makes it end where the option's heading ends: "--plot
    // FILE" would not match a line with "--plot FILE.svg". It also means the heading is not alone
    // on its line without a separator.
    EXPECT_EQ(optionLines[i].rfind("  " + kOptions[i] + " ", 0), 0U) << optionLines[i];
  }
  EXPECT_EQ(printed.rfind("Usage: tavix-calib report --points FILE [--model tof1|tof2|mz]", 0), 0U)
      << printed;
  EXPECT_EQ(printed.find("Excludes"), std::string::npos) << printed;
  // The descriptions are wrapped: read them as one run of words.
  std::string words;
  // Reading word by word drops line breaks and indentation, and one space is put back after each
  // word. A phrase that the wrapping splits over two lines is thus found again.
  std::istringstream stream(printed);
  for (std::string word; stream >> word;) words += word + " ";
  // The exponent must give c1 plain ns: for j = 1 it is (1-1)/2 = 0, for j = 2 it is 1/2 and for j
  // = 3 it is 1. The form j/2, ruled out next, would give c1 the unit ns/Da^(1/2). That one can be
  // searched in the unjoined text because it contains no space to wrap at.
  EXPECT_NE(words.find("cj in ns/Da^((j-1)/2), c1 in ns."), std::string::npos) << printed;
  EXPECT_EQ(printed.find("ns/Da^(j/2)"), std::string::npos) << printed;
}

TEST(CommandLineTest, ProgramHelpListsTheCommandsWithTheirSummaries) {
  std::string printed;
  Parse({"--help"}, &printed);
  // The leading line break ties each name to the start of its line. The spaces are part of the
  // check: the summaries begin 13 characters after the indent, which is the longest name,
  // "recalibrate" with 11, plus two. "types" is therefore followed by eight spaces, and a longer
  // command name would shift all of these texts.
  EXPECT_NE(printed.find("\nCommands:\n  types        List every component type"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("\n  report       Calibrate the points"), std::string::npos) << printed;
  EXPECT_NE(printed.find("\n  calibrate    Match a calibrant table"), std::string::npos) << printed;
  EXPECT_NE(
      printed.find("\n  apply        Write the m/z of every peak of a file under a calibration"),
      std::string::npos)
      << printed;
  EXPECT_NE(printed.find("\n  recalibrate  Correct the m/z drift of an mzML run"),
            std::string::npos)
      << printed;
  // The options have a column of their own, 22 characters wide: "-h, --help [COMMAND]" takes 20
  // and two spaces follow, so "--version" with 9 is followed by 13.
  EXPECT_NE(printed.find("  --version             Print the version"), std::string::npos)
      << printed;
  EXPECT_NE(printed.find("  -h, --help [COMMAND]  Print this help, or a command's"),
            std::string::npos)
      << printed;
}

}  // namespace
}  // namespace Tavix::Host

namespace Tavix::Host {
namespace {

TEST(CommandLineTest, TheSameMistakeIsWordedAlikeByEveryCommand) {
  // The arguments each command needs besides the one under test.
  struct CommandCase {
    const char* name;
    std::vector<std::string> arguments;
  };
  // Each list is complete except for the constants, which the mistakes bring along. So report has
  // neither --constants nor --fit here; adding --fit would make the rows with --constants fail on
  // the exclusion instead.
  const CommandCase kCommands[] = {
      {"report", {"report", "--points", "p.csv"}},
      {"calibrate", {"calibrate", "--peaks", "p.csv", "--calibrants", "mix.csv"}},
      {"apply", {"apply", "--peaks", "p.csv", "--out", "o.csv"}},
  };
  struct MistakeCase {
    std::vector<std::string> arguments;  // the mistake, after the command's own arguments
    const char* message;                 // the whole message, the same for every command
  };
  // Only options that all three commands take can stand here, as each row is tried with each
  // command: three commands and five mistakes make 15 parses. A command that words one of these
  // errors in its own way fails its row.
  const MistakeCase kMistakes[] = {
      // Constants that do not suit the model, named in one form for both models.
      {{"--model", "tof2", "--constants", "1,2,3"},
       "--constants: 3 values given where 5 are expected (c1,c2,c3,c4,c5 for tof2)"},
      {{"--model", "tof1", "--constants", "1,2,3,4,5"},
       "--constants: 5 values given where 3 are expected (c1,c2,c3 for tof1)"},
      {{"--model", "tof3", "--constants", "1,2,3"},
       "--model: 'tof3' is no model (expected tof1, tof2 or mz)"},
      {{"--model", "tof1", "--constants", "1,x,3"},
       "--constants: 'x' is not a number (expected c1,c2,...)"},
      {{"--module-dir", ""}, "--module-dir: the folder name is empty"},
  };
  for (const CommandCase& command : kCommands) {
    for (const MistakeCase& mistake : kMistakes) {
      // A copy, because the command's own arguments are needed unchanged for the next mistake.
      std::vector<std::string> arguments = command.arguments;
      arguments.insert(arguments.end(), mistake.arguments.begin(), mistake.arguments.end());
      // This row is the only one without constants. They are added, three for tof1, so that the
      // empty folder name is the one thing wrong with the line and the message cannot be about
      // missing constants.
      if (mistake.arguments.front() == "--module-dir") {
        const std::vector<std::string> constants = {"--model", "tof1", "--constants", "1,2,3"};
        arguments.insert(arguments.end(), constants.begin(), constants.end());
      }
      // The command's name leads the failure text, since the expected message is the same for all
      // of them and does not tell which one differed.
      EXPECT_EQ(UsageErrorOf(arguments), mistake.message)
          << command.name << ": " << Joined(arguments);
    }
  }
}

}  // namespace
}  // namespace Tavix::Host
