// TimeOfFlightLaw: the flight-time law of the TOF1 and TOF2 calibration functions and its inverse.
//
//   const TimeOfFlightLaw law = TimeOfFlightLaw::Tof1(50.0, 2500.0, 0.01);
//   double t = law.FlightTime(524.26);  // ns
//   double m = law.Mass(t);             // 524.26 Da again, to a few ulp
#pragma once

#include <vector>

namespace Tavix::CCO::Transformation {

/// t = c1 + c2·u + c3·u² + c4·u³ + c5·u⁴ with u = √m (t in ns, m in Da): the TOF2 law; TOF1 is
/// the same with c4 = c5 = 0 and is inverted in closed form. A law holds the constants as they
/// were when it was made, so one conversion call uses one set even if the constants object
/// changes meanwhile.
///
/// A law maps only its monotonic range: u from 0 to the first turning point u* where dt/du
/// falls to zero (u* = ∞ when it never does), i.e. masses [0, u*²] and flight times
/// [c1, t(u*)]. Anything else has no unique image and throws a framework exception that names
/// the value, and so does every conversion of a law that does not rise from m = 0 (c2 ≤ 0 or a
/// constant that is not finite). A law is immutable and may be used from any thread.
class TimeOfFlightLaw {
 public:
  static TimeOfFlightLaw Tof1(double c1, double c2, double c3);
  static TimeOfFlightLaw Tof2(double c1, double c2, double c3, double c4, double c5);

  /// The flight time of `mass`; throws for a negative, non-finite or out-of-range mass.
  double FlightTime(double mass) const;
  /// The mass of `flightTime`; throws for a flight time before c1, beyond t(u*) or not finite.
  double Mass(double flightTime) const;

  /// FlightTime and Mass of every value, in order, replacing `out`. The first value that does
  /// not map throws as the scalar form does and leaves `out` as it was; the input may be `out`.
  void FlightTimeVector(const std::vector<double>& masses, std::vector<double>& out) const;
  void MassVector(const std::vector<double>& flightTimes, std::vector<double>& out) const;

 private:
  /// Why a value has no image; each failure names the value.
  enum class Unmappable {
    kMassNegativeOrNotFinite,
    kMassBeyondTurningPoint,
    kMassWithoutFiniteFlightTime,
    kFlightTimeNotFinite,
    kFlightTimeBeforeOffset,
    kFlightTimeBeyondTurningPoint,
    kFlightTimeWithoutFiniteMass,
    kFlightTimeBeyondRange,
    kNewtonNotConverged,
  };

  TimeOfFlightLaw(double c1, double c2, double c3, double c4, double c5, bool closedForm);

  /// t − c1 as a function of u.
  double Rise(double u) const;
  /// dt/du.
  double Slope(double u) const;
  /// The first turning point u*, remembered per thread for the last constants seen.
  double FirstTurningPoint() const;
  double SearchFirstTurningPoint() const;
  /// The last u in [lo, hi] where the slope is still positive; the slope is positive at lo and
  /// not positive at hi.
  double LastRisingPoint(double lo, double hi) const;
  /// FlightTime and Mass of a law known to be usable: the work per value, inline in the scalar
  /// and the vector forms (all in TimeOfFlightLaw.cpp).
  inline double UsableFlightTime(double mass) const;
  inline double UsableMass(double flightTime) const;
  /// UsableMass with each test in turn: the way of TOF2, and of every TOF1 value off the common
  /// path. Kept out of line so that the TOF1 loop stays small.
  [[gnu::noinline]] double CheckedMass(double flightTime) const;
  /// TOF1: the discriminant for a rise d, and the root u from both.
  inline double ClosedFormDiscriminant(double rise) const;
  inline double RootOfRiseInClosedForm(double rise, double discriminant) const;
  double RootOfRiseByNewton(double rise, double flightTime) const;
  /// MassVector of a TOF2 law on two-lane doubles: appends the masses of `flightTimes` to
  /// `result`.
  void AppendMassesByNewton(const std::vector<double>& flightTimes,
                            std::vector<double>& result) const;
  void RequireUsable(const char* function) const;

  // The failures build their messages out of line, so that the conversion loops keep a small
  // frame and no string work on their path.
  [[noreturn, gnu::cold, gnu::noinline]] void ThrowNotRising(const char* function) const;
  [[noreturn, gnu::cold, gnu::noinline]] void ThrowUnmappable(int line, Unmappable why,
                                                              double value) const;

  double m_c[5];          // c1 to c5
  bool m_closedForm;      // true for TOF1
  bool m_usable;          // finite constants and c2 > 0
  double m_turningPoint;  // u*, or infinity
};

}  // namespace Tavix::CCO::Transformation
