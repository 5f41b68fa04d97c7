// CalibrationUtilities: HPC transformator operations (not built yet: each throws "not implemented").
#include "calibration/CalibrationUtilities.h"
#include "framework/NotImplemented.h"

namespace Tavix::CCO::Utilities {

_Bool CalibrationUtilities::HasTransformatorHPC(TransformatorPtr) { detail::ThrowNotImplemented("Tavix::CCO::Utilities::CalibrationUtilities::HasTransformatorHPC"); }

QMF::CQMFPtr<ICalibrationTransformatorHPC> CalibrationUtilities::FindTransformatorHPC(TransformatorPtr) { detail::ThrowNotImplemented("Tavix::CCO::Utilities::CalibrationUtilities::FindTransformatorHPC"); }

ICalibrationUtilities::TransformatorPtr CalibrationUtilities::RemoveTransformatorHPC(TransformatorPtr) { detail::ThrowNotImplemented("Tavix::CCO::Utilities::CalibrationUtilities::RemoveTransformatorHPC"); }

}  // namespace Tavix::CCO::Utilities
