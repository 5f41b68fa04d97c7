// Tests of the TOF2 inverse, masses of flight times by Newton's method: the scalar and the vector
// conversions of the reference TOF2 function give, bit for bit, the masses and the failures of a
// frozen copy of the plain value-by-value Newton iteration kept below, on laws with and without a
// turning point, laws whose iteration bisects or doubles its upper end, and values all over and
// outside the range; and the spacing of doubles that judges the iteration's convergence.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "TimeOfFlightLawUlp.h"
#include "TransformationTestSupport.h"

namespace Tavix::Testing {
namespace {

using ::testing::HasSubstr;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kLargest = std::numeric_limits<double>::max();
constexpr double kSmallestSubnormal = std::numeric_limits<double>::denorm_min();
constexpr double kSmallestNormal = std::numeric_limits<double>::min();

std::uint64_t BitsOf(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

double FromBits(std::uint64_t bits) {
  double value = 0.0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

TEST(UlpAboveTest, IsTheDistanceToTheNextLargerDoubleForEveryNonNegativeValue) {
  std::vector<double> values{0.0,
                             -0.0,
                             kSmallestSubnormal,
                             2.0 * kSmallestSubnormal,
                             FromBits(0x000fffffffffffffULL),  // the largest subnormal
                             kSmallestNormal,
                             std::nextafter(kSmallestNormal, 0.0),
                             0.5,
                             1.0,
                             std::nextafter(1.0, 0.0),
                             std::nextafter(1.0, 2.0),
                             2.0,
                             55.0,
                             1e300,
                             std::nextafter(kLargest, 0.0),
                             kLargest};
  std::mt19937_64 generator(15);
  for (int i = 0; i < 10000; ++i) {
    // Random bits of every finite non-negative double.
    const double value = FromBits(generator() & 0x7fffffffffffffffULL);
    if (std::isfinite(value)) values.push_back(value);
  }
  for (const double value : values) {
    const double expected = std::nextafter(value, kInfinity) - value;
    EXPECT_EQ(BitsOf(CCO::Transformation::UlpAbove(value)), BitsOf(expected))
        << std::hexfloat << value << std::defaultfloat;
  }
  EXPECT_EQ(CCO::Transformation::UlpAbove(0.0), kSmallestSubnormal);
  EXPECT_EQ(CCO::Transformation::UlpAbove(1.0), 0x1p-52);
  EXPECT_EQ(CCO::Transformation::UlpAbove(kLargest), kInfinity);
  EXPECT_TRUE(std::isnan(CCO::Transformation::UlpAbove(kInfinity)));
  EXPECT_TRUE(std::isnan(CCO::Transformation::UlpAbove(kNaN)));

#if TAVIX_TWO_LANE_DOUBLES
  // Both lanes, each value once in each.
  for (std::size_t i = 0; i + 1 < values.size(); ++i) {
    alignas(16) double lanes[2];
    _mm_store_pd(lanes,
                 CCO::Transformation::TwoLane::UlpAbove(_mm_set_pd(values[i + 1], values[i])));
    EXPECT_EQ(BitsOf(lanes[0]), BitsOf(CCO::Transformation::UlpAbove(values[i]))) << values[i];
    EXPECT_EQ(BitsOf(lanes[1]), BitsOf(CCO::Transformation::UlpAbove(values[i + 1])))
        << values[i + 1];
  }
#endif
}

/// A frozen copy of the value-by-value TOF2 inverse as the reference function had it before its
/// Newton iteration ran on two lanes: the first turning point by bisection on the slope, then
/// safeguarded Newton from the TOF1 seed with std::nextafter for the spacing of doubles. It names
/// each failure by the words of its message and counts the steps off plain Newton, so that a test
/// can show which paths its values took.
class FrozenTof2Inverse {
 public:
  /// The mass, or the words naming why the flight time has none.
  struct Outcome {
    std::optional<double> mass;
    const char* failure = nullptr;
  };

  explicit FrozenTof2Inverse(const double (&c)[5]) {
    std::copy(std::begin(c), std::end(c), m_c);
    m_turningPoint = SearchFirstTurningPoint();
  }

  bool Bounded() const { return std::isfinite(m_turningPoint); }
  double TurningPoint() const { return m_turningPoint; }
  double Rise(double u) const { return u * (m_c[1] + u * (m_c[2] + u * (m_c[3] + u * m_c[4]))); }
  double Slope(double u) const {
    return m_c[1] + u * (2.0 * m_c[2] + u * (3.0 * m_c[3] + u * (4.0 * m_c[4])));
  }

  Outcome CheckedMass(double flightTime) const {
    if (!std::isfinite(flightTime)) return {std::nullopt, "is not finite"};
    const double rise = flightTime - m_c[0];
    if (rise < 0.0) return {std::nullopt, "lies before the offset"};
    if (rise == 0.0) return {0.0, nullptr};
    const Outcome root = RootOfRiseByNewton(rise);
    if (!root.mass) return root;
    const double mass = *root.mass * *root.mass;
    if (!std::isfinite(mass)) return {std::nullopt, "gives no finite mass"};
    return {mass, nullptr};
  }

  mutable long long bisections = 0;
  mutable long long doublings = 0;

 private:
  static constexpr double kConvergedUlps = 4.0;
  static constexpr double kNoiseFraction = 0x1p-40;
  static constexpr int kMaxRootIterations = 2200;
  static constexpr double kFirstUpperEnd = 1.0;
  static constexpr int kMaxDoublings = 1100;

  static double Ulp(double x) { return std::nextafter(x, kInfinity) - x; }

  double SearchFirstTurningPoint() const {
    const double c2 = m_c[1];
    const double c3 = m_c[2];
    const double c4 = m_c[3];
    const double c5 = m_c[4];
    if (c4 == 0.0 && c5 == 0.0) return c3 < 0.0 ? -c2 / (2.0 * c3) : kInfinity;
    const double a = 12.0 * c5;
    const double b = 6.0 * c4;
    const double c = 2.0 * c3;
    double zeros[2];
    int zeroCount = 0;
    if (a == 0.0) {
      zeros[zeroCount++] = -c / b;
    } else {
      const double discriminant = b * b - 4.0 * a * c;
      if (discriminant >= 0.0) {
        const double q = -0.5 * (b + std::copysign(std::sqrt(discriminant), b));
        zeros[zeroCount++] = q / a;
        if (q != 0.0) zeros[zeroCount++] = c / q;
      }
    }
    double pieceEnds[2];
    int pieceCount = 0;
    for (int i = 0; i < zeroCount; ++i) {
      if (zeros[i] > 0.0 && std::isfinite(zeros[i])) pieceEnds[pieceCount++] = zeros[i];
    }
    if (pieceCount == 2 && pieceEnds[1] < pieceEnds[0]) std::swap(pieceEnds[0], pieceEnds[1]);
    double pieceStart = 0.0;
    for (int i = 0; i < pieceCount; ++i) {
      if (Slope(pieceEnds[i]) <= 0.0) return LastRisingPoint(pieceStart, pieceEnds[i]);
      pieceStart = pieceEnds[i];
    }
    const double leading = c5 != 0.0 ? c5 : c4;
    if (leading > 0.0) return kInfinity;
    double end = std::max(2.0 * pieceStart, kFirstUpperEnd);
    for (int i = 0; i < kMaxDoublings && Slope(end) > 0.0; ++i) end *= 2.0;
    if (!std::isfinite(end) || Slope(end) > 0.0) return pieceStart;
    return LastRisingPoint(pieceStart, end);
  }

  double LastRisingPoint(double lo, double hi) const {
    for (int i = 0; i < kMaxRootIterations; ++i) {
      const double middle = lo + 0.5 * (hi - lo);
      if (middle <= lo || middle >= hi) break;
      (Slope(middle) > 0.0 ? lo : hi) = middle;
    }
    return lo;
  }

  /// The root u (in `mass`), or the failure.
  Outcome RootOfRiseByNewton(double rise) const {
    double lo = 0.0;
    double hi = m_turningPoint;
    if (std::isfinite(hi)) {
      if (rise > Rise(hi)) return {std::nullopt, "lies beyond the law's turning point"};
    }
    const double seedDiscriminant = m_c[1] * m_c[1] + 4.0 * m_c[2] * rise;
    const double seed = seedDiscriminant >= 0.0
                            ? 2.0 * rise / (m_c[1] + std::sqrt(seedDiscriminant))
                            : rise / m_c[1];
    if (!std::isfinite(hi)) {
      hi = std::max(seed, kFirstUpperEnd);
      for (int i = 0; i < kMaxDoublings && Rise(hi) < rise; ++i) {
        hi *= 2.0;
        ++doublings;
      }
      if (!(Rise(hi) >= rise)) return {std::nullopt, "lies beyond the law's range"};
    }
    double u = std::clamp(seed, lo, hi);
    double previousStep = kInfinity;
    for (int i = 0; i < kMaxRootIterations; ++i) {
      const double f = Rise(u) - rise;
      if (f == 0.0) return {u, nullptr};
      (f < 0.0 ? lo : hi) = u;
      const double slope = Slope(u);
      if (slope > 0.0) {
        const double step = f / slope;
        const double size = std::fabs(step);
        if (size <= kConvergedUlps * Ulp(u) ||
            (size >= previousStep && size <= kNoiseFraction * u)) {
          return {u - step, nullptr};
        }
        const double next = u - step;
        if (next > lo && next < hi) {
          previousStep = size;
          u = next;
          continue;
        }
      }
      ++bisections;
      if (hi - lo <= kConvergedUlps * Ulp(lo)) return {lo + 0.5 * (hi - lo), nullptr};
      u = lo + 0.5 * (hi - lo);
      previousStep = kInfinity;
    }
    return {std::nullopt, "Newton's method did not converge"};
  }

  double m_c[5];
  double m_turningPoint;
};

/// A TOF2 law and which steps off plain Newton its values are to take.
struct Tof2Law {
  const char* name;
  double c[5];   // c1 to c5
  bool bisects;  // some of the values tried take bisection steps (huge rises, or the turning point)
  bool doubles;  // an unbounded law whose upper end is doubled for some of them
};

const Tof2Law kTof2Laws[] = {
    // The host's example law: small higher terms of both signs, a turning point far out.
    {"c4 > 0, c5 < 0", {100.0, 1500.0, 0.02, 1e-4, -2e-7}, true, false},
    {"c4 < 0, c5 < 0", {50.0, 2500.0, -0.01, -1e-5, -1e-9}, false, false},
    // Leading term positive and a slope that stays positive: no turning point.
    {"c4 > 0, c5 > 0, unbounded", {50.0, 2500.0, 0.01, 1e-5, 1e-9}, true, false},
    {"c4 < 0, c5 > 0, unbounded", {50.0, 2200.0, -0.005, -2e-5, 3e-9}, true, true},
    // c4 = c5 = 0 with a falling c3: the turning point in closed form, u* = c2 / (2·0.02) = 70000.
    {"TOF1 terms only, falling c3", {50.0, 2800.0, -0.02, 0.0, 0.0}, true, false},
    // A steep c5 alone turns at u* ≈ 85.5: Newton from below overshoots the turning point for
    // flight times near it and bisects.
    {"steep c5 < 0, turning near 7310 Da", {50.0, 2500.0, 0.0, 0.0, -1e-3}, true, false},
    // A large c3 seeds far below the root where the falling c4 takes over: the first upper end is
    // below the root and is doubled.
    {"strong c3, c4 < 0, c5 > 0, unbounded", {0.0, 1.0, 1.0, -0.1, 0.01}, true, true},
};

/// Flight times at and around every test of the inverse: the offset with its neighbours, values
/// before it, tiny and huge rises, the turning point's flight time, infinities and NaN, and the
/// flight times of masses spread over the working range and beyond.
std::vector<double> FlightTimesToTry(const Tof2Law& law, const FrozenTof2Inverse& frozen) {
  const double c1 = law.c[0];
  std::vector<double> values{kNaN,     kInfinity,   -kInfinity, kLargest, -kLargest,
                             1e300,    -1e300,      0.0,        -0.0,     kSmallestSubnormal,
                             c1 - 1.0, c1 + 1e-300, c1 + 1e-9,  c1 + 1e-3};
  std::vector<double> centres{c1, c1 + 1.0, 1e10, 1e150};
  if (frozen.Bounded()) {
    const double turning = c1 + frozen.Rise(frozen.TurningPoint());
    for (const double fraction : {0.5, 0.9, 0.99, 0.999, 0.999999}) {
      centres.push_back(c1 + fraction * (turning - c1));
    }
    centres.push_back(turning);
  }
  for (const double centre : centres) {
    values.push_back(std::nextafter(centre, -kInfinity));
    values.push_back(centre);
    values.push_back(std::nextafter(centre, kInfinity));
  }
  std::mt19937_64 generator(2026);
  std::uniform_real_distribution<double> masses(0.0, 30000.0);
  const double massLimit = frozen.Bounded() ? frozen.TurningPoint() * frozen.TurningPoint() : 1e5;
  std::uniform_real_distribution<double> massesBelowTurning(0.0, std::min(massLimit, 1e5));
  for (int i = 0; i < 1500; ++i) {
    const double mass = i % 2 == 0 ? masses(generator) : massesBelowTurning(generator);
    values.push_back(c1 + frozen.Rise(std::sqrt(mass)));
  }
  return values;
}

class TimeOfFlightLawTest : public TransformationTest {
 protected:
  static QMF::CQMFPtr<CCO::ICalibrationTransformator> CreateFunction(const Tof2Law& law) {
    return CreateTOF2Function(law.c[0], law.c[1], law.c[2], law.c[3], law.c[4]);
  }

  /// Compares the function's RawToMass and RawToMassVector with the frozen inverse on `values`
  /// and counts the values whose mass differs in any bit or whose failure differs; the vector form
  /// converts all mapped values twice, each value once in each lane of a pair (the odd last one
  /// in the tail).
  static long long DifferencesFromFrozen(CCO::ICalibrationTransformator& function,
                                         const FrozenTof2Inverse& frozen,
                                         const std::vector<double>& values,
                                         const std::string& context,
                                         long long* mappedCount = nullptr) {
    long long differences = 0;
    const auto report = [&](const std::string& what) {
      if (++differences <= 5) ADD_FAILURE() << context << ": " << what;
    };
    std::vector<double> mapped;
    std::vector<double> expected;
    for (const double value : values) {
      const FrozenTof2Inverse::Outcome outcome = frozen.CheckedMass(value);
      double scalar = 0.0;
      const auto failure = CatchFrameworkException([&] { scalar = function.RawToMass(value); });
      if (outcome.mass) {
        if (failure) {
          report("scalar fails on " + std::to_string(value) + ": " + failure->GetArgument());
        } else if (BitsOf(scalar) != BitsOf(*outcome.mass)) {
          report("scalar differs on " + std::to_string(value));
        } else {
          mapped.push_back(value);
          expected.push_back(*outcome.mass);
        }
      } else if (!failure || failure->GetArgument().find(outcome.failure) == std::string::npos) {
        report("scalar does not fail with \"" + std::string(outcome.failure) + "\" on " +
               std::to_string(value));
      }
    }
    if (mappedCount) *mappedCount += static_cast<long long>(mapped.size());
    for (std::size_t shift = 0; shift < 2 && shift < mapped.size(); ++shift) {
      const std::vector<double> in(mapped.begin() + static_cast<std::ptrdiff_t>(shift),
                                   mapped.end());
      std::vector<double> out{-1.0};
      function.RawToMassVector(in, out);
      if (out.size() != in.size()) {
        report("vector gives " + std::to_string(out.size()) + " masses");
        continue;
      }
      for (std::size_t i = 0; i < in.size(); ++i) {
        if (BitsOf(out[i]) != BitsOf(expected[i + shift])) {
          report("vector differs on " + std::to_string(in[i]));
        }
      }
    }
    return differences;
  }
};

TEST_F(TimeOfFlightLawTest, ScalarAndVectorMassesAreThoseOfThePlainNewtonIteration) {
  for (const Tof2Law& law : kTof2Laws) {
    const FrozenTof2Inverse frozen(law.c);
    const auto function = CreateFunction(law);
    ASSERT_TRUE(function) << law.name;
    const std::vector<double> values = FlightTimesToTry(law, frozen);
    EXPECT_EQ(DifferencesFromFrozen(*function, frozen, values, law.name), 0);
    // The values took the paths off plain Newton that the law is there for.
    EXPECT_TRUE(!law.bisects || frozen.bisections > 0) << law.name;
    EXPECT_TRUE(!law.doubles || frozen.doublings > 0) << law.name;
  }
}

TEST_F(TimeOfFlightLawTest, AValueOffPlainNewtonFailsOrConvertsInEitherLaneAsTheScalarFormDoes) {
  for (const Tof2Law& law : kTof2Laws) {
    const FrozenTof2Inverse frozen(law.c);
    const auto function = CreateFunction(law);
    const double good = law.c[0] + frozen.Rise(std::sqrt(500.0));
    ASSERT_TRUE(frozen.CheckedMass(good).mass) << law.name;
    for (const double value : FlightTimesToTry(law, frozen)) {
      const FrozenTof2Inverse::Outcome outcome = frozen.CheckedMass(value);
      const long long bisectionsBefore = frozen.bisections;
      const long long doublingsBefore = frozen.doublings;
      frozen.CheckedMass(value);
      const bool offPlainNewton = !outcome.mass || frozen.bisections > bisectionsBefore ||
                                  frozen.doublings > doublingsBefore;
      if (!offPlainNewton) continue;
      const auto scalar = CatchFrameworkException([&] { function->RawToMass(value); });
      // Either lane of a last pair whose other value converts, both lanes, the odd tail, and each
      // lane of the two pairs converted together.
      const std::vector<double> placements[] = {{value, good},
                                                {good, value},
                                                {value, value},
                                                {good, good, value},
                                                {value, good, good, good},
                                                {good, value, good, good},
                                                {good, good, value, good},
                                                {good, good, good, value, good}};
      for (const std::vector<double>& in : placements) {
        std::vector<double> out{-1.0};
        const auto vector = CatchFrameworkException([&] { function->RawToMassVector(in, out); });
        if (outcome.mass) {
          ASSERT_FALSE(vector) << law.name << ", " << value << ": " << vector->GetArgument();
          ASSERT_EQ(out.size(), in.size()) << law.name;
          for (std::size_t i = 0; i < in.size(); ++i) {
            const double expected = in[i] == value ? *outcome.mass : *frozen.CheckedMass(good).mass;
            EXPECT_EQ(BitsOf(out[i]), BitsOf(expected)) << law.name << ", " << in[i];
          }
          continue;
        }
        ASSERT_TRUE(scalar) << law.name << ", " << value;
        ASSERT_TRUE(vector) << law.name << ", " << value << " gave a result";
        EXPECT_THAT(vector->GetArgument(), HasSubstr(outcome.failure)) << law.name << ", " << value;
        EXPECT_EQ(vector->GetArgument(), scalar->GetArgument()) << law.name << ", " << value;
        EXPECT_EQ(vector->GetId(), scalar->GetId()) << law.name << ", " << value;
        EXPECT_EQ(vector->GetFunction(), scalar->GetFunction()) << law.name << ", " << value;
        EXPECT_EQ(out, std::vector<double>{-1.0}) << law.name << ", " << value;
      }
    }
  }
}

// The recorded check, run with --gtest_also_run_disabled_tests: 1e6 flight times per law, drawn
// over the working range, near the offset, below the turning point and over the whole exponent
// range.
TEST_F(TimeOfFlightLawTest,
       DISABLED_ScalarAndVectorMassesAreThoseOfThePlainNewtonOnAMillionValues) {
  constexpr int kValuesPerLaw = 1000000;
  std::mt19937_64 generator(15);
  std::uniform_real_distribution<double> workingMass(0.0, 30000.0);
  std::uniform_real_distribution<double> nearOffset(-1.0, 1.0);
  std::uniform_real_distribution<double> fraction(0.0, 1.0);
  std::uniform_real_distribution<double> exponent(-320.0, 308.0);
  long long compared = 0;
  long long differing = 0;
  for (const Tof2Law& law : kTof2Laws) {
    const FrozenTof2Inverse frozen(law.c);
    const auto function = CreateFunction(law);
    std::vector<double> values;
    for (int i = 0; i < kValuesPerLaw; ++i) {
      switch (i % 5) {
        case 0:
        case 1:
          values.push_back(law.c[0] + frozen.Rise(std::sqrt(workingMass(generator))));
          break;
        case 2:
          values.push_back(law.c[0] + nearOffset(generator));
          break;
        case 3: {
          // Up to the turning point, where the law has one; else the masses up to 1e6 Da.
          const double uMax = frozen.Bounded() ? frozen.TurningPoint() : 1000.0;
          values.push_back(law.c[0] + frozen.Rise(uMax * std::sqrt(fraction(generator))));
          break;
        }
        default:
          values.push_back((i % 10 == 4 ? -1.0 : 1.0) * std::pow(10.0, exponent(generator)));
      }
    }
    compared += static_cast<long long>(values.size());
    long long mapped = 0;
    const long long lawDifferences =
        DifferencesFromFrozen(*function, frozen, values, law.name, &mapped);
    std::cout << law.name << ": " << values.size() << " flight times, " << mapped
              << " with a mass, " << frozen.bisections << " bisection steps, " << frozen.doublings
              << " doublings, " << lawDifferences << " differ\n";
    differing += lawDifferences;
  }
  std::cout << "compared " << compared << " flight times (each mapped one three times), "
            << differing << " differ\n";
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace Tavix::Testing
