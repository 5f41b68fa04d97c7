// CalibrationUtilities: mass errors in ppm and their deviation figures (not built yet: each throws "not implemented").
#include "calibration/CalibrationUtilities.h"
#include "framework/NotImplemented.h"

namespace Tavix::CCO::Utilities {

void CalibrationUtilities::GetMassErrorsPpm(TransformatorPtr, const std::vector<double>&, const std::vector<double>&, std::vector<double>&) { detail::ThrowNotImplemented("Tavix::CCO::Utilities::CalibrationUtilities::GetMassErrorsPpm"); }

double CalibrationUtilities::GetMassErrorPpm(TransformatorPtr, double, double) { detail::ThrowNotImplemented("Tavix::CCO::Utilities::CalibrationUtilities::GetMassErrorPpm"); }

double CalibrationUtilities::GetMassErrorStdDev(TransformatorPtr, const std::vector<double>&, const std::vector<double>&) { detail::ThrowNotImplemented("Tavix::CCO::Utilities::CalibrationUtilities::GetMassErrorStdDev"); }

double CalibrationUtilities::GetMassErrorStdDevPpmUnbiased(TransformatorPtr, const std::vector<double>&, const std::vector<double>&, std::uint32_t) { detail::ThrowNotImplemented("Tavix::CCO::Utilities::CalibrationUtilities::GetMassErrorStdDevPpmUnbiased"); }

double CalibrationUtilities::GetMassErrorStdDevPpm(TransformatorPtr, const std::vector<double>&, const std::vector<double>&) { detail::ThrowNotImplemented("Tavix::CCO::Utilities::CalibrationUtilities::GetMassErrorStdDevPpm"); }

}  // namespace Tavix::CCO::Utilities
