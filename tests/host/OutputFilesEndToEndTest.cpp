// End-to-end tests of what the built tavix-calib program does to the files it writes: devices
// and standard output written in place, inputs never overwritten, the plot only after the
// report, and no temporary file left by a failure, a closed pipe or a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/HostTestSupport.h"

namespace Tavix::Host {
namespace {

namespace fs = std::filesystem;
using Testing::ProgramResult;
using Testing::ReadWholeFile;
using Testing::ScopedTempDir;

constexpr const char* kProgram = TAVIX_CALIB_PROGRAM;
const std::string kSamplePath = std::string(TAVIX_EXAMPLES_DIR) + "/esi-tuning-mix.csv";
/// Longest wait for a child that should end or for a moment of its run: far beyond any normal
/// run (a million points take about a second, ten under the sanitizers), so only a hang fails.
constexpr int kChildTimeoutSeconds = 120;

ProgramResult RunCalib(const std::vector<std::string>& arguments) {
  return Testing::RunProgram(kProgram, arguments);
}

std::vector<std::string> ReportWithPlot(const std::string& points, const std::string& plot) {
  return {"report", "--points", points, "--fit", "--plot", plot};
}

bool IsTemporaryName(const std::string& name) { return name.rfind(".tavix-", 0) == 0; }

/// One line on standard error, the error prefix, and `message` in it.
void ExpectOneErrorLine(const ProgramResult& result, const std::string& message) {
  EXPECT_EQ(result.err.rfind("tavix-calib: error: ", 0), 0U) << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
}

bool IsCharacterDevice(const char* path) {
  struct stat status {};
  return ::lstat(path, &status) == 0 && S_ISCHR(status.st_mode);
}

TEST(OutputFilesEndToEndTest, PlotOnADeviceIsWrittenInPlace) {
  // The system's own nodes, as a user names them (the tests run as root in CI, where a program
  // that replaced paths would replace these).
  const ProgramResult discarded = RunCalib(ReportWithPlot(kSamplePath, "/dev/null"));
  EXPECT_EQ(discarded.exitCode, 0) << discarded.err;
  EXPECT_EQ(discarded.out.rfind("Calibration report: ", 0), 0U) << discarded.out;
  EXPECT_TRUE(IsCharacterDevice("/dev/null"));

  const ProgramResult full = RunCalib(ReportWithPlot(kSamplePath, "/dev/full"));
  EXPECT_EQ(full.exitCode, 1);
  ExpectOneErrorLine(full, "/dev/full: cannot write the file: write: No space left on device");
  EXPECT_EQ(full.out, "");
  EXPECT_TRUE(IsCharacterDevice("/dev/full"));
}

TEST(OutputFilesEndToEndTest, PlotOnStandardOutputComesBeforeTheReport) {
  // `-`, and /dev/stdout while standard output is a regular file (the captured output): that
  // file is written through, not replaced (which would lose the report).
  for (const char* plot : {"-", "/dev/stdout"}) {
    const ProgramResult result = RunCalib(ReportWithPlot(kSamplePath, plot));
    EXPECT_EQ(result.exitCode, 0) << plot << ": " << result.err;
    EXPECT_EQ(result.out.rfind("<?xml", 0), 0U) << plot;
    const std::size_t plotEnd = result.out.find("</svg>\n");
    const std::size_t report = result.out.find("Calibration report: ");
    ASSERT_NE(plotEnd, std::string::npos) << plot;
    EXPECT_NE(report, std::string::npos) << plot;
    EXPECT_GT(report, plotEnd) << plot;
  }
}

TEST(OutputFilesEndToEndTest, PlotNamingAnInputIsAUsageErrorAndChangesNothing) {
  struct TestCase {
    const char* what;
    const char* plot;  // relative to the temporary folder
  };
  const TestCase kCases[] = {
      {"the points file itself", "points.csv"},
      {"a symbolic link to it", "link.svg"},
      {"a hard link to it", "hard.svg"},
  };
  for (const TestCase& test : kCases) {
    const ScopedTempDir temp;
    const std::string points = (temp.Path() / "points.csv").string();
    fs::copy_file(kSamplePath, points);
    fs::create_symlink("points.csv", temp.Path() / "link.svg");
    fs::create_hard_link(points, temp.Path() / "hard.svg");
    const std::vector<std::string> entries = temp.Entries();
    const ProgramResult result =
        RunCalib(ReportWithPlot(points, (temp.Path() / test.plot).string()));
    EXPECT_EQ(result.exitCode, 2) << test.what;
    ExpectOneErrorLine(result, "is the input file '" + points + "'");
    EXPECT_EQ(result.out, "") << test.what;
    EXPECT_EQ(ReadWholeFile(points), ReadWholeFile(kSamplePath)) << test.what;
    EXPECT_EQ(temp.Entries(), entries) << test.what;
    EXPECT_TRUE(fs::is_symlink(temp.Path() / "link.svg")) << test.what;
  }
}

TEST(OutputFilesEndToEndTest, PlotOnAFolderFailsAndPrintsNothing) {
  const ScopedTempDir temp;
  const std::string folder = (temp.Path() / "plots").string();
  fs::create_directory(folder);
  const ProgramResult result = RunCalib(ReportWithPlot(kSamplePath, folder));
  EXPECT_EQ(result.exitCode, 1);
  ExpectOneErrorLine(result, folder + ": cannot write the file: it is a folder");
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(fs::is_empty(folder));
}

/// Runs the report with the plot in `temp` and standard output on `out`; its wait status and
/// standard error.
struct RawRun {
  int status = -1;
  std::string err;
};
RawRun RunWithOutput(const std::vector<std::string>& arguments, int out) {
  const ScopedTempDir capture;
  const std::string errPath = (capture.Path() / "err").string();
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int child = Testing::StartProgram(kProgram, arguments, in, out, err);
  ::close(in);
  ::close(err);
  RawRun run;
  run.status = Testing::WaitForProgram(child, kChildTimeoutSeconds);
  run.err = ReadWholeFile(errPath);
  return run;
}

TEST(OutputFilesEndToEndTest, ReportThatCannotBeWrittenLeavesNoNewOrChangedPlot) {
  struct TestCase {
    const char* what;
    bool closedPipe;  // standard output a pipe nobody reads any more, else /dev/full
    bool oldPlot;     // a plot from an earlier run is there
  };
  const TestCase kCases[] = {
      {"full device, no plot before", false, false},
      {"full device, an old plot", false, true},
      {"closed pipe, no plot before", true, false},
      {"closed pipe, an old plot", true, true},
  };
  for (const TestCase& test : kCases) {
    const ScopedTempDir temp;
    const fs::path plot = temp.Path() / "p.svg";
    if (test.oldPlot) temp.Write("p.svg", "old plot");
    int out = -1;
    if (test.closedPipe) {
      int ends[2];
      ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
      ::close(ends[0]);
      out = ends[1];
    } else {
      out = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    }
    const RawRun run = RunWithOutput(ReportWithPlot(kSamplePath, plot.string()), out);
    ::close(out);
    if (test.closedPipe) {
      // Quietly, as other tools end on a closed pipe: by the signal, without a message.
      EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGPIPE)
          << test.what << ": " << run.status;
      EXPECT_EQ(run.err, "") << test.what;
    } else {
      EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << test.what;
      EXPECT_EQ(run.err, "tavix-calib: error: cannot write the output\n") << test.what;
    }
    EXPECT_EQ(temp.Entries(),
              test.oldPlot ? std::vector<std::string>{"p.svg"} : std::vector<std::string>{})
        << test.what;
    if (test.oldPlot) {
      EXPECT_EQ(ReadWholeFile(plot), "old plot") << test.what;
    }
  }
}

class OutputFilesSignalTest : public ::testing::Test {
 protected:
  /// A million points of the sample's law: long enough to read that a signal finds the program
  /// at work, and a report far larger than a pipe holds.
  static void SetUpTestSuite() {
    s_points = new ScopedTempDir;
    std::ofstream file(s_points->Path() / "million.csv");
    file << "raw,reference\n";
    constexpr int kPoints = 1000000;
    constexpr double kFirstMass = 100.0;
    constexpr double kMassStep = 0.003;
    char line[96];
    for (int i = 0; i < kPoints; ++i) {
      const double mass = kFirstMass + kMassStep * i;
      // t = c1 + c2*sqrt(m) + c3*m with c1 = 100 ns, c2 = 1500 ns/Da^0.5, c3 = 0.02 ns/Da.
      std::snprintf(line, sizeof line, "%.17g,%.17g\n",
                    100.0 + 1500.0 * std::sqrt(mass) + 0.02 * mass, mass);
      file << line;
    }
  }
  static void TearDownTestSuite() {
    delete s_points;
    s_points = nullptr;
  }
  static std::string PointsPath() { return (s_points->Path() / "million.csv").string(); }

