// tavix-calib report on a generated file of a million points, against the least any report of
// those points must do (read the file, parse its numbers, write four numbers per point) and,
// for information, against the host's own parser alone: the program as a separate process, and
// the same report run in-process through the host's entry function.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "bench/BenchCounters.h"
#include "bench/BenchEnvironment.h"
#include "bench/PairedTiming.h"
#include "bench/TofData.h"
#include "host/HostMain.h"
#include "host/components/ComponentModules.h"
#include "host/report/CalibrationReport.h"
#include "host/report/PointsFile.h"
#include "host/report/ReportJson.h"
#include "host/report/ReportText.h"

extern char** environ;

namespace Tavix::Bench {
namespace {

/// Goal: the whole report, text or JSON, costs at most twice the floor of ReadParseWriteFloor.
constexpr double kReportGoal = 2.0;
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
void ParseOnly() { benchmark::DoNotOptimize(Host::ReadPoints(PointsFile().Path()).raws.data()); }

/// Discards what is written to it, so that the report is formatted but not stored.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

/// Bytes read from the file and gathered for output per call.
constexpr std::size_t kFloorBlockSize = 64 * 1024;

/// Writes `value` in its shortest round-trip form and `separator` after it at `out`.
char* PutShortest(char* out, double value, char separator) {
  constexpr std::size_t kShortestDoubleLength = 24;  // "-2.2250738585072014e-308"
  out = std::to_chars(out, out + kShortestDoubleLength, value).ptr;
  *out++ = separator;
  return out;
}

/// Reads both numbers of a "raw,reference" line with from_chars and writes four numbers to `out`:
/// the two, and the reference and the difference of the two as stand-ins for the calibrated m/z
/// and the error; returns the end. Lines that are no point (header, comments) write nothing.
char* FloorLine(const char* first, const char* last, char* out) {
  double raw = 0.0;
  double reference = 0.0;
  const std::from_chars_result rawEnd = std::from_chars(first, last, raw);
  if (rawEnd.ec != std::errc() || rawEnd.ptr == last || *rawEnd.ptr != ',') return out;
  if (std::from_chars(rawEnd.ptr + 1, last, reference).ec != std::errc()) return out;
  out = PutShortest(out, raw, ' ');
  out = PutShortest(out, reference, ' ');
  out = PutShortest(out, reference, ' ');
  return PutShortest(out, raw - reference, '\n');
}

// The floor of the report: the file read in blocks, both numbers of each line parsed with
// from_chars, and each point's four numbers written with to_chars into a block that a stream
// discarding the text takes whenever it is full, as the in-process report's output does.
void ReadParseWriteFloor(std::ostream& out) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
      std::fopen(PointsFile().Path().c_str(), "rb"), &std::fclose);
  if (!file) throw std::runtime_error("cannot open " + PointsFile().Path());
  constexpr std::size_t kLongestLine = 256;  // what a line of the generated file can take
  constexpr std::size_t kLongestOutputLine = 4 * 25;
  std::vector<char> input(kFloorBlockSize + kLongestLine);
  std::vector<char> output(kFloorBlockSize + kLongestOutputLine);
  std::size_t kept = 0;  // the start of a line left over from the previous block
  char* written = output.data();
  for (;;) {
    const std::size_t read = std::fread(input.data() + kept, 1, kFloorBlockSize, file.get());
    const char* first = input.data();
    const char* const end = input.data() + kept + read;
    for (;;) {
      const auto* newline =
          static_cast<const char*>(std::memchr(first, '\n', static_cast<std::size_t>(end - first)));
      if (newline == nullptr) break;
      written = FloorLine(first, newline, written);
      if (written >= output.data() + kFloorBlockSize) {
        out.write(output.data(), written - output.data());
        written = output.data();
      }
      first = newline + 1;
    }
    kept = static_cast<std::size_t>(end - first);
    std::memmove(input.data(), first, kept);
    if (read == 0) break;
  }
  out.write(output.data(), written - output.data());
}

/// What the report prints.
/// What a report run asks for: the text or the JSON with the law's constants given, or the text
/// with the constants fitted to the points (the way a calibration tool is run on calibrants).
enum class ReportForm { kText, kJson, kFitted };

/// Counts the lines written to it and discards them.
class LineCounter : public std::streambuf {
 public:
  std::size_t Lines() const { return m_lines; }

 protected:
  int overflow(int c) override {
    if (c == '\n') ++m_lines;
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    m_lines += static_cast<std::size_t>(std::count(text, text + count, '\n'));
    return count;
  }

 private:
  std::size_t m_lines = 0;
};

// A floor that skipped lines would be cheap for the wrong reason: it must write one line for
// every point of the file.
void CheckFloorWritesEveryPoint() {
  LineCounter counter;
  std::ostream out(&counter);
  ReadParseWriteFloor(out);
  if (counter.Lines() != kReportPointCount) {
    throw std::runtime_error("the floor wrote " + std::to_string(counter.Lines()) + " lines for " +
                             std::to_string(kReportPointCount) + " points");
  }
}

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

