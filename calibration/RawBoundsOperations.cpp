// CalibrationUtilities: finding, setting, reading and removing the raw-bounds checker of a chain.
#include <utility>

#include "Tavix/CCO/ClassIds.h"
#include "Tavix/CCO/ICalibrationTransformatorRawBoundsChecker.h"
#include "calibration/BoundsCheckerOperations.h"
#include "calibration/CalibrationUtilities.h"
#include "calibration/ChainWalk.h"

namespace Tavix::CCO::Utilities {
namespace {

// The raw-bounds checker kind, for the bounds operations shared with index-bounds checkers.
struct RawBoundsCheckerTraits {
  using Checker = ICalibrationTransformatorRawBoundsChecker;
  static QMF_GUID ClassId() { return RawBoundsCheckerClassId(); }
  // Dispatches virtually through the interface, so a derived class that overrides
  // FindRawBoundsChecker also changes which checker HasRawBoundsChecker reports on.
  static QMF::CQMFPtr<Checker> Find(ICalibrationUtilities& self,
                                    ICalibrationUtilities::TransformatorPtr transformator) {
    return self.FindRawBoundsChecker(std::move(transformator));
  }
  static double GetLower(Checker& checker) { return checker.GetLowerRawBound(); }
  static double GetUpper(Checker& checker) { return checker.GetUpperRawBound(); }
  static void SetLower(Checker& checker, double bound) { checker.SetLowerRawBound(bound); }
  static void SetUpper(Checker& checker, double bound) { checker.SetUpperRawBound(bound); }
};

// Raw bounds are read back exactly as the checker holds them.
double Unchanged(double bound) { return bound; }

}  // namespace

// Callers must go on with the returned chain: when no level checks raw bounds yet, the new checker
// wraps the whole chain, and the pointer passed in still names the unchecked level beneath it.
ICalibrationUtilities::TransformatorPtr CalibrationUtilities::SetRawBounds(
    TransformatorPtr transformator, double lower, double upper) {
  return detail::SetBoundsOrCreateChecker<RawBoundsCheckerTraits>(*this, transformator, lower,
                                                                  upper);
}

// Walks the chain itself instead of calling FindRawBoundsChecker, so overriding that search does
// not alter what is removed. With checker(HPC(function)) the result is the HPC level; with
// HPC(checker(function)) the HPC level is rewired in place and returned. A second checker further
// in stays active.
ICalibrationUtilities::TransformatorPtr CalibrationUtilities::RemoveRawBoundsChecker(
    TransformatorPtr transformator) {
  return detail::RemoveOutermost<ICalibrationTransformatorRawBoundsChecker>(
      std::move(transformator));
}

_Bool CalibrationUtilities::GetRawBounds(TransformatorPtr transformator, double& lower,
                                         double& upper) {
  return detail::GetCheckerBounds<RawBoundsCheckerTraits>(*this, transformator, lower, upper,
                                                          Unchanged);
}

// A null transformator gives false with this class's own search, which finds nothing in an empty
// chain.
_Bool CalibrationUtilities::HasRawBoundsChecker(TransformatorPtr transformator) {
  return _Bool(
      static_cast<bool>(RawBoundsCheckerTraits::Find(*this, TransformatorPtr(transformator))));
}

// The result refers to the level inside the chain, not a copy, so bounds set on it affect every
// holder of that chain.
QMF::CQMFPtr<ICalibrationTransformatorRawBoundsChecker> CalibrationUtilities::FindRawBoundsChecker(
    TransformatorPtr transformator) {
  return detail::FindOutermost<ICalibrationTransformatorRawBoundsChecker>(std::move(transformator));
}

}  // namespace Tavix::CCO::Utilities
