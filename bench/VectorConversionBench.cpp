// The reference functions' vector conversions against the same conversion written inline, one
// value at a time, into a vector reserved once: TOF1 and TOF2 flight times of masses, and TOF2
// masses of flight times. (The TOF1 masses of flight times are measured in MassErrorBench.cpp,
// beside the deviation figures they feed.)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "bench/BenchEnvironment.h"
#include "bench/MassErrorCommon.h"
#include "bench/PairedTiming.h"
#include "bench/TofData.h"

namespace Tavix::Bench {
namespace {

/// Values converted per timed batch, as in the mass-error families.
constexpr std::size_t kValuesPerBatch = 10000;

/// A flight time of the inline floor, refusing what the reference function refuses on this data
/// (negative masses; the laws here rise over every mass).
template <class FlightTime>
double CheckedFlightTime(FlightTime flightTime, double mass) {
  if (!(mass >= 0.0)) throw std::domain_error("negative mass");
  return flightTime(mass);
}

enum class Law { kTof1, kTof2 };

void BM_MassToRawVector_vs_InlineConversion(benchmark::State& state, Law law) {
  const auto points = static_cast<std::size_t>(state.range(0));
  TransformatorPtr function;
  CalibrationPoints data;
  std::vector<double> moduleTimes;
  std::vector<double> floorTimes;
  const auto floorCall = [&] {
    floorTimes.clear();
    floorTimes.reserve(data.referenceMasses.size());
    for (const double mass : data.referenceMasses) {
      floorTimes.push_back(
          law == Law::kTof1
              ? CheckedFlightTime([](double m) { return Tof1FlightTime(kBenchTof1, m); }, mass)
              : CheckedFlightTime([](double m) { return Tof2FlightTime(kBenchTof2, m); }, mass));
    }
  };
  if (!Prepare(state, [&] {
        function =
            law == Law::kTof1 ? CreateTof1Function(kBenchTof1) : CreateTof2Function(kBenchTof2);
        data = MakeTof1Points(kBenchTof1, points);
        function->MassToRawVector(data.referenceMasses, moduleTimes);
        floorCall();
        RequireAgreement(moduleTimes, floorTimes, "flight times");
      })) {
    return;
  }
  const std::size_t calls = std::max<std::size_t>(1, kValuesPerBatch / points);
  RunPaired(
      state, calls, kVectorConversionGoal,
      [&] {
        for (std::size_t c = 0; c < calls; ++c) {
          function->MassToRawVector(data.referenceMasses, moduleTimes);
          benchmark::DoNotOptimize(moduleTimes.data());
          benchmark::ClobberMemory();
        }
      },
      [&] {
        for (std::size_t c = 0; c < calls; ++c) {
          floorCall();
          benchmark::DoNotOptimize(floorTimes.data());
          benchmark::ClobberMemory();
        }
      });
}

/// The TOF2 mass of a flight time as the reference function finds it, inline: the root u of
/// c2·u + c3·u² + c4·u³ + c5·u⁴ = t − c1 by Newton's method from the TOF1 seed, bracketed by 0
/// and the turning point u* (found once, outside the timed loop), bisecting where Newton would
/// leave the bracket, until the step is within 4 ulp of u or stops shrinking below 2^-40·u.
class Tof2InlineMass {
 public:
  explicit Tof2InlineMass(const Tof2Constants& k) : m_k(k), m_turningPoint(TurningPoint()) {
    m_riseAtTurningPoint = Rise(m_turningPoint);
  }

  double operator()(double t) const {
    const double d = t - m_k.c[0];
    if (!std::isfinite(t) || d < 0.0 || d > m_riseAtTurningPoint) {
      throw std::domain_error("flight time outside the law's range");
    }
    if (d == 0.0) return 0.0;
    const double discriminant = m_k.c[1] * m_k.c[1] + 4.0 * m_k.c[2] * d;
    const double seed =
        discriminant >= 0.0 ? 2.0 * d / (m_k.c[1] + std::sqrt(discriminant)) : d / m_k.c[1];
    double lo = 0.0;
    double hi = m_turningPoint;
    double u = std::clamp(seed, lo, hi);
    double previousStep = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 2200; ++i) {
      const double f = Rise(u) - d;
      if (f == 0.0) return u * u;
      (f < 0.0 ? lo : hi) = u;
      const double slope = Slope(u);
      if (slope > 0.0) {
        const double step = f / slope;
        const double size = std::fabs(step);
        const double next = u - step;
        if (size <= 4.0 * UlpAbove(u) || (size >= previousStep && size <= 0x1p-40 * u)) {
          return next * next;
        }
        if (next > lo && next < hi) {
          previousStep = size;
          u = next;
          continue;
        }
      }
      u = lo + 0.5 * (hi - lo);
      previousStep = std::numeric_limits<double>::infinity();
    }
    throw std::domain_error("no convergence");
  }

