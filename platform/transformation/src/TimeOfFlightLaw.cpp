// TimeOfFlightLaw: the flight-time law of the TOF1 and TOF2 calibration functions and its inverse.
#include "TimeOfFlightLaw.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "Failure.h"
#include "TimeOfFlightLawUlp.h"
#include "TwoLaneDoubles.h"
#include "VectorConversion.h"

namespace Tavix::CCO::Transformation {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Newton's method stops when its step is at most this many units in the last place of u: the
// rounding error of evaluating the law near its root fixes u only to about two ulp (the law is
// dominated by its c2·u term), so smaller steps are noise.
constexpr double kConvergedUlps = 4.0;
// Newton's method converges quadratically: a step of relative size 2^-40 (about 1e-12) is
// followed by one near 2^-80 unless rounding noise has taken over. A step that no longer shrinks
// at or below this size therefore means the iteration has reached the rounding floor.
constexpr double kNoiseFraction = 0x1p-40;
// Safeguarded Newton from the TOF1 seed needs a handful of steps on realistic laws; bisection
// fallbacks halve the bracket, and 2200 halvings take any bracket of doubles down to adjacent
// values (a double has 2^11 exponents of 2^52 values each).
constexpr int kMaxRootIterations = 2200;
// Doubling an upper bound starts at u = 1 (m = 1 Da, the bottom of the usual mass range) and
// exceeds every finite double after 1024 steps.
constexpr double kFirstUpperEnd = 1.0;
constexpr int kMaxDoublings = 1100;

/// Every failure of a law is an invalid argument of one of its conversions.
[[noreturn]] void ThrowLawFailure(int line, const char* function, const std::string& what) {
  ThrowFailure(__FILE__, line,
               std::string("Tavix::CCO::Transformation::TimeOfFlightLaw::") + function,
               kInvalidArgumentId, what);
}

}  // namespace

TimeOfFlightLaw TimeOfFlightLaw::Tof1(double c1, double c2, double c3) {
  return TimeOfFlightLaw(c1, c2, c3, 0.0, 0.0, true);
}

TimeOfFlightLaw TimeOfFlightLaw::Tof2(double c1, double c2, double c3, double c4, double c5) {
  return TimeOfFlightLaw(c1, c2, c3, c4, c5, false);
}

TimeOfFlightLaw::TimeOfFlightLaw(double c1, double c2, double c3, double c4, double c5,
                                 bool closedForm)
    : m_c{c1, c2, c3, c4, c5}, m_closedForm(closedForm), m_usable(false), m_turningPoint(0.0) {
  m_usable =
      std::all_of(std::begin(m_c), std::end(m_c), [](double c) { return std::isfinite(c); }) &&
      c2 > 0.0;
  if (m_usable) m_turningPoint = FirstTurningPoint();
}

double TimeOfFlightLaw::Rise(double u) const {
  return u * (m_c[1] + u * (m_c[2] + u * (m_c[3] + u * m_c[4])));
}

double TimeOfFlightLaw::Slope(double u) const {
  return m_c[1] + u * (2.0 * m_c[2] + u * (3.0 * m_c[3] + u * (4.0 * m_c[4])));
}

// First turning point u* > 0 of the law, where the slope g(u) = c2 + 2c3·u + 3c4·u² + 4c5·u³
// first reaches zero; g(0) = c2 > 0.
//
// - c4 = c5 = 0 (TOF1, or TOF2 reduced to it): g is linear, u* = −c2 / (2c3) for c3 < 0, else ∞.
// - Otherwise g is monotonic between the positive zeros of g' = 2c3 + 6c4·u + 12c5·u² (closed
//   form, at most two). On each piece in turn g has a zero only if it is not positive at the
//   piece's end; that zero is found by bisection to adjacent doubles. Past the last zero of g', g
//   falls to zero only if its leading coefficient is negative; an upper end is then found by
//   doubling.
//
// The search takes hundreds of bisection steps while a conversion takes a few operations, and a
// calibration function makes a new law for every conversion call (a scalar RawToMass per point
// included). The turning point is a function of the five constants alone, so the last one found
// is kept per thread together with the constants' bits, and a law made from the same bits takes
// it: the same value the search gives, without locks.
double TimeOfFlightLaw::FirstTurningPoint() const {
  struct Remembered {
    double constants[5];
    double turningPoint;
    bool valid;
  };
  thread_local Remembered last{{0.0, 0.0, 0.0, 0.0, 0.0}, 0.0, false};
  if (last.valid && std::memcmp(last.constants, m_c, sizeof m_c) == 0) return last.turningPoint;
  const double turningPoint = SearchFirstTurningPoint();
  std::memcpy(last.constants, m_c, sizeof m_c);
  last.turningPoint = turningPoint;
  last.valid = true;
  return turningPoint;
}

