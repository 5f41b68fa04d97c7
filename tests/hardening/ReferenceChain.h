// Chains of the reference calibration components (Tavix.CCO.Transformation), created through the
// framework as a host creates them, and the TOF2 constants and calibration points they use.
//
//   ReferenceChain chain = MakeReferenceChain();  // plain(raw(index(HPC(TOF2 function))))
//   utilities->FindTransformatorHPC(chain.outermost);
#pragma once

#include <vector>

#include "Tavix/CCO/CCO.h"
#include "Tavix/QMF/QMF.h"

namespace Tavix::Testing {

/// TOF2 constants of the reference law t = c1 + c2·√m + c3·m + c4·m^1.5 + c5·m² (t in ns, m in
/// Da): an offset, a dominant √m term and small higher terms, so that the law is monotonic over
/// the masses below.
inline constexpr double kReferenceConstants[5] = {20.0, 1500.0, 0.5, 1.0e-3, 1.0e-7};
/// Raw and index bounds wide enough to pass every flight time of the masses below.
inline constexpr double kWideLowerBound = 0.0;
inline constexpr double kWideUpperBound = 1.0e7;
/// HPC polynomial of a few ppm.
inline constexpr double kHPCCoefficients[3] = {2.0, 1.0e-3, 0.0};

/// Masses of calibrant-like ions (Da), spread over the range of the law.
inline const std::vector<double> kReferenceMasses{118.086255, 322.048121,  622.028960,
                                                  922.009798, 1521.971475, 2121.933151};

/// The chain plain decorator(raw-bounds checker(index-bounds checker(HPC(TOF2 function)))), each
/// level held once here as well as by the level above.
struct ReferenceChain {
  QMF::CQMFPtr<CCO::ICalibrationTransformator> function;
  QMF::CQMFPtr<CCO::ICalibrationTransformator> hpc;
  QMF::CQMFPtr<CCO::ICalibrationTransformator> indexChecker;
  QMF::CQMFPtr<CCO::ICalibrationTransformator> rawChecker;
  QMF::CQMFPtr<CCO::ICalibrationTransformator> outermost;
};

/// A new chain from the framework's registered factories (the reference module must be loaded).
ReferenceChain MakeReferenceChain();

/// The flight times of kReferenceMasses through `transformator`.
std::vector<double> FlightTimes(const QMF::CQMFPtr<CCO::ICalibrationTransformator>& transformator);

}  // namespace Tavix::Testing
