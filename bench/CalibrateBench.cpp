// tavix-calib calibrate on a million peaks with 100 calibrants, and apply on ten million peaks,
// each run in-process through the host's entry function against reading and parsing the same
// peaks file with the host's own reader.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "bench/BenchEnvironment.h"
#include "bench/PairedTiming.h"
#include "bench/TofData.h"
#include "host/HostMain.h"
#include "host/apply/ApplyRun.h"
#include "host/calibrate/PeaksFile.h"
#include "host/io/InputFile.h"

namespace Tavix::Bench {
namespace {

namespace fs = std::filesystem;

#ifdef TAVIX_BENCH_UTILITIES_MODULE
constexpr const char* kUtilitiesModule = TAVIX_BENCH_UTILITIES_MODULE;
#endif

/// Goals: apply costs at most 1.5 times the parse of its peaks; calibrate is dominated by the
/// parse, which the same bound says.
constexpr double kApplyGoal = 1.5;
constexpr double kCalibrateGoal = 1.5;
constexpr std::size_t kCalibratePeakCount = 1000000;
constexpr std::size_t kCalibrantCount = 100;
constexpr std::size_t kApplyPeakCount = 10000000;
constexpr std::size_t kRunsPerBatch = 1;
/// Mass range of the calibrants, Da.
constexpr double kLowestMass = 100.0;
constexpr double kHighestMass = 3000.0;
/// The starting constants are this far off (each scaled), as a drifted instrument's would be.
constexpr double kStartingOffsetPpm = 50.0;
/// Unrelated peaks keep this far (ppm of flight time, 20 ppm of m/z) from calibrant peaks: two
/// peaks closer than that are one peak at resolving power 50,000.
constexpr double kUnresolvedTimePpm = 10.0;
constexpr std::uint64_t kSeed = 7;
constexpr std::size_t kNumberTextSize = 32;
/// 2^-53: the top 53 bits of a draw as a double in [0, 1).
constexpr double kUnitOf53Bits = 1.0 / 9007199254740992.0;
constexpr int kDroppedBits = 11;
constexpr double kPpm = 1e-6;

std::string NumberText(double value) {
  char text[kNumberTextSize];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

/// Discards what is written to it.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

/// A folder with a peaks file of `peakCount` peaks (the calibrants' own peaks first, then
/// uniformly drawn unrelated ones) and the calibrant table, removed with the object.
class GeneratedPeaks {
 public:
  explicit GeneratedPeaks(std::size_t peakCount) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/tavix-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_directory = pattern;
    std::vector<double> calibrantTimes;
    std::string table = "name,mz\n";
    for (std::size_t i = 0; i < kCalibrantCount; ++i) {
      const double mass = kLowestMass + (kHighestMass - kLowestMass) * static_cast<double>(i) /
                                            static_cast<double>(kCalibrantCount - 1);
      calibrantTimes.push_back(Tof1FlightTime(kBenchTof1, mass));
      table += "calibrant " + std::to_string(i + 1) + "," + NumberText(mass) + "\n";
    }
    Write(CalibrantsPath(), table);

    std::mt19937_64 engine(kSeed);
    const double low = calibrantTimes.front();
    const double high = calibrantTimes.back();
    std::string text = "raw\n";
    text.reserve(peakCount * kNumberTextSize / 2);
    for (const double time : calibrantTimes) text += NumberText(time) + "\n";
    for (std::size_t written = kCalibrantCount; written < peakCount;) {
      const double time =
          low + (high - low) * static_cast<double>(engine() >> kDroppedBits) * kUnitOf53Bits;
      const auto near = std::lower_bound(calibrantTimes.begin(), calibrantTimes.end(),
                                         time * (1.0 - kUnresolvedTimePpm * kPpm));
      if (near != calibrantTimes.end() && *near <= time * (1.0 + kUnresolvedTimePpm * kPpm)) {
        continue;
      }
      text += NumberText(time);
      text += '\n';
      ++written;
    }
    Write(PeaksPath(), text);
  }
  ~GeneratedPeaks() {
    std::error_code error;
    fs::remove_all(m_directory, error);
  }
  GeneratedPeaks(const GeneratedPeaks&) = delete;
  GeneratedPeaks& operator=(const GeneratedPeaks&) = delete;

  std::string PeaksPath() const { return m_directory + "/peaks.csv"; }
  std::string CalibrantsPath() const { return m_directory + "/calibrants.csv"; }
  std::string OutPath() const { return m_directory + "/calibrated.csv"; }

 private:
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    if (!file.flush()) throw std::runtime_error("cannot write " + path);
  }
  std::string m_directory;
};

std::string ConstantsText(double scale) {
  return NumberText(kBenchTof1.c1 * scale) + "," + NumberText(kBenchTof1.c2 * scale) + "," +
         NumberText(kBenchTof1.c3 * scale);
}

#ifdef TAVIX_BENCH_UTILITIES_MODULE
/// Runs the host in this process with `arguments` (after the program name), output discarded;
/// throws with its error text when it fails.
void RunHostOrThrow(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "tavix-calib");
  arguments.push_back("--module-dir");
  arguments.push_back(fs::path(kUtilitiesModule).parent_path().string());
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  NullBuffer discard;
  std::ostream out(&discard);
  std::ostringstream err;
  if (Host::RunHost(static_cast<int>(argv.size()), argv.data(), out, err) != 0) {
    throw std::runtime_error("tavix-calib " + arguments[1] + " failed: " + err.str());
  }
}