double TimeOfFlightLaw::SearchFirstTurningPoint() const {
  const double c2 = m_c[1];
  const double c3 = m_c[2];
  const double c4 = m_c[3];
  const double c5 = m_c[4];
  if (c4 == 0.0 && c5 == 0.0) return c3 < 0.0 ? -c2 / (2.0 * c3) : kInfinity;

  // Zeros of a·u² + b·u + c, with the form that avoids cancellation.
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
  // A slope that never fell within the doubles: keep the range that is known to rise.
  if (!std::isfinite(end) || Slope(end) > 0.0) return pieceStart;
  return LastRisingPoint(pieceStart, end);
}

double TimeOfFlightLaw::LastRisingPoint(double lo, double hi) const {
  for (int i = 0; i < kMaxRootIterations; ++i) {
    const double middle = lo + 0.5 * (hi - lo);
    if (middle <= lo || middle >= hi) break;
    (Slope(middle) > 0.0 ? lo : hi) = middle;
  }
  return lo;
}

void TimeOfFlightLaw::RequireUsable(const char* function) const {
  if (!m_usable) ThrowNotRising(function);
}

double TimeOfFlightLaw::UsableFlightTime(double mass) const {
  if (!(mass >= 0.0) || !std::isfinite(mass)) {
    ThrowUnmappable(__LINE__, Unmappable::kMassNegativeOrNotFinite, mass);
  }
  const double u = std::sqrt(mass);
  if (u > m_turningPoint) ThrowUnmappable(__LINE__, Unmappable::kMassBeyondTurningPoint, mass);
  const double flightTime = m_c[0] + Rise(u);
  if (!std::isfinite(flightTime)) {
    ThrowUnmappable(__LINE__, Unmappable::kMassWithoutFiniteFlightTime, mass);
  }
  return flightTime;
}

// TOF1: c3·u² + c2·u − d = 0. The root on the rising branch is (−c2 + √(c2² + 4c3·d)) / (2c3);
// written as 2d / (c2 + √(c2² + 4c3·d)) it adds two positive numbers instead of cancelling, and
// holds for c3 = 0 too. A negative discriminant means d lies beyond the turning point, where
// t(u*) − c1 = c2² / (−4c3).
double TimeOfFlightLaw::ClosedFormDiscriminant(double rise) const {
  return m_c[1] * m_c[1] + 4.0 * m_c[2] * rise;
}

double TimeOfFlightLaw::RootOfRiseInClosedForm(double rise, double discriminant) const {
  return 2.0 * rise / (m_c[1] + std::sqrt(discriminant));
}

// Mass of a flight time t: with d = t − c1 ≥ 0, the root u ≥ 0 of c2·u + c3·u² + c4·u³ + c5·u⁴ = d
// on the monotonic range, and m = u². d < 0 lies before the offset; d = 0 is m = 0 exactly.
//
// The common TOF1 case, d > 0 within the turning point and a finite mass, takes one test; a flight
// time that is NaN or infinite fails it too (its mass is NaN). Everything else, and TOF2, goes
// through CheckedMass, which computes the same value the same way or names the failure.
double TimeOfFlightLaw::UsableMass(double flightTime) const {
  if (m_closedForm) {
    const double rise = flightTime - m_c[0];
    const double discriminant = ClosedFormDiscriminant(rise);
    if (rise > 0.0 && discriminant >= 0.0) {
      const double u = RootOfRiseInClosedForm(rise, discriminant);
      const double mass = u * u;
      if (std::isfinite(mass)) return mass;
    }
  }
  return CheckedMass(flightTime);
}

