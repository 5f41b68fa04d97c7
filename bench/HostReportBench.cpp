// tavix-calib report on a generated file of a million points, against reading and parsing that
// file alone with the host's own parser: the program as a separate process, and the same report
// run in-process through the host's entry function.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "bench/BenchCounters.h"
#include "bench/BenchEnvironment.h"
#include "bench/PairedTiming.h"
#include "bench/TofData.h"
#include "host/CalibrationReport.h"
#include "host/HostMain.h"
#include "host/HostModules.h"
#include "host/PointsFile.h"
#include "host/ReportJson.h"
#include "host/ReportText.h"

extern char** environ;

namespace Tavix::Bench {
namespace {

/// Goal: the whole report costs at most 1.5 times reading and parsing its points.
constexpr double kReportGoal = 1.5;
/// Points in the generated file.
constexpr std::size_t kReportPointCount = 1000000;
/// One report or one parse per timed batch: each takes far longer than the clock's resolution.
constexpr std::size_t kRunsPerBatch = 1;
/// Room for one number in the shortest text that reads back to the same double.
constexpr std::size_t kNumberTextSize = 32;

#ifdef TAVIX_BENCH_HOST_PROGRAM
constexpr const char* kHostProgram = TAVIX_BENCH_HOST_PROGRAM;
#endif
#ifdef TAVIX_BENCH_UTILITIES_MODULE
constexpr const char* kUtilitiesModule = TAVIX_BENCH_UTILITIES_MODULE;
#endif

std::string NumberText(double value) {
  char text[kNumberTextSize];
  const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string ParentDirectory(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

/// A points file of the TOF1 benchmark law in a fresh temporary folder, removed with the object.
class GeneratedPointsFile {
 public:
  GeneratedPointsFile() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/tavix-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_directory = pattern;
    m_path = m_directory + "/points.csv";
    const CalibrationPoints points = MakeTof1Points(kBenchTof1, kReportPointCount);
    std::string text = "# TOF1 law, constants " + ConstantsText() + "\nraw,reference\n";
    for (std::size_t i = 0; i < points.raw.size(); ++i) {
      text += NumberText(points.raw[i]);
      text += ',';
      text += NumberText(points.referenceMasses[i]);
      text += '\n';
    }
    std::ofstream file(m_path, std::ios::binary);
    file << text;
    if (!file.flush()) throw std::runtime_error("cannot write " + m_path);
  }
  ~GeneratedPointsFile() {
    std::remove(m_path.c_str());
    std::remove(ErrorPath().c_str());
    std::remove(m_directory.c_str());
  }
  GeneratedPointsFile(const GeneratedPointsFile&) = delete;
  GeneratedPointsFile& operator=(const GeneratedPointsFile&) = delete;

  const std::string& Path() const { return m_path; }
  /// Where the spawned program's standard error goes.
  std::string ErrorPath() const { return m_directory + "/stderr.txt"; }

  /// The constants of the law, as --constants takes them.
  static std::string ConstantsText() {
    return NumberText(kBenchTof1.c1) + "," + NumberText(kBenchTof1.c2) + "," +
           NumberText(kBenchTof1.c3);
  }

 private:
  std::string m_directory;
  std::string m_path;
};

// Made on first use, removed when the process ends.
const GeneratedPointsFile& PointsFile() {
  static const GeneratedPointsFile file;
  return file;
}

/// The report's command line after the program name.
std::vector<std::string> ReportArguments(const std::string& pointsPath) {
  return {"report",
          "--points",
          pointsPath,
          "--model",
          "tof1",
          "--constants",
          GeneratedPointsFile::ConstantsText()};
}

std::vector<const char*> ArgumentPointers(const std::vector<std::string>& arguments) {
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  pointers.push_back(nullptr);
  return pointers;
}

// The parse alone: what the report cannot do without.
void ParseOnly() { benchmark::DoNotOptimize(Host::ReadPointsFile(PointsFile().Path()).data()); }

/// Discards what is written to it, so that the report is formatted but not stored.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

#ifdef TAVIX_BENCH_HOST_PROGRAM
// Runs the program with standard output sent to /dev/null and standard error to `errorPath`;
// returns its exit status.
int RunProgram(const std::vector<std::string>& arguments, const std::string& errorPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, S_IRUSR | S_IWUSR);
  std::vector<const char*> argv = ArgumentPointers(arguments);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, kHostProgram, &actions, nullptr,
                                  const_cast<char* const*>(argv.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error(std::string("cannot start ") + kHostProgram);
  int status = 0;
  if (waitpid(child, &status, 0) != child) throw std::runtime_error("waitpid failed");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_TavixCalibReport_vs_ParsePoints(benchmark::State& state) {
  std::vector<std::string> arguments;
  std::string errorPath;
  if (!Prepare(state, [&] {
        arguments = ReportArguments(PointsFile().Path());
        arguments.insert(arguments.begin(), kHostProgram);
        errorPath = PointsFile().ErrorPath();
        if (RunProgram(arguments, errorPath) != 0) {
          std::ifstream error(errorPath);
          std::stringstream text;
          text << error.rdbuf();
          throw std::runtime_error("tavix-calib report failed: " + text.str());
        }
      })) {
    return;
  }
  RunPaired(
      state, kRunsPerBatch, kReportGoal,
      [&] { benchmark::DoNotOptimize(RunProgram(arguments, errorPath)); }, [] { ParseOnly(); });
}
BENCHMARK(BM_TavixCalibReport_vs_ParsePoints)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

#ifdef TAVIX_BENCH_UTILITIES_MODULE
// The same report through the host's entry function, in this process: no process start, no
// module loading after the first run, output formatted into a stream that discards it.
void BM_InProcessReport_vs_ParsePoints(benchmark::State& state) {
  std::vector<std::string> arguments;
  NullBuffer discard;
  std::ostream out(&discard);
  std::ostringstream err;
  const auto run = [&] {
    const std::vector<const char*> argv = ArgumentPointers(arguments);
    return Host::RunHost(static_cast<int>(arguments.size()), argv.data(), out, err);
  };
  if (!Prepare(state, [&] {
        arguments = ReportArguments(PointsFile().Path());
        arguments.insert(arguments.begin(), "tavix-calib");
        arguments.push_back("--module-dir");
        arguments.push_back(ParentDirectory(kUtilitiesModule));
        if (run() != 0) throw std::runtime_error("in-process report failed: " + err.str());
      })) {
    return;
  }
  RunPaired(
      state, kRunsPerBatch, kNoGoal,
      [&] {
        err.str(std::string());
        benchmark::DoNotOptimize(run());
      },
      [] { ParseOnly(); });
}
BENCHMARK(BM_InProcessReport_vs_ParsePoints)->UseManualTime()->Unit(benchmark::kMillisecond);

/// Which stage of the report a benchmark times against the parse.
enum class ReportStage {
  kComputation,  // RunReport: chain, constants, ppm errors, masses, deviation figures
  kText,         // WriteReportText of the computed report, into a stream that discards it
  kJson,         // WriteReportJson, the same
};

// The two stages after the parse, each timed alone, for information: they show where the
// report's time goes.
void BM_ReportStage_vs_ParsePoints(benchmark::State& state, ReportStage stage) {
  Host::ReportRequest request;
  Host::HostComponents components;
  std::vector<Host::CalibrationPoint> points;
  Host::CalibrationReport report;
  NullBuffer discard;
  std::ostream out(&discard);
  if (!Prepare(state, [&] {
        request.pointsPath = PointsFile().Path();
        request.model = Host::TimeLawModel::kTOF1;
        request.constants = std::vector<double>{kBenchTof1.c1, kBenchTof1.c2, kBenchTof1.c3};
        components =
            Host::CreateHostComponents(Host::LoadHostModules(ParentDirectory(kUtilitiesModule)));
        points = Host::ReadPointsFile(request.pointsPath);
        report = Host::RunReport(request, points, components);
      })) {
    return;
  }
  RunPaired(
      state, kRunsPerBatch, kNoGoal,
      [&] {
        switch (stage) {
          case ReportStage::kComputation:
            benchmark::DoNotOptimize(Host::RunReport(request, points, components).stdDevPpm);
            break;
          case ReportStage::kText:
            Host::WriteReportText(report, out);
            break;
          case ReportStage::kJson:
            Host::WriteReportJson(report, out);
            break;
        }
      },
      [] { ParseOnly(); });
}
BENCHMARK_CAPTURE(BM_ReportStage_vs_ParsePoints, RunReport, ReportStage::kComputation)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReportStage_vs_ParsePoints, WriteReportText, ReportStage::kText)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReportStage_vs_ParsePoints, WriteReportJson, ReportStage::kJson)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace Tavix::Bench