 private:
  static double UlpAbove(double x) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    ++bits;
    double next = 0.0;
    std::memcpy(&next, &bits, sizeof next);
    return next - x;
  }
  double Rise(double u) const {
    return u * (m_k.c[1] + u * (m_k.c[2] + u * (m_k.c[3] + u * m_k.c[4])));
  }
  double Slope(double u) const {
    return m_k.c[1] + u * (2.0 * m_k.c[2] + u * (3.0 * m_k.c[3] + u * (4.0 * m_k.c[4])));
  }
  /// The last u where the slope is positive, by bisection between 0 and a doubled upper end (the
  /// bench law's c5 is negative, so the slope falls below zero).
  double TurningPoint() const {
    double hi = 1.0;
    while (Slope(hi) > 0.0) hi *= 2.0;
    double lo = 0.0;
    for (int i = 0; i < 2200; ++i) {
      const double middle = lo + 0.5 * (hi - lo);
      if (middle <= lo || middle >= hi) break;
      (Slope(middle) > 0.0 ? lo : hi) = middle;
    }
    return lo;
  }

  Tof2Constants m_k;
  double m_turningPoint;
  double m_riseAtTurningPoint = 0.0;
};

enum class Form { kVector, kScalar };

// The TOF2 masses of the points' flight times, the conversion behind every deviation figure of a
// TOF2 function: one RawToMassVector call, or (for information: the interface call and the law's
// setup per value) one RawToMass call per value into a vector reserved once.
void BM_Tof2Masses_vs_InlineConversion(benchmark::State& state, Form form) {
  const auto points = static_cast<std::size_t>(state.range(0));
  TransformatorPtr function;
  std::vector<double> rawValues;
  std::vector<double> moduleMasses;
  std::vector<double> floorMasses;
  const Tof2InlineMass inlineMass(kBenchTof2);
  const auto moduleCall = [&] {
    if (form == Form::kVector) {
      function->RawToMassVector(rawValues, moduleMasses);
      return;
    }
    moduleMasses.clear();
    moduleMasses.reserve(rawValues.size());
    for (const double raw : rawValues) moduleMasses.push_back(function->RawToMass(raw));
  };
  const auto floorCall = [&] {
    floorMasses.clear();
    floorMasses.reserve(rawValues.size());
    for (const double raw : rawValues) floorMasses.push_back(inlineMass(raw));
  };
  if (!Prepare(state, [&] {
        function = CreateTof2Function(kBenchTof2);
        rawValues = MakeTof1Points(kBenchTof1, points).raw;
        moduleCall();
        floorCall();
        RequireAgreement(moduleMasses, floorMasses, "masses");
      })) {
    return;
  }
  const std::size_t calls = std::max<std::size_t>(1, kValuesPerBatch / points);
  RunPaired(
      state, calls, form == Form::kVector ? kVectorConversionGoal : kNoGoal,
      [&] {
        for (std::size_t c = 0; c < calls; ++c) {
          moduleCall();
          benchmark::DoNotOptimize(moduleMasses.data());
          benchmark::ClobberMemory();
        }
      },
      [&] {
        for (std::size_t c = 0; c < calls; ++c) {
          floorCall();
          benchmark::DoNotOptimize(floorMasses.data());
          benchmark::ClobberMemory();
        }
      });
}

BENCHMARK_CAPTURE(BM_MassToRawVector_vs_InlineConversion, tof1, Law::kTof1)
    ->Apply(MassErrorPointCounts);
BENCHMARK_CAPTURE(BM_MassToRawVector_vs_InlineConversion, tof2, Law::kTof2)
    ->Apply(MassErrorPointCounts);
BENCHMARK_CAPTURE(BM_Tof2Masses_vs_InlineConversion, vector, Form::kVector)
    ->Name("BM_RawToMassVector_vs_InlineConversion/tof2")
    ->Apply(MassErrorPointCounts);
BENCHMARK_CAPTURE(BM_Tof2Masses_vs_InlineConversion, scalar, Form::kScalar)
    ->Name("BM_RawToMass_vs_InlineConversion/tof2")
    ->Apply(MassErrorPointCounts);

}  // namespace
}  // namespace Tavix::Bench