double TimeOfFlightLaw::CheckedMass(double flightTime) const {
  if (!std::isfinite(flightTime)) {
    ThrowUnmappable(__LINE__, Unmappable::kFlightTimeNotFinite, flightTime);
  }
  const double rise = flightTime - m_c[0];
  if (rise < 0.0) ThrowUnmappable(__LINE__, Unmappable::kFlightTimeBeforeOffset, flightTime);
  if (rise == 0.0) return 0.0;
  double u = 0.0;
  if (m_closedForm) {
    const double discriminant = ClosedFormDiscriminant(rise);
    if (discriminant < 0.0) {
      ThrowUnmappable(__LINE__, Unmappable::kFlightTimeBeyondTurningPoint, m_c[0] + rise);
    }
    u = RootOfRiseInClosedForm(rise, discriminant);
  } else {
    u = RootOfRiseByNewton(rise, flightTime);
  }
  const double mass = u * u;
  if (!std::isfinite(mass)) {
    ThrowUnmappable(__LINE__, Unmappable::kFlightTimeWithoutFiniteMass, flightTime);
  }
  return mass;
}

double TimeOfFlightLaw::FlightTime(double mass) const {
  RequireUsable("FlightTime");
  return UsableFlightTime(mass);
}

double TimeOfFlightLaw::Mass(double flightTime) const {
  RequireUsable("Mass");
  return UsableMass(flightTime);
}

// The vector forms test the law once, before the first value (an empty vector converts on any
// law), and run the per-value work inline in the loop: two values at a time where the processor
// has two-lane double arithmetic, each lane with the operations of the scalar form in their order
// (the same correctly rounded additions, multiplications, divisions and square roots, so the same
// bits). A pair in which either value is off the common path is converted value by value by the
// scalar form, which gives the same value or the failure with its message; the result is built
// apart and swapped in, so a failure leaves `out` as it was. TOF2 masses take Newton's method in
// both lanes at once (AppendMassesByNewton).
void TimeOfFlightLaw::FlightTimeVector(const std::vector<double>& masses,
                                       std::vector<double>& out) const {
  if (!masses.empty()) RequireUsable("FlightTime");
  const auto convertOne = [this](double mass) { return UsableFlightTime(mass); };
  std::vector<double> result;
  result.reserve(masses.size());
#if TAVIX_TWO_LANE_DOUBLES
  const __m128d c1 = _mm_set1_pd(m_c[0]);
  const __m128d c2 = _mm_set1_pd(m_c[1]);
  const __m128d c3 = _mm_set1_pd(m_c[2]);
  const __m128d c4 = _mm_set1_pd(m_c[3]);
  const __m128d c5 = _mm_set1_pd(m_c[4]);
  const __m128d turningPoint = _mm_set1_pd(m_turningPoint);
  const __m128d infinity = _mm_set1_pd(kInfinity);
  // The tests of UsableFlightTime, passed: 0 ≤ mass < ∞ (false for NaN), u ≤ u*, a finite
  // flight time.
  const auto mappedLanes = [=](__m128d mass, __m128d u, __m128d flightTime) {
    return _mm_and_pd(
        _mm_and_pd(_mm_cmpge_pd(mass, _mm_setzero_pd()), _mm_cmplt_pd(mass, infinity)),
        _mm_and_pd(_mm_cmple_pd(u, turningPoint), TwoLane::IsFinite(flightTime)));
  };
  // The constants by value, so that the loops hold them in registers.
  if (m_closedForm) {
    // TOF1, where c4 = c5 = +0: for a finite u ≥ 0 (or −0), u·(c4 + u·c5) is a zero, c3 plus it
    // is c3 (or a zero of the other sign where c3 is a zero, whose product with u leaves c2 as it
    // is), so Rise(u) is u·(c2 + u·c3) to the bit, with two multiplications and two additions
    // fewer.
    const auto convertPair = [=](__m128d mass, __m128d& mapped) {
      const __m128d u = _mm_sqrt_pd(mass);
      const __m128d flightTime = _mm_add_pd(c1, _mm_mul_pd(u, _mm_add_pd(c2, _mm_mul_pd(u, c3))));
      mapped = mappedLanes(mass, u, flightTime);
      return flightTime;
    };
    TwoLane::AppendConverted(masses, result, convertPair, convertOne);
  } else {
    const auto convertPair = [=](__m128d mass, __m128d& mapped) {
      const __m128d u = _mm_sqrt_pd(mass);
      // Rise(u): u·(c2 + u·(c3 + u·(c4 + u·c5))).
      const __m128d rise = _mm_mul_pd(
          u,
          _mm_add_pd(
              c2, _mm_mul_pd(u, _mm_add_pd(c3, _mm_mul_pd(u, _mm_add_pd(c4, _mm_mul_pd(u, c5)))))));
      const __m128d flightTime = _mm_add_pd(c1, rise);
      mapped = mappedLanes(mass, u, flightTime);
      return flightTime;
    };
    TwoLane::AppendConverted(masses, result, convertPair, convertOne);
  }
#else
  for (const double mass : masses) result.push_back(convertOne(mass));
#endif
  out.swap(result);
}

