// The shortest text of a double (WriteShortest) against std::to_chars's shortest form, which it
// must equal byte for byte, on the numbers of a JSON report and on bit patterns of every
// exponent.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchEnvironment.h"
#include "bench/PairedTiming.h"
#include "bench/TofData.h"
#include "host/text/ShortestText.h"

namespace Tavix::Bench {
namespace {

/// Goal: on a report's numbers, the writer takes at most 0.75 of to_chars's time.
constexpr double kReportNumbersGoal = 0.75;
/// Numbers per batch: a few hundred KiB of text, which stays in the caches.
constexpr std::size_t kValueCount = 1 << 14;
/// The seed of the bit patterns.
constexpr std::uint64_t kPatternSeed = 20270101;

/// Numbers like the four of each JSON point of a report on the benchmark law's points: the
/// flight time, the reference mass, a mass 3 ppm off it and that error in ppm.
std::vector<double> ReportNumbers() {
  const CalibrationPoints points = MakeTof1Points(kBenchTof1, kValueCount / 4);
  constexpr double kMassScale = 1.0 + 3e-6;  // a calibration 3 ppm off
  constexpr double kPpm = 1e6;
  std::vector<double> values;
  for (std::size_t i = 0; i < points.raw.size(); ++i) {
    const double mass = points.referenceMasses[i] * kMassScale;
    values.push_back(points.raw[i]);
    values.push_back(points.referenceMasses[i]);
    values.push_back(mass);
    values.push_back((mass - points.referenceMasses[i]) / points.referenceMasses[i] * kPpm);
  }
  return values;
}

/// Finite doubles from random bit patterns: every exponent equally often.
std::vector<double> BitPatterns() {
  std::mt19937_64 random(kPatternSeed);
  std::vector<double> values;
  while (values.size() < kValueCount) {
    const std::uint64_t bits = random();
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value)) values.push_back(value);
  }
  return values;
}

/// Writes every value, each followed by a comma, into `text`; returns the text's length.
template <class Write>
std::size_t WriteAll(const std::vector<double>& values, std::vector<char>& text, Write&& write) {
  char* out = text.data();
  for (const double value : values) {
    out = write(out, value);
    *out++ = ',';
  }
  return static_cast<std::size_t>(out - text.data());
}

char* ByToChars(char* out, double value) {
  return std::to_chars(out, out + Host::kShortestTextCapacity, value).ptr;
}

void RunAgainstToChars(benchmark::State& state, const std::vector<double>& values, double goal) {
  std::vector<char> ours(values.size() * (Host::kShortestTextCapacity + 1));
  std::vector<char> reference(ours.size());
  if (!Prepare(state, [&] {
        const std::size_t length = WriteAll(values, ours, Host::WriteShortest);
        if (length != WriteAll(values, reference, ByToChars) ||
            std::memcmp(ours.data(), reference.data(), length) != 0) {
          throw std::runtime_error("WriteShortest and to_chars write different texts");
        }
      })) {
    return;
  }
  RunPaired(
      state, values.size(), goal,
      [&] { benchmark::DoNotOptimize(WriteAll(values, ours, Host::WriteShortest)); },
      [&] { benchmark::DoNotOptimize(WriteAll(values, reference, ByToChars)); });
}

void BM_WriteShortest_vs_ToChars_ReportNumbers(benchmark::State& state) {
  RunAgainstToChars(state, ReportNumbers(), kReportNumbersGoal);
}
BENCHMARK(BM_WriteShortest_vs_ToChars_ReportNumbers)->UseManualTime();

void BM_WriteShortest_vs_ToChars_BitPatterns(benchmark::State& state) {
  RunAgainstToChars(state, BitPatterns(), kNoGoal);
}
BENCHMARK(BM_WriteShortest_vs_ToChars_BitPatterns)->UseManualTime();

}  // namespace
}  // namespace Tavix::Bench
