// CalibrationUtilities: finding, setting, reading and removing the index-bounds checker of a
// chain, with integer and double forms of the bounds.
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "Tavix/CCO/ClassIds.h"
#include "Tavix/CCO/ICalibrationTransformatorIndexBoundsChecker.h"
#include "calibration/BoundsCheckerOperations.h"
#include "calibration/CalibrationUtilities.h"
#include "calibration/ChainWalk.h"

namespace Tavix::CCO::Utilities {
namespace {

// The index-bounds checker kind, for the bounds operations shared with raw-bounds checkers.
struct IndexBoundsCheckerTraits {
  using Checker = ICalibrationTransformatorIndexBoundsChecker;
  static QMF_GUID ClassId() { return IndexBoundsCheckerClassId(); }
  static QMF::CQMFPtr<Checker> Find(ICalibrationUtilities& self,
                                    ICalibrationUtilities::TransformatorPtr transformator) {
    return self.FindIndexBoundsChecker(std::move(transformator));
  }
  static double GetLower(Checker& checker) { return checker.GetLowerIndexBound(); }
  static double GetUpper(Checker& checker) { return checker.GetUpperIndexBound(); }
  static void SetLower(Checker& checker, double bound) { checker.SetLowerIndexBound(bound); }
  static void SetUpper(Checker& checker, double bound) { checker.SetUpperIndexBound(bound); }
};

using Int32Limits = std::numeric_limits<std::int32_t>;
/// The smallest double whose truncation exceeds INT32_MAX: 2^31, exact in a double.
constexpr double kFirstAboveInt32 = static_cast<double>(Int32Limits::max()) + 1.0;
/// The largest double whose truncation is below INT32_MIN: −2^31 − 1, exact in a double.
constexpr double kFirstBelowInt32 = static_cast<double>(Int32Limits::min()) - 1.0;
/// What a bound that is not a number reads as: no index is nearer to it than any other.
constexpr std::int32_t kNotANumberBound = 0;

// A double bound as an int, truncated toward zero. Converting a double whose truncation lies
// outside the int range is undefined, so such bounds saturate to the nearest end of the range
// (infinities included), and NaN reads as kNotANumberBound.
std::int32_t TruncateToInt32(double bound) {
  if (std::isnan(bound)) return kNotANumberBound;
  if (bound >= kFirstAboveInt32) return Int32Limits::max();
  if (bound <= kFirstBelowInt32) return Int32Limits::min();
  return static_cast<std::int32_t>(bound);
}

// Double bounds are read back exactly as the checker holds them.
double Unchanged(double bound) { return bound; }

}  // namespace

// Every int is exact as a double, so the bounds reach the checker unchanged.
ICalibrationUtilities::TransformatorPtr CalibrationUtilities::SetIndexBounds(
    TransformatorPtr transformator, std::int32_t lower, std::int32_t upper) {
  return detail::SetBoundsOrCreateChecker<IndexBoundsCheckerTraits>(
      *this, transformator, static_cast<double>(lower), static_cast<double>(upper));
}

ICalibrationUtilities::TransformatorPtr CalibrationUtilities::SetIndexBoundsReal64(
    TransformatorPtr transformator, double lower, double upper) {
  return detail::SetBoundsOrCreateChecker<IndexBoundsCheckerTraits>(*this, transformator, lower,
                                                                    upper);
}

_Bool CalibrationUtilities::GetIndexBounds(TransformatorPtr transformator, std::int32_t& lower,
                                           std::int32_t& upper) {
  return detail::GetCheckerBounds<IndexBoundsCheckerTraits>(*this, transformator, lower, upper,
                                                            TruncateToInt32);
}

_Bool CalibrationUtilities::GetIndexBoundsReal64(TransformatorPtr transformator, double& lower,
                                                 double& upper) {
  return detail::GetCheckerBounds<IndexBoundsCheckerTraits>(*this, transformator, lower, upper,
                                                            Unchanged);
}

ICalibrationUtilities::TransformatorPtr CalibrationUtilities::RemoveIndexBoundsChecker(
    TransformatorPtr transformator) {
  return detail::RemoveOutermost<ICalibrationTransformatorIndexBoundsChecker>(
      std::move(transformator));
}

_Bool CalibrationUtilities::HasIndexBoundsChecker(TransformatorPtr transformator) {
  return _Bool(
      static_cast<bool>(IndexBoundsCheckerTraits::Find(*this, TransformatorPtr(transformator))));
}

QMF::CQMFPtr<ICalibrationTransformatorIndexBoundsChecker>
CalibrationUtilities::FindIndexBoundsChecker(TransformatorPtr transformator) {
  return detail::FindOutermost<ICalibrationTransformatorIndexBoundsChecker>(
      std::move(transformator));
}

}  // namespace Tavix::CCO::Utilities