void TimeOfFlightLaw::MassVector(const std::vector<double>& flightTimes,
                                 std::vector<double>& out) const {
  if (!flightTimes.empty()) RequireUsable("Mass");
  if (!m_closedForm) {
#if TAVIX_TWO_LANE_DOUBLES
    std::vector<double> result;
    result.reserve(flightTimes.size());
    AppendMassesByNewton(flightTimes, result);
    out.swap(result);
#else
    ConvertEach(flightTimes, out, [this](double flightTime) { return CheckedMass(flightTime); });
#endif
    return;
  }
  const auto convertOne = [this](double flightTime) { return UsableMass(flightTime); };
  std::vector<double> result;
  result.reserve(flightTimes.size());
#if TAVIX_TWO_LANE_DOUBLES
  const __m128d c1 = _mm_set1_pd(m_c[0]);
  const __m128d c2 = _mm_set1_pd(m_c[1]);
  // The two products of ClosedFormDiscriminant that do not depend on the value, rounded alike.
  const __m128d c2Squared = _mm_set1_pd(m_c[1] * m_c[1]);
  const __m128d fourC3 = _mm_set1_pd(4.0 * m_c[2]);
  const __m128d two = _mm_set1_pd(2.0);
  const auto convertPair = [=](__m128d flightTime, __m128d& mapped) {
    const __m128d rise = _mm_sub_pd(flightTime, c1);
    const __m128d discriminant = _mm_add_pd(c2Squared, _mm_mul_pd(fourC3, rise));
    // RootOfRiseInClosedForm: 2d / (c2 + √disc); a negative discriminant gives NaN here and
    // fails the test below.
    const __m128d u = _mm_div_pd(_mm_mul_pd(two, rise), _mm_add_pd(c2, _mm_sqrt_pd(discriminant)));
    const __m128d mass = _mm_mul_pd(u, u);
    // UsableMass's common path: d > 0 within the turning point and a finite mass.
    mapped = _mm_and_pd(_mm_and_pd(_mm_cmpgt_pd(rise, _mm_setzero_pd()),
                                   _mm_cmpge_pd(discriminant, _mm_setzero_pd())),
                        TwoLane::IsFinite(mass));
    return mass;
  };
  TwoLane::AppendConverted(flightTimes, result, convertPair, convertOne);
#else
  for (const double flightTime : flightTimes) result.push_back(convertOne(flightTime));
#endif
  out.swap(result);
}