void BM_Calibrate_vs_ParsePeaks(benchmark::State& state) {
  std::unique_ptr<GeneratedPeaks> peaks;
  std::vector<std::string> arguments;
  if (!Prepare(state, [&] {
        peaks = std::make_unique<GeneratedPeaks>(kCalibratePeakCount);
        arguments = {"calibrate", peaks->PeaksPath(), "--calibrants", peaks->CalibrantsPath(),
                     "--model", "tof1", "--constants",
                     ConstantsText(1.0 + kStartingOffsetPpm * kPpm),
                     // A million peaks over 100-3000 Da (15 per ns of flight time) leave no
                     // calibrant's peak telling: calibrate refuses the set, and --force times
                     // its whole work all the same.
                     "--force"};
        arguments.insert(arguments.begin() + 1, "--peaks");
        RunHostOrThrow(arguments);
      })) {
    return;
  }
  const std::string path = peaks->PeaksPath();
  RunPaired(
      state, kRunsPerBatch, kCalibrateGoal, [&] { RunHostOrThrow(arguments); },
      [&] { benchmark::DoNotOptimize(Host::ReadPeaksFile(path).data()); });
}
BENCHMARK(BM_Calibrate_vs_ParsePeaks)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Apply_vs_ParsePeaks(benchmark::State& state) {
  std::unique_ptr<GeneratedPeaks> peaks;
  std::vector<std::string> arguments;
  if (!Prepare(state, [&] {
        peaks = std::make_unique<GeneratedPeaks>(kApplyPeakCount);
        arguments = {"apply",   "--peaks", peaks->PeaksPath(), "--out",           peaks->OutPath(),
                     "--model", "tof1",    "--constants",      ConstantsText(1.0)};
        RunHostOrThrow(arguments);
      })) {
    return;
  }
  const std::string path = peaks->PeaksPath();
  // The floor reads the file as apply does, in chunks, keeping nothing.
  const auto parse = [&path] {
    Host::InputFile file(path);
    std::size_t count = 0;
    Host::ReadPeaksInChunks(
        file, file.Name(), Host::kApplyChunkPeaks,
        [&count](const std::vector<Host::Peak>& chunk) { count += chunk.size(); });
    benchmark::DoNotOptimize(count);
  };
  RunPaired(
      state, kRunsPerBatch, kApplyGoal, [&] { RunHostOrThrow(arguments); }, parse);
}
BENCHMARK(BM_Apply_vs_ParsePeaks)->UseManualTime()->Unit(benchmark::kMillisecond);

