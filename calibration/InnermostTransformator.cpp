// CalibrationUtilities::GetInnermostTransformator: the walk to the innermost level of a chain.
#include "Tavix/CCO/ICalibrationTransformatorDecorator.h"
#include "calibration/CalibrationUtilities.h"

namespace Tavix::CCO::Utilities {

// The by-value argument is the walking variable: each step replaces it by the inner level, which
// releases the outer one. A null level (a decorator wrapping nothing) ends the walk with null.
ICalibrationUtilities::TransformatorPtr CalibrationUtilities::GetInnermostTransformator(
    TransformatorPtr transformator) {
  QMF::CQMFDynPtr<ICalibrationTransformatorDecorator> decorator(transformator);
  while (decorator) {
    transformator = decorator->GetDecoratedTransformator();
    decorator = QMF::CQMFDynPtr<ICalibrationTransformatorDecorator>(transformator);
  }
  return transformator;
}

}  // namespace Tavix::CCO::Utilities