// TOF2: the root of f(u) = Rise(u) − d by Newton's method, safeguarded by a bracket [lo, hi]
// with f(lo) < 0 < f(hi): lo = 0, hi = u* when the law turns (d beyond Rise(u*) throws),
// otherwise found by doubling. The seed is the TOF1 root of c2·u + c3·u² = d (or d / c2 where
// that has none). A Newton step that would leave the bracket, or a slope that is not positive,
// is replaced by bisection. The iteration ends when the step is within kConvergedUlps of u, or
// stops shrinking below kNoiseFraction·u.
double TimeOfFlightLaw::RootOfRiseByNewton(double rise, double flightTime) const {
  double lo = 0.0;
  double hi = m_turningPoint;
  if (std::isfinite(hi)) {
    if (rise > Rise(hi)) {
      ThrowUnmappable(__LINE__, Unmappable::kFlightTimeBeyondTurningPoint, flightTime);
    }
  }
  const double seedDiscriminant = ClosedFormDiscriminant(rise);
  const double seed =
      seedDiscriminant >= 0.0 ? RootOfRiseInClosedForm(rise, seedDiscriminant) : rise / m_c[1];
  if (!std::isfinite(hi)) {
    hi = std::max(seed, kFirstUpperEnd);
    for (int i = 0; i < kMaxDoublings && Rise(hi) < rise; ++i) hi *= 2.0;
    if (!(Rise(hi) >= rise)) {
      ThrowUnmappable(__LINE__, Unmappable::kFlightTimeBeyondRange, flightTime);
    }
  }
  double u = std::clamp(seed, lo, hi);
  double previousStep = kInfinity;
  for (int i = 0; i < kMaxRootIterations; ++i) {
    const double f = Rise(u) - rise;
    if (f == 0.0) return u;
    (f < 0.0 ? lo : hi) = u;
    const double slope = Slope(u);
    if (slope > 0.0) {
      const double step = f / slope;
      const double size = std::fabs(step);
      if (size <= kConvergedUlps * UlpAbove(u) ||
          (size >= previousStep && size <= kNoiseFraction * u)) {
        return u - step;
      }
      const double next = u - step;
      if (next > lo && next < hi) {
        previousStep = size;
        u = next;
        continue;
      }
    }
    // Newton would leave the bracket: bisect, and let Newton start afresh from there.
    if (hi - lo <= kConvergedUlps * UlpAbove(lo)) return lo + 0.5 * (hi - lo);
    u = lo + 0.5 * (hi - lo);
    previousStep = kInfinity;
  }
  ThrowUnmappable(__LINE__, Unmappable::kNewtonNotConverged, flightTime);
}