/// The least that writes apply's file: the peaks read in blocks, each line's flight time parsed
/// with from_chars, its m/z in the TOF1 law's closed form, and the line "raw,mz" written (the
/// raw value by to_chars, the m/z to 8 decimals from the rounded integer, as apply does) into a
/// block handed to the file. Nothing checked, nothing kept.
void WriteCalibratedPeaksFloor(const std::string& peaksPath, const std::string& outPath) {
  constexpr std::size_t kBlock = 64 * 1024;
  constexpr std::size_t kLineRoom = 64;
  constexpr double kMassScale = 1e8;
  constexpr std::uint64_t kMassScaleInteger = 100000000;
  constexpr int kMassDecimals = 8;
  std::FILE* in = std::fopen(peaksPath.c_str(), "rb");
  std::FILE* out = std::fopen(outPath.c_str(), "wb");
  if (in == nullptr || out == nullptr) throw std::runtime_error("cannot open the floor's files");
  std::vector<char> text(2 * kBlock);
  std::vector<char> written(kBlock + kLineRoom);
  std::size_t held = 0;
  std::size_t used = 0;
  bool header = true;
  std::fputs("raw,mz\n", out);
  for (;;) {
    const std::size_t got = std::fread(text.data() + held, 1, kBlock, in);
    held += got;
    const char* line = text.data();
    const char* const end = text.data() + held;
    for (;;) {
      const char* const lineEnd =
          static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
      if (lineEnd == nullptr) break;
      if (header) {
        header = false;
      } else {
        double raw = 0.0;
        std::from_chars(line, lineEnd, raw);
        const double mass = Tof1Mass(kBenchTof1, raw);
        char* o = written.data() + used;
        o = std::to_chars(o, o + kNumberTextSize, raw).ptr;
        *o++ = ',';
        const auto scaled = static_cast<std::uint64_t>(std::llround(mass * kMassScale));
        o = std::to_chars(o, o + kNumberTextSize, scaled / kMassScaleInteger).ptr;
        *o++ = '.';
        std::uint64_t fraction = scaled % kMassScaleInteger;
        for (int digit = kMassDecimals - 1; digit >= 0; --digit) {
          o[digit] = static_cast<char>('0' + fraction % 10);
          fraction /= 10;
        }
        o += kMassDecimals;
        *o++ = '\n';
        used = static_cast<std::size_t>(o - written.data());
        if (used >= kBlock) {
          std::fwrite(written.data(), 1, used, out);
          used = 0;
        }
      }
      line = lineEnd + 1;
    }
    held = static_cast<std::size_t>(end - line);
    std::memmove(text.data(), line, held);
    if (got == 0) break;
  }
  std::fwrite(written.data(), 1, used, out);
  std::fclose(in);
  if (std::fclose(out) != 0) throw std::runtime_error("cannot write the floor's file");
}

/// Whether the two files hold the same bytes, compared block by block.
bool SameFileBytes(const std::string& a, const std::string& b) {
  std::ifstream first(a, std::ios::binary);
  std::ifstream second(b, std::ios::binary);
  constexpr std::size_t kBlock = 1 << 20;
  std::vector<char> x(kBlock);
  std::vector<char> y(kBlock);
  while (first && second) {
    first.read(x.data(), kBlock);
    second.read(y.data(), kBlock);
    if (first.gcount() != second.gcount() ||
        std::memcmp(x.data(), y.data(), static_cast<std::size_t>(first.gcount())) != 0) {
      return false;
    }
  }
  return first.eof() && second.eof();
}

// apply against the floor that writes the same file in the cheapest way.
void BM_Apply_vs_Floor(benchmark::State& state) {
  std::unique_ptr<GeneratedPeaks> peaks;
  std::vector<std::string> arguments;
  if (!Prepare(state, [&] {
        peaks = std::make_unique<GeneratedPeaks>(kApplyPeakCount);
        arguments = {"apply",   "--peaks", peaks->PeaksPath(), "--out",           peaks->OutPath(),
                     "--model", "tof1",    "--constants",      ConstantsText(1.0)};
        RunHostOrThrow(arguments);
      })) {
    return;
  }
  const std::string path = peaks->PeaksPath();
  const std::string floorOut = peaks->OutPath() + ".floor";
  // Before timing: the floor writes apply's file byte for byte.
  WriteCalibratedPeaksFloor(path, floorOut);
  if (!SameFileBytes(peaks->OutPath(), floorOut)) {
    state.SkipWithError("the floor's file differs from apply's");
    return;
  }
  RunPaired(
      state, kRunsPerBatch, kApplyGoal, [&] { RunHostOrThrow(arguments); },
      [&] { WriteCalibratedPeaksFloor(path, floorOut); });
  std::remove(floorOut.c_str());
}
BENCHMARK(BM_Apply_vs_Floor)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace Tavix::Bench
