// CalibrationUtilities: mass errors in ppm against reference masses and their three deviation
// figures (in mass units, in ppm, and in ppm with a gamma-function bias correction).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <typeinfo>
#include <utility>
#include <vector>

#include "Tavix/QMF/IException.h"
#include "calibration/CalibrationUtilities.h"
#include "calibration/MassErrorFigures.h"
#include "numerics/CSpecialFunctions.h"

namespace Tavix::CCO::Utilities {
namespace {

using TransformatorPtr = ICalibrationUtilities::TransformatorPtr;
using TAVIX::NTB::CSpecialFunctions;

/// A ppm error is the relative error times one million.
constexpr double kPartsPerMillion = 1000000.0;
/// The error of a pair whose reference mass is zero, negative or NaN: it is never divided by.
constexpr double kNonPositiveReferenceError = 0.0;
/// Result of a deviation operation whose conversion of the raw values failed.
constexpr double kConversionFailedResult = 0.0;
/// Result of the plain deviations for zero or one pair, where n − 1 gives no spread.
constexpr double kTooFewPairsResult = 0.0;
/// Result of the bias-corrected deviation when it cannot be formed.
constexpr double kNoBiasCorrectedResult = -1.0;
/// Γ is taken at half the counts, (n − 1)/2 and n/2; multiplying by one half is exact in binary.
constexpr double kHalf = 0.5;

constexpr char kInvalidArgumentId[] = "Tavix.QMF.Exception.InvalidArgument";
constexpr char kTransformatorArgument[] = "transformator";

constexpr char kMassErrorsPpmName[] =
    "Tavix::CCO::Utilities::CalibrationUtilities::GetMassErrorsPpm";
constexpr char kMassErrorPpmName[] = "Tavix::CCO::Utilities::CalibrationUtilities::GetMassErrorPpm";
constexpr char kStdDevName[] = "Tavix::CCO::Utilities::CalibrationUtilities::GetMassErrorStdDev";
constexpr char kStdDevPpmUnbiasedName[] =
    "Tavix::CCO::Utilities::CalibrationUtilities::GetMassErrorStdDevPpmUnbiased";
constexpr char kStdDevPpmName[] =
    "Tavix::CCO::Utilities::CalibrationUtilities::GetMassErrorStdDevPpm";

// A null transformator is a caller error, reported as such before any conversion is attempted,
// so that the deviation operations never confuse it with a failed conversion (which they turn
// into a sentinel result).
void RequireTransformator(const TransformatorPtr& transformator, const char* function) {
  if (!transformator) {
    throw QMF::Exception::Create("QMF", __FILE__, __LINE__, function, kInvalidArgumentId,
                                 kTransformatorArgument);
  }
}

// The relative error in ppm of a signed mass difference against its reference mass.
double PpmError(double difference, double referenceMass) {
  return referenceMass > 0.0 ? (difference / referenceMass) * kPartsPerMillion
                             : kNonPositiveReferenceError;
}

// The body of GetMassErrorPpm past its argument check: one conversion, whatever the reference mass,
// then the ppm error.
double MassErrorPpmOf(ICalibrationTransformator& transformator, double rawValue,
                      double referenceMass) {
  const double mass = transformator.RawToMass(rawValue);
  return PpmError(mass - referenceMass, referenceMass);
}

enum class ErrorUnit { kMass, kPpm };

struct SquaredErrors {
  std::size_t pairCount;
  double sum;
};

// The steps the three deviation operations share: one conversion of the whole of rawValues, then
// the sum of the squared errors referenceMasses[i] − masses[i] over the pairs, in index order.
// Returns nothing when the conversion failed: a framework exception from it (the exception is
// released here), or fewer masses than pairs, which breaks the one-mass-per-raw-value contract and
// leaves nothing sound to compute. Every other exception passes through.
std::optional<SquaredErrors> SumSquaredErrors(ICalibrationTransformator& transformator,
                                              const std::vector<double>& rawValues,
                                              const std::vector<double>& referenceMasses,
                                              ErrorUnit unit) {
  const std::size_t pairCount = std::min(rawValues.size(), referenceMasses.size());
  std::vector<double> masses;
  try {
    transformator.RawToMassVector(rawValues, masses);
  } catch (const QMF::CQMFPtr<QMF::IException>&) {
    return std::nullopt;
  }
  if (masses.size() < pairCount) {
    return std::nullopt;
  }
  double sum = 0.0;
  for (std::size_t i = 0; i < pairCount; ++i) {
    const double difference = referenceMasses[i] - masses[i];
    const double error =
        unit == ErrorUnit::kMass ? difference : PpmError(difference, referenceMasses[i]);
    sum += error * error;
  }
  return SquaredErrors{pairCount, sum};
}

// A deviation operation: argument check, conversion and sum, then `figure(sum, pairCount)`.
template <class Figure>
double DeviationFigure(const TransformatorPtr& transformator, const char* function,
                       const std::vector<double>& rawValues,
                       const std::vector<double>& referenceMasses, ErrorUnit unit, Figure figure) {
  RequireTransformator(transformator, function);
  const std::optional<SquaredErrors> squared =
      SumSquaredErrors(*transformator, rawValues, referenceMasses, unit);
  return squared ? figure(squared->sum, squared->pairCount) : kConversionFailedResult;
}

}  // namespace

namespace detail {

double DeviationAboutZero(double sumOfSquares, std::size_t pairCount) {
  if (pairCount < 2) {
    return kTooFewPairsResult;
  }
  return std::sqrt(sumOfSquares / static_cast<double>(pairCount - 1));
}

// The gamma values are checked one at a time, in the order they are computed: a failure of
// Γ((n − 1)/2) ends the computation before Γ(n/2) is evaluated.
double BiasCorrectedDeviation(double sumOfSquares, std::size_t pairCount,
                              std::uint32_t degreesOfFreedomUsed) {
  if (pairCount <= degreesOfFreedomUsed) {
    return kNoBiasCorrectedResult;
  }
  const double deviation =
      std::sqrt(sumOfSquares / static_cast<double>(pairCount - degreesOfFreedomUsed));
  const CSpecialFunctions functions{};
  std::int32_t status = CSpecialFunctions::statusSuccess;
  const double pairs = static_cast<double>(pairCount);
  const double gammaOfLessOne = functions.Gamma(status, (pairs - 1.0) * kHalf);
  if (status != CSpecialFunctions::statusSuccess) {
    return kNoBiasCorrectedResult;
  }
  const double gammaOfAll = functions.Gamma(status, pairs * kHalf);
  if (status != CSpecialFunctions::statusSuccess) {
    return kNoBiasCorrectedResult;
  }
  if (gammaOfAll == 0.0) {
    return kNoBiasCorrectedResult;
  }
  return deviation * ((std::sqrt((pairs - 1.0) * kHalf) * gammaOfLessOne) / gammaOfAll);
}

}  // namespace detail

// Each pair goes through this object's own GetMassErrorPpm (virtual, so an override in a derived
// component applies here too), with its own counted copy of the transformator. On an object of
// exactly this class the interface call would reach this class's GetMassErrorPpm, so its body is
// run directly on the pair's counted copy: the same conversion, the same references taken and
// given back, the same result, without the virtual call and the argument check (the
// transformator was checked once) around the pair's two reference-count updates. The errors go
// straight into errorsPpm, whose storage is reused from call to call; only when errorsPpm is one
// of the input vectors are they gathered apart, replacing its content at the end. Either way,
// when a conversion throws, errorsPpm holds the errors of the pairs before the failing one.
void CalibrationUtilities::GetMassErrorsPpm(TransformatorPtr transformator,
                                            const std::vector<double>& rawValues,
                                            const std::vector<double>& referenceMasses,
                                            std::vector<double>& errorsPpm) {
  RequireTransformator(transformator, kMassErrorsPpmName);
  const std::size_t pairCount = std::min(rawValues.size(), referenceMasses.size());
  const bool errorsAliasAnInput = &errorsPpm == &rawValues || &errorsPpm == &referenceMasses;
  std::vector<double> apart;
  std::vector<double>& errors = errorsAliasAnInput ? apart : errorsPpm;
  errors.clear();
  errors.reserve(pairCount);
  ICalibrationUtilities& self = *this;
  const bool exactlyThisClass = typeid(*this) == typeid(CalibrationUtilities);
  try {
    if (exactlyThisClass) {
      for (std::size_t i = 0; i < pairCount; ++i) {
        const TransformatorPtr pairTransformator(transformator);
        errors.push_back(MassErrorPpmOf(*pairTransformator, rawValues[i], referenceMasses[i]));
      }
    } else {
      for (std::size_t i = 0; i < pairCount; ++i) {
        errors.push_back(self.GetMassErrorPpm(TransformatorPtr(transformator), rawValues[i],
                                              referenceMasses[i]));
      }
    }
  } catch (...) {
    if (errorsAliasAnInput) errorsPpm = std::move(apart);
    throw;
  }
  if (errorsAliasAnInput) errorsPpm = std::move(apart);
}

// The conversion comes first, whatever the reference mass, so that every call asks the
// transformator once.
double CalibrationUtilities::GetMassErrorPpm(TransformatorPtr transformator, double rawValue,
                                             double referenceMass) {
  RequireTransformator(transformator, kMassErrorPpmName);
  return MassErrorPpmOf(*transformator, rawValue, referenceMass);
}

double CalibrationUtilities::GetMassErrorStdDev(TransformatorPtr transformator,
                                                const std::vector<double>& rawValues,
                                                const std::vector<double>& referenceMasses) {
  return DeviationFigure(transformator, kStdDevName, rawValues, referenceMasses, ErrorUnit::kMass,
                         &detail::DeviationAboutZero);
}

double CalibrationUtilities::GetMassErrorStdDevPpmUnbiased(
    TransformatorPtr transformator, const std::vector<double>& rawValues,
    const std::vector<double>& referenceMasses, std::uint32_t degreesOfFreedomUsed) {
  return DeviationFigure(transformator, kStdDevPpmUnbiasedName, rawValues, referenceMasses,
                         ErrorUnit::kPpm, [degreesOfFreedomUsed](double sum, std::size_t pairs) {
                           return detail::BiasCorrectedDeviation(sum, pairs, degreesOfFreedomUsed);
                         });
}

double CalibrationUtilities::GetMassErrorStdDevPpm(TransformatorPtr transformator,
                                                   const std::vector<double>& rawValues,
                                                   const std::vector<double>& referenceMasses) {
  return DeviationFigure(transformator, kStdDevPpmName, rawValues, referenceMasses, ErrorUnit::kPpm,
                         &detail::DeviationAboutZero);
}

}  // namespace Tavix::CCO::Utilities
