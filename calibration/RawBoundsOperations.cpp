// CalibrationUtilities: raw-bounds checker operations (not built yet: each throws "not implemented").
#include "calibration/CalibrationUtilities.h"
#include "framework/NotImplemented.h"

namespace Tavix::CCO::Utilities {

ICalibrationUtilities::TransformatorPtr CalibrationUtilities::SetRawBounds(TransformatorPtr, double, double) { detail::ThrowNotImplemented("Tavix::CCO::Utilities::CalibrationUtilities::SetRawBounds"); }

ICalibrationUtilities::TransformatorPtr CalibrationUtilities::RemoveRawBoundsChecker(TransformatorPtr) { detail::ThrowNotImplemented("Tavix::CCO::Utilities::CalibrationUtilities::RemoveRawBoundsChecker"); }

_Bool CalibrationUtilities::GetRawBounds(TransformatorPtr, double&, double&) { detail::ThrowNotImplemented("Tavix::CCO::Utilities::CalibrationUtilities::GetRawBounds"); }

_Bool CalibrationUtilities::HasRawBoundsChecker(TransformatorPtr) { detail::ThrowNotImplemented("Tavix::CCO::Utilities::CalibrationUtilities::HasRawBoundsChecker"); }

QMF::CQMFPtr<ICalibrationTransformatorRawBoundsChecker> CalibrationUtilities::FindRawBoundsChecker(TransformatorPtr) { detail::ThrowNotImplemented("Tavix::CCO::Utilities::CalibrationUtilities::FindRawBoundsChecker"); }

}  // namespace Tavix::CCO::Utilities
