// CalibrationUtilities: finding and removing the HPC transformator of a chain.
#include <utility>

#include "Tavix/CCO/ICalibrationTransformatorHPC.h"
#include "calibration/CalibrationUtilities.h"
#include "calibration/ChainWalk.h"

namespace Tavix::CCO::Utilities {

// Asks the component's own FindTransformatorHPC through its interface, so that a class
// overriding the search changes this answer too.
_Bool CalibrationUtilities::HasTransformatorHPC(TransformatorPtr transformator) {
  return _Bool(static_cast<bool>(static_cast<ICalibrationUtilities*>(this)->FindTransformatorHPC(
      TransformatorPtr(transformator))));
}

QMF::CQMFPtr<ICalibrationTransformatorHPC> CalibrationUtilities::FindTransformatorHPC(
    TransformatorPtr transformator) {
  return detail::FindOutermost<ICalibrationTransformatorHPC>(std::move(transformator));
}

ICalibrationUtilities::TransformatorPtr CalibrationUtilities::RemoveTransformatorHPC(
    TransformatorPtr transformator) {
  return detail::RemoveOutermost<ICalibrationTransformatorHPC>(std::move(transformator));
}

}  // namespace Tavix::CCO::Utilities
