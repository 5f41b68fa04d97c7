// CalibrationUtilities: index-bounds checker operations (not built yet: each throws "not implemented").
#include "calibration/CalibrationUtilities.h"
#include "framework/NotImplemented.h"

namespace Tavix::CCO::Utilities {

ICalibrationUtilities::TransformatorPtr CalibrationUtilities::SetIndexBounds(TransformatorPtr, std::int32_t, std::int32_t) { detail::ThrowNotImplemented("Tavix::CCO::Utilities::CalibrationUtilities::SetIndexBounds"); }

ICalibrationUtilities::TransformatorPtr CalibrationUtilities::SetIndexBoundsReal64(TransformatorPtr, double, double) { detail::ThrowNotImplemented("Tavix::CCO::Utilities::CalibrationUtilities::SetIndexBoundsReal64"); }

_Bool CalibrationUtilities::GetIndexBounds(TransformatorPtr, std::int32_t&, std::int32_t&) { detail::ThrowNotImplemented("Tavix::CCO::Utilities::CalibrationUtilities::GetIndexBounds"); }

_Bool CalibrationUtilities::GetIndexBoundsReal64(TransformatorPtr, double&, double&) { detail::ThrowNotImplemented("Tavix::CCO::Utilities::CalibrationUtilities::GetIndexBoundsReal64"); }

ICalibrationUtilities::TransformatorPtr CalibrationUtilities::RemoveIndexBoundsChecker(TransformatorPtr) { detail::ThrowNotImplemented("Tavix::CCO::Utilities::CalibrationUtilities::RemoveIndexBoundsChecker"); }

_Bool CalibrationUtilities::HasIndexBoundsChecker(TransformatorPtr) { detail::ThrowNotImplemented("Tavix::CCO::Utilities::CalibrationUtilities::HasIndexBoundsChecker"); }

QMF::CQMFPtr<ICalibrationTransformatorIndexBoundsChecker> CalibrationUtilities::FindIndexBoundsChecker(TransformatorPtr) { detail::ThrowNotImplemented("Tavix::CCO::Utilities::CalibrationUtilities::FindIndexBoundsChecker"); }

}  // namespace Tavix::CCO::Utilities
