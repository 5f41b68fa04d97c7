// CalibrationTOFUtilities: TOF calibration-constants operations (not built yet: each throws "not implemented").
#include "calibration/CalibrationTOFUtilities.h"
#include "framework/NotImplemented.h"

namespace Tavix::CCO::Utilities {

double CalibrationTOFUtilities::ScaledReciprocalA(double) { detail::ThrowNotImplemented("Tavix::CCO::Utilities::CalibrationTOFUtilities::ScaledReciprocalA"); }

double CalibrationTOFUtilities::ScaledReciprocalB(double) { detail::ThrowNotImplemented("Tavix::CCO::Utilities::CalibrationTOFUtilities::ScaledReciprocalB"); }

void CalibrationTOFUtilities::GetMainCalibConstants(TransformatorPtr, double&, double&, double&, double&, double&) { detail::ThrowNotImplemented("Tavix::CCO::Utilities::CalibrationTOFUtilities::GetMainCalibConstants"); }

void CalibrationTOFUtilities::GetMainCalibConstants(TransformatorPtr, double&, double&, double&) { detail::ThrowNotImplemented("Tavix::CCO::Utilities::CalibrationTOFUtilities::GetMainCalibConstants"); }

void CalibrationTOFUtilities::SetMainCalibConstants(TransformatorPtr, double, double, double, double, double) { detail::ThrowNotImplemented("Tavix::CCO::Utilities::CalibrationTOFUtilities::SetMainCalibConstants"); }

void CalibrationTOFUtilities::SetMainCalibConstants(TransformatorPtr, double, double, double) { detail::ThrowNotImplemented("Tavix::CCO::Utilities::CalibrationTOFUtilities::SetMainCalibConstants"); }

}  // namespace Tavix::CCO::Utilities