#if TAVIX_TWO_LANE_DOUBLES
// RootOfRiseByNewton and CheckedMass two values at a time. Each lane takes the scalar form's steps
// with its operations in their order, and stops where the scalar form returns; a lane that is
// done keeps its result while the other goes on. A lane leaves the common path, and its value goes
// to CheckedMass, where the scalar form would do anything but plain Newton steps inside the
// bracket: a flight time that is not finite, at or before the offset, or beyond the turning point;
// an unbounded law whose first upper end max(seed, 1) is below the root (the doubling search); a
// slope that is not positive or a step out of the bracket (bisection); a mass that is not finite;
// or more steps than kMaxPairedNewtonSteps.
void TimeOfFlightLaw::AppendMassesByNewton(const std::vector<double>& flightTimes,
                                           std::vector<double>& result) const {
  // Plain Newton from the TOF1 seed takes a handful of steps on realistic laws.
  constexpr int kMaxPairedNewtonSteps = 64;
  const bool bounded = std::isfinite(m_turningPoint);
  const __m128d c1 = _mm_set1_pd(m_c[0]);
  const __m128d c2 = _mm_set1_pd(m_c[1]);
  const __m128d c3 = _mm_set1_pd(m_c[2]);
  const __m128d c4 = _mm_set1_pd(m_c[3]);
  const __m128d c5 = _mm_set1_pd(m_c[4]);
  // The products of Slope and ClosedFormDiscriminant that do not depend on the value, and the
  // rise at the turning point, rounded alike.
  const __m128d twoC3 = _mm_set1_pd(2.0 * m_c[2]);
  const __m128d threeC4 = _mm_set1_pd(3.0 * m_c[3]);
  const __m128d fourC5 = _mm_set1_pd(4.0 * m_c[4]);
  const __m128d c2Squared = _mm_set1_pd(m_c[1] * m_c[1]);
  const __m128d fourC3 = _mm_set1_pd(4.0 * m_c[2]);
  const __m128d turningPoint = _mm_set1_pd(m_turningPoint);
  const __m128d riseAtTurningPoint = _mm_set1_pd(bounded ? Rise(m_turningPoint) : kInfinity);
  const __m128d zero = _mm_setzero_pd();
  const __m128d two = _mm_set1_pd(2.0);
  const __m128d firstUpperEnd = _mm_set1_pd(kFirstUpperEnd);
  const __m128d convergedUlps = _mm_set1_pd(kConvergedUlps);
  const __m128d noiseFraction = _mm_set1_pd(kNoiseFraction);
  const __m128d infinity = _mm_set1_pd(kInfinity);
  const __m128d signBit = _mm_set1_pd(-0.0);
  // Rise(u) and Slope(u) in Horner's form, as the scalar members evaluate them.
  const auto rise = [=](__m128d u) {
    return _mm_mul_pd(
        u,
        _mm_add_pd(
            c2, _mm_mul_pd(u, _mm_add_pd(c3, _mm_mul_pd(u, _mm_add_pd(c4, _mm_mul_pd(u, c5)))))));
  };
  const auto slope = [=](__m128d u) {
    return _mm_add_pd(
        c2, _mm_mul_pd(
                u, _mm_add_pd(twoC3, _mm_mul_pd(u, _mm_add_pd(threeC4, _mm_mul_pd(u, fourC5))))));
  };
  // The state of one pair's iteration.
  struct Pair {
    __m128d d;   // the rise t − c1
    __m128d u;   // the current iterate
    __m128d lo;  // the bracket
    __m128d hi;
    __m128d previousStep;  // the size of the last step taken
    __m128d root;          // u where found
    __m128d found;         // lanes that reached their root on plain Newton steps
    __m128d active;        // lanes still stepping
  };
  const auto start = [=](__m128d flightTime) {
    Pair p;
    p.d = _mm_sub_pd(flightTime, c1);
    // CheckedMass's tests, passed: a finite flight time after the offset; RootOfRiseByNewton's:
    // not beyond the rise at the turning point.
    __m128d onPath = _mm_and_pd(_mm_and_pd(TwoLane::IsFinite(flightTime), _mm_cmpgt_pd(p.d, zero)),
                                _mm_cmpngt_pd(p.d, riseAtTurningPoint));
    // The seed: the TOF1 root where its discriminant is not negative, else d / c2.
    const __m128d discriminant = _mm_add_pd(c2Squared, _mm_mul_pd(fourC3, p.d));
    const __m128d seed =
        TwoLane::Select(_mm_cmpge_pd(discriminant, zero),
                        _mm_div_pd(_mm_mul_pd(two, p.d), _mm_add_pd(c2, _mm_sqrt_pd(discriminant))),
                        _mm_div_pd(p.d, c2));
    p.lo = zero;
    p.hi = turningPoint;
    if (!bounded) {
      // std::max(seed, 1), and no doubling needed.
      p.hi = _mm_max_pd(firstUpperEnd, seed);
      onPath = _mm_and_pd(onPath, _mm_cmpge_pd(rise(p.hi), p.d));
    }
    // std::clamp(seed, lo, hi).
    p.u = TwoLane::Select(_mm_cmplt_pd(seed, p.lo), p.lo,
                          TwoLane::Select(_mm_cmplt_pd(p.hi, seed), p.hi, seed));
    p.previousStep = infinity;
    p.root = zero;
    p.found = zero;
    p.active = onPath;
    return p;
  };
  // One step of RootOfRiseByNewton's loop in the active lanes; the others keep their state.
  const auto step = [=](Pair& p) {
    const __m128d f = _mm_sub_pd(rise(p.u), p.d);
    const __m128d fIsZero = _mm_cmpeq_pd(f, zero);
    const __m128d fIsNegative = _mm_cmplt_pd(f, zero);
    p.lo = TwoLane::Select(fIsNegative, p.u, p.lo);
    p.hi = TwoLane::Select(fIsNegative, p.hi, p.u);
    const __m128d g = slope(p.u);
    const __m128d newtonStep = _mm_div_pd(f, g);
    const __m128d size = _mm_andnot_pd(signBit, newtonStep);
    const __m128d next = _mm_sub_pd(p.u, newtonStep);
    const __m128d converged =
        _mm_or_pd(_mm_cmple_pd(size, _mm_mul_pd(convergedUlps, TwoLane::UlpAbove(p.u))),
                  _mm_and_pd(_mm_cmpge_pd(size, p.previousStep),
                             _mm_cmple_pd(size, _mm_mul_pd(noiseFraction, p.u))));
    const __m128d stepping = _mm_andnot_pd(fIsZero, _mm_and_pd(p.active, _mm_cmpgt_pd(g, zero)));
    const __m128d atRoot = _mm_and_pd(p.active, fIsZero);
    const __m128d convergedNow = _mm_and_pd(stepping, converged);
    const __m128d goesOn = _mm_andnot_pd(
        converged,
        _mm_and_pd(stepping, _mm_and_pd(_mm_cmpgt_pd(next, p.lo), _mm_cmplt_pd(next, p.hi))));
    p.root = TwoLane::Select(atRoot, p.u, TwoLane::Select(convergedNow, next, p.root));
    p.found = _mm_or_pd(p.found, _mm_or_pd(atRoot, convergedNow));
    p.previousStep = TwoLane::Select(goesOn, size, p.previousStep);
    p.u = TwoLane::Select(goesOn, next, p.u);
    p.active = goesOn;
  };
  // CheckedMass's last test, passed: a finite mass.
  const auto finish = [=](const Pair& p, __m128d& mapped) {
    const __m128d mass = _mm_mul_pd(p.root, p.root);
    mapped = _mm_and_pd(p.found, TwoLane::IsFinite(mass));
    return mass;
  };
  const auto convertTwoPairs = [=](__m128d first, __m128d second, __m128d& mappedFirst,
                                   __m128d& mappedSecond, __m128d& resultSecond) {
    Pair a = start(first);
    Pair b = start(second);
    for (int i = 0;
         i < kMaxPairedNewtonSteps && _mm_movemask_pd(_mm_or_pd(a.active, b.active)) != 0; ++i) {
      step(a);
      step(b);
    }
    resultSecond = finish(b, mappedSecond);
    return finish(a, mappedFirst);
  };
  TwoLane::AppendConvertedTwoPairsAtATime(
      flightTimes, result, convertTwoPairs,
      [this](double flightTime) { return CheckedMass(flightTime); });
}
#endif

