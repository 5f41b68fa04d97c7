// The TOF1 time law with its closed-form inverse, and the calibration points the benchmarks
// convert.
//
//   const CalibrationPoints points = MakeTof1Points(kBenchTof1, 1000);
//   const double mass = Tof1Mass(kBenchTof1, points.raw[0]);  // about points.referenceMasses[0]
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Tavix::Bench {

/// Constants of the TOF1 law t = c1 + c2·√m + c3·m (t in ns, m in Da).
struct Tof1Constants {
  double c1;  // ns
  double c2;  // ns/Da^0.5
  double c3;  // ns/Da
};

/// A plausible linear time-of-flight calibration: 100 ns of offset, 1500 ns/√Da, and a small
/// linear term; of the order of the host's sample constants.
inline constexpr Tof1Constants kBenchTof1{100.0, 1500.0, 0.02};

/// t = c1 + c2·√m + c3·m.
inline double Tof1FlightTime(const Tof1Constants& c, double mass) {
  return c.c1 + c.c2 * std::sqrt(mass) + c.c3 * mass;
}

/// The mass of flight time t, the closed-form inverse without cancellation that the reference
/// TOF1 function uses: d = t − c1, u = 2d / (c2 + √(c2² + 4·c3·d)), m = u². The factors 2 and 4
/// are those of the quadratic formula for √m.
inline double Tof1Mass(const Tof1Constants& c, double t) {
  const double d = t - c.c1;
  const double u = (2.0 * d) / (c.c2 + std::sqrt(c.c2 * c.c2 + 4.0 * c.c3 * d));
  return u * u;
}

/// Whether Tof1Mass maps t to a mass: the reference function refuses d < 0 (and NaN).
inline bool Tof1Maps(const Tof1Constants& c, double t) { return t - c.c1 >= 0.0; }

/// Constants of the TOF2 law t = c1 + c2·u + c3·u² + c4·u³ + c5·u⁴ with u = √m.
struct Tof2Constants {
  double c[5];  // c1 to c5
};

/// The TOF1 constants above with small terms in m^1.5 and m², of the order of a fitted TOF2 law;
/// the law rises over the whole calibrated range.
inline constexpr Tof2Constants kBenchTof2{{100.0, 1500.0, 0.02, 1.0e-4, -4.0e-7}};

/// t of the TOF2 law in Horner's form in u, as the reference function evaluates it.
inline double Tof2FlightTime(const Tof2Constants& k, double mass) {
  const double u = std::sqrt(mass);
  return k.c[0] + u * (k.c[1] + u * (k.c[2] + u * (k.c[3] + u * k.c[4])));
}

/// Pairs of flight time and reference mass, element i of each belonging together.
struct CalibrationPoints {
  std::vector<double> raw;              // ns
  std::vector<double> referenceMasses;  // Da
};

/// `count` points whose reference masses are spread evenly over the calibrated range and whose
/// flight times are those of the reference mass off by a seeded Gaussian error, so that the
/// deviation figures are non-zero. The same count always gives the same points.
CalibrationPoints MakeTof1Points(const Tof1Constants& constants, std::size_t count);

}  // namespace Tavix::Bench