  static ScopedTempDir* s_points;
};
ScopedTempDir* OutputFilesSignalTest::s_points = nullptr;

/// Waits until a temporary file appears in `folder` or `process` ends; whether one appeared.
bool WaitForTemporaryFile(const ScopedTempDir& folder, int process) {
  constexpr auto kPollInterval = std::chrono::milliseconds(2);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(kChildTimeoutSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& entry : folder.Entries()) {
      if (IsTemporaryName(entry)) return true;
    }
    siginfo_t ended{};
    if (::waitid(P_PID, static_cast<id_t>(process), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        ended.si_pid == process) {
      return false;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return false;
}

TEST_F(OutputFilesSignalTest, SignalAtAnyMomentEndsTheRunWithoutATemporaryFile) {
  enum class Moment {
    kAtStart,          // at once: loading the modules or reading the points
    kWhileReading,     // a little later, somewhere in reading or computing
    kWithPlotPending,  // the plot written to its temporary file, the report waiting for a reader
  };
  struct TestCase {
    int signal;
    Moment moment;
  };
  const TestCase kCases[] = {
      {SIGTERM, Moment::kAtStart},         {SIGTERM, Moment::kWhileReading},
      {SIGTERM, Moment::kWithPlotPending}, {SIGINT, Moment::kWithPlotPending},
      {SIGHUP, Moment::kWithPlotPending},  {SIGUSR1, Moment::kWithPlotPending},
      {SIGALRM, Moment::kWithPlotPending},
  };
  constexpr auto kReadingDelay = std::chrono::milliseconds(300);
  for (const TestCase& test : kCases) {
    const ScopedTempDir temp;
    const fs::path plot = temp.Path() / "p.svg";
    // Standard output is a pipe that is never read: the report stops when the pipe is full, after
    // the plot went to its temporary file and before that is renamed.
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const int child = Testing::StartProgram(
        kProgram, {"report", "--points", PointsPath(), "--fit", "--plot", plot.string()}, null,
        ends[1], null);
    ::close(null);
    ::close(ends[1]);
    if (test.moment == Moment::kWhileReading) std::this_thread::sleep_for(kReadingDelay);
    if (test.moment == Moment::kWithPlotPending) {
      EXPECT_TRUE(WaitForTemporaryFile(temp, child)) << test.signal << ": no temporary file seen";
    }
    ::kill(child, test.signal);
    const int status = Testing::WaitForProgram(child, kChildTimeoutSeconds);
    ::close(ends[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == test.signal)
        << test.signal << " at moment " << static_cast<int>(test.moment) << ": " << status;
    EXPECT_EQ(temp.Entries(), std::vector<std::string>{})
        << test.signal << " at moment " << static_cast<int>(test.moment);
  }
}

const std::string kPeaksPath = std::string(TAVIX_EXAMPLES_DIR) + "/esi-tuning-mix-peaks.csv";
constexpr const char* kSampleConstants = "100,1500.3,0.02,0.0001,-2e-7";

std::vector<std::string> Calibrate(const std::string& peaks, const std::string& calibrants,
                                   const std::vector<std::string>& more) {
  std::vector<std::string> arguments = {"calibrate", "--peaks",     peaks,           "--calibrants",
                                        calibrants,  "--constants", kSampleConstants};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

TEST(OutputFilesEndToEndTest, FilesThatCannotAllBeWhatTheyAreNamedForAreUsageErrors) {
  struct TestCase {
    const char* what;
    std::vector<std::string> arguments;  // "@" stands for the temporary folder
    const char* refCountLog;             // TAVIX_QMF_REFCOUNT_LOG, "" for none
    const char* message;                 // in the one error line
  };
  const TestCase kCases[] = {
      {"two outputs of one new file",
       Calibrate(kPeaksPath, "esi-tuning-mix",
                 {"--plot", "@/x.svg", "--write-constants", "@/x.svg"}),
       "",
       "--write-constants: '@/x.svg' is also the file of --plot: one output would replace the "
       "other"},
      {"two outputs of one existing file, spelt two ways",
       Calibrate(kPeaksPath, "esi-tuning-mix",
                 {"--plot", "@/old.svg", "--write-constants", "@/sub/../old.svg"}),
       "", "is also the file of --plot"},
      {"the peaks and the calibrants both from standard input", Calibrate("-", "-", {}), "",
       "--calibrants: '-' is standard input, which --peaks already reads"},
      {"apply's output over its input",
       {"apply", "--peaks", "@/peaks.csv", "--out", "@/peaks.csv", "--constants", kSampleConstants},
       "",
       "--out: '@/peaks.csv' is the input file '@/peaks.csv'"},
      // The framework's log appends at every event: into the input it would change what is
      // read, and into an output it would be lost or break it.
      {"the reference-count log into the input",
       {"report", "--points", "@/peaks.csv", "--fit"},
       "@/peaks.csv",
       "TAVIX_QMF_REFCOUNT_LOG: '@/peaks.csv' is the input file"},
      {"the reference-count log into the plot", ReportWithPlot(kSamplePath, "@/p.svg"), "@/p.svg",
       "TAVIX_QMF_REFCOUNT_LOG: '@/p.svg' is also the file of --plot"},
  };
  for (const TestCase& test : kCases) {
    const ScopedTempDir temp;
    const std::string folder = temp.Path().string();
    const auto place = [&folder](std::string text) {
      for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
        text.replace(at, 1, folder);
        at += folder.size();
      }
      return text;
    };
    fs::copy_file(kPeaksPath, temp.Path() / "peaks.csv");
    temp.Write("old.svg", "old");
    fs::create_directory(temp.Path() / "sub");
    const std::vector<std::string> entries = temp.Entries();
    std::vector<std::string> arguments;
    for (const std::string& argument : test.arguments) arguments.push_back(place(argument));
    Testing::ProgramOptions options;
    // Standard input holds peaks: a command that read it would find some.
    options.standardInput = kPeaksPath;
    if (*test.refCountLog != '\0') {
      options.environment = {{"TAVIX_QMF_REFCOUNT_LOG", place(test.refCountLog)}};
    }
    const ProgramResult result = Testing::RunProgram(kProgram, arguments, options);
    EXPECT_EQ(result.exitCode, 2) << test.what << ": " << result.err;
    ExpectOneErrorLine(result, place(test.message));
    EXPECT_EQ(result.out, "") << test.what;
    EXPECT_EQ(temp.Entries(), entries) << test.what;
    EXPECT_EQ(ReadWholeFile(temp.Path() / "peaks.csv"), ReadWholeFile(kPeaksPath)) << test.what;
    EXPECT_EQ(ReadWholeFile(temp.Path() / "old.svg"), "old") << test.what;
  }
}

TEST(OutputFilesEndToEndTest, ApplyCommitsItsOutputOnlyOnceItsStandardOutputIsWritten) {
  const ScopedTempDir temp;
  const fs::path calibrated = temp.Path() / "a.csv";
  temp.Write("a.csv", "old");
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  const RawRun run = RunWithOutput({"apply", "--peaks", kPeaksPath, "--out", calibrated.string(),
                                    "--constants", kSampleConstants},
                                   full);
  ::close(full);
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.status;
  EXPECT_EQ(run.err, "tavix-calib: error: cannot write the output\n");
  EXPECT_EQ(ReadWholeFile(calibrated), "old");
  EXPECT_EQ(temp.Entries(), std::vector<std::string>{"a.csv"});
}

TEST(OutputFilesEndToEndTest, OutputPastTheFileSizeLimitFailsWithAMessageAndNoTemporary) {
  const ScopedTempDir input;
  {
    std::ofstream peaks(input.Path() / "peaks.csv");
    peaks << "raw\n";
    constexpr int kPeaks = 20000;  // about 500 kB of rows, far past the limit
    for (int i = 0; i < kPeaks; ++i) peaks << 20000.0 + 0.5 * i << '\n';
  }
  const ScopedTempDir temp;
  const fs::path calibrated = temp.Path() / "a.csv";
  Testing::ProgramOptions options;
  constexpr std::size_t kLimit = 100 * 1024;  // ulimit -f 100
  options.fileSizeLimit = kLimit;
  const ProgramResult result =
      Testing::RunProgram(kProgram,
                          {"apply", "--peaks", (input.Path() / "peaks.csv").string(), "--out",
                           calibrated.string(), "--constants", kSampleConstants},
                          options);
  EXPECT_EQ(result.exitCode, 1) << result.err;
  ExpectOneErrorLine(result, calibrated.string() +
                                 ": cannot write the file: file size limit exceeded "
                                 "writing it");
  EXPECT_EQ(temp.Entries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace Tavix::Host