void TimeOfFlightLaw::ThrowNotRising(const char* function) const {
  std::string constants;
  for (int i = 0; i < (m_closedForm ? 3 : 5); ++i) {
    constants += (i == 0 ? "c1 = " : ", c" + std::to_string(i + 1) + " = ") + FormatReal(m_c[i]);
  }
  ThrowLawFailure(__LINE__, function,
                  "the law with " + constants +
                      " does not rise from m = 0 (it needs finite constants and c2 > 0)");
}

void TimeOfFlightLaw::ThrowUnmappable(int line, Unmappable why, double value) const {
  // Masses are refused by FlightTime, flight times by Mass.
  const std::string mass = "mass " + FormatReal(value) + " Da";
  const std::string flightTime = "flight time " + FormatReal(value) + " ns";
  const char* function = "Mass";
  std::string what;
  switch (why) {
    case Unmappable::kMassNegativeOrNotFinite:
      function = "FlightTime";
      what = mass + " is negative or not finite";
      break;
    case Unmappable::kMassBeyondTurningPoint:
      function = "FlightTime";
      what = mass + " lies beyond the law's turning point at " +
             FormatReal(m_turningPoint * m_turningPoint) + " Da";
      break;
    case Unmappable::kMassWithoutFiniteFlightTime:
      function = "FlightTime";
      what = mass + " gives no finite flight time";
      break;
    case Unmappable::kFlightTimeNotFinite:
      what = flightTime + " is not finite";
      break;
    case Unmappable::kFlightTimeBeforeOffset:
      what = flightTime + " lies before the offset c1 = " + FormatReal(m_c[0]) + " ns";
      break;
    case Unmappable::kFlightTimeBeyondTurningPoint:
      what = flightTime + " lies beyond the law's turning point at " +
             FormatReal(m_c[0] + Rise(m_turningPoint)) + " ns";
      break;
    case Unmappable::kFlightTimeWithoutFiniteMass:
      what = flightTime + " gives no finite mass";
      break;
    case Unmappable::kFlightTimeBeyondRange:
      what = flightTime + " lies beyond the law's range";
      break;
    case Unmappable::kNewtonNotConverged:
      what = "Newton's method did not converge for " + flightTime;
      break;
  }
  ThrowLawFailure(line, function, what);
}

}  // namespace Tavix::CCO::Transformation