/// The report's command line with the program name first, checked by one run.
std::vector<std::string> CheckedProgramArguments(ReportForm form, const std::string& errorPath) {
  std::vector<std::string> arguments = ReportArguments(PointsFile().Path());
  arguments.insert(arguments.begin(), kHostProgram);
  if (form == ReportForm::kJson) arguments.push_back("--json");
  if (form == ReportForm::kFitted) {
    arguments.resize(arguments.size() - 2);  // no --constants
    arguments.push_back("--fit");
  }
  if (RunProgram(arguments, errorPath) != 0) {
    std::ifstream error(errorPath);
    std::stringstream text;
    text << error.rdbuf();
    throw std::runtime_error("tavix-calib report failed: " + text.str());
  }
  return arguments;
}

// The whole program against the floor of any report: the goal.
void BM_TavixCalibReport_vs_Floor(benchmark::State& state, ReportForm form) {
  std::vector<std::string> arguments;
  std::string errorPath;
  NullBuffer discard;
  std::ostream floorOut(&discard);
  if (!Prepare(state, [&] {
        errorPath = PointsFile().ErrorPath();
        arguments = CheckedProgramArguments(form, errorPath);
        CheckFloorWritesEveryPoint();
      })) {
    return;
  }
  RunPaired(
      state, kRunsPerBatch, form == ReportForm::kFitted ? kNoGoal : kReportGoal,
      [&] { benchmark::DoNotOptimize(RunProgram(arguments, errorPath)); },
      [&] { ReadParseWriteFloor(floorOut); });
}
BENCHMARK_CAPTURE(BM_TavixCalibReport_vs_Floor, text, ReportForm::kText)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TavixCalibReport_vs_Floor, json, ReportForm::kJson)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// For information: the same points with the constants fitted (the fit's least-squares solve on
// a million rows, then the report).
BENCHMARK_CAPTURE(BM_TavixCalibReport_vs_Floor, fitted, ReportForm::kFitted)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same program against the host's parser alone, for information (the earlier floor).
void BM_TavixCalibReport_vs_ReadPoints(benchmark::State& state) {
  std::vector<std::string> arguments;
  std::string errorPath;
  if (!Prepare(state, [&] {
        errorPath = PointsFile().ErrorPath();
        arguments = CheckedProgramArguments(ReportForm::kText, errorPath);
      })) {
    return;
  }
  RunPaired(
      state, kRunsPerBatch, kNoGoal,
      [&] { benchmark::DoNotOptimize(RunProgram(arguments, errorPath)); }, [] { ParseOnly(); });
}
BENCHMARK(BM_TavixCalibReport_vs_ReadPoints)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

#ifdef TAVIX_BENCH_UTILITIES_MODULE
// The same report through the host's entry function, in this process: no process start, no
// module loading after the first run, output formatted into a stream that discards it; against
// the floor, for information.
void BM_InProcessReport_vs_Floor(benchmark::State& state, ReportForm form) {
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
        if (form == ReportForm::kJson) arguments.push_back("--json");
        if (run() != 0) throw std::runtime_error("in-process report failed: " + err.str());
        CheckFloorWritesEveryPoint();
      })) {
    return;
  }
  RunPaired(
      state, kRunsPerBatch, kNoGoal,
      [&] {
        err.str(std::string());
        benchmark::DoNotOptimize(run());
      },
      [&] { ReadParseWriteFloor(out); });
}
BENCHMARK_CAPTURE(BM_InProcessReport_vs_Floor, text, ReportForm::kText)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InProcessReport_vs_Floor, json, ReportForm::kJson)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

/// Which stage of the report a benchmark times against the parse.
enum class ReportStage {
  kComputation,  // RunReport: chain, constants, ppm errors, masses, deviation figures
  kText,         // WriteReportText of the computed report, into a stream that discards it
  kJson,         // WriteReportJson, the same
};

// The two stages after the parse, each timed alone, for information: they show where the
// report's time goes.
void BM_ReportStage_vs_ReadPoints(benchmark::State& state, ReportStage stage) {
  Host::ReportRequest request;
  Host::CalibrationComponents components;
  Host::PointTable points;
  Host::CalibrationReport report;
  NullBuffer discard;
  std::ostream out(&discard);
  if (!Prepare(state, [&] {
        request.pointsPath = PointsFile().Path();
        request.model = Host::TimeLawModel::kTOF1;
        request.constants = std::vector<double>{kBenchTof1.c1, kBenchTof1.c2, kBenchTof1.c3};
        components = Host::CreateCalibrationComponents(
            Host::LoadComponentModules(ParentDirectory(kUtilitiesModule)));
        points = Host::ReadPoints(request.pointsPath);
        report = Host::RunReport(request, Host::PointTable(points), components);
      })) {
    return;
  }
  RunPaired(
      state, kRunsPerBatch, kNoGoal,
      [&] {
        switch (stage) {
          case ReportStage::kComputation:
            // With a copy of the table, which the program does not make (it hands its own over).
            benchmark::DoNotOptimize(
                Host::RunReport(request, Host::PointTable(points), components).stdDevPpm);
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
BENCHMARK_CAPTURE(BM_ReportStage_vs_ReadPoints, RunReport, ReportStage::kComputation)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReportStage_vs_ReadPoints, WriteReportText, ReportStage::kText)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReportStage_vs_ReadPoints, WriteReportJson, ReportStage::kJson)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace Tavix::Bench
