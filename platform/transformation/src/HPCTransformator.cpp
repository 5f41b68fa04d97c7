// HPCTransformator: the reference HPC transformator.
#include "HPCTransformator.h"

#include <cmath>
#include <string>
#include <utility>

#include "ComponentType.h"
#include "CreationArguments.h"
#include "Failure.h"
#include "Tavix/CCO/ClassIds.h"
#include "VectorConversion.h"

namespace Tavix::CCO::Transformation {

namespace {

constexpr const char* kClassName = "Tavix::CCO::Transformation::HPCTransformator";
// p is in parts per million.
constexpr double kPerMillion = 1e-6;

/// The correction p(m) in ppm.
double Correction(const HPCTransformator::Coefficients& a, double mass) {
  return a[0] + mass * (a[1] + mass * a[2]);
}

[[noreturn]] void ThrowUnmappable(int line, const char* operation, const std::string& what) {
  ThrowFailure(__FILE__, line, std::string(kClassName) + "::" + operation, kInvalidArgumentId,
               what);
}

// M = m / (1 + p(m)·1e-6), for a scale 1 + p·1e-6 that is positive.
double Corrected(const HPCTransformator::Coefficients& a, double mass, const char* operation) {
  const double scale = 1.0 + kPerMillion * Correction(a, mass);
  const double corrected = mass / scale;
  if (!(scale > 0.0) || !std::isfinite(corrected)) {
    ThrowUnmappable(__LINE__, operation,
                    "mass " + FormatReal(mass) + " Da has the correction scale " +
                        FormatReal(scale) + ", which gives no positive finite mass");
  }
  return corrected;
}

// The m with m / (1 + p(m)·1e-6) = M, on the branch where the corrected mass rises with m.
// Multiplied out, h(m) = (m − M) − M·p(m)·1e-6 = 0 is the quadratic A·m² − B·m + C = 0 with
// A = M·a2·1e-6, B = 1 − M·a1·1e-6, C = M·(1 + a0·1e-6), and h'(m) has the sign of dM/dm:
// - A = 0: m = C / B, rising only for B > 0;
// - otherwise the root with h' = √(B² − 4AC) ≥ 0, (B − √D) / (2A), written 2C / (B + √D) when
//   B > 0 so that it adds instead of cancelling.
// No real root (D < 0, or B ≤ 0 when A = 0) means no mass is corrected to M. One Newton step on
// h, whose residual is computed almost exactly (m − M is exact near the root and the correction
// term is a millionth of m), then removes the few ulp that the closed form leaves.
double Uncorrected(const HPCTransformator::Coefficients& a, double corrected,
                   const char* operation) {
  if (!std::isfinite(corrected)) {
    ThrowUnmappable(__LINE__, operation, "mass " + FormatReal(corrected) + " Da is not finite");
  }
  const double quadratic = corrected * kPerMillion * a[2];
  const double linear = 1.0 - corrected * kPerMillion * a[1];
  const double constant = corrected * (1.0 + kPerMillion * a[0]);
  double mass = 0.0;
  bool reached = false;
  if (quadratic == 0.0) {
    reached = linear > 0.0;
    mass = constant / linear;
  } else {
    const double discriminant = linear * linear - 4.0 * quadratic * constant;
    reached = discriminant >= 0.0;
    const double root = std::sqrt(discriminant);
    mass = linear > 0.0 ? 2.0 * constant / (linear + root) : (linear - root) / (2.0 * quadratic);
  }
  if (!reached || !std::isfinite(mass)) {
    ThrowUnmappable(__LINE__, operation,
                    "mass " + FormatReal(corrected) +
                        " Da is not reached by the correction of any mass where it rises");
  }
  const double residual = (mass - corrected) - corrected * kPerMillion * Correction(a, mass);
  const double slope = 1.0 - corrected * kPerMillion * (a[1] + 2.0 * a[2] * mass);
  if (slope > 0.0) mass -= residual / slope;
  // The forward correction must hold at the result for it to be an inverse.
  Corrected(a, mass, operation);
  return mass;
}

}  // namespace

HPCTransformator::HPCTransformator(QMF::CQMFPtr<ICalibrationTransformator> decorated,
                                   const Coefficients& coefficients)
    : TransformatorDecorator(std::move(decorated), kClassName), m_coefficients(coefficients) {}

QMF::CQMFPtr<QMF::IType> HPCTransformator::GetStaticType() {
  return MakeComponentType("HPCTransformator", HPCTransformatorClassId(),
                           &HPCTransformator::CreateObject);
}

QMF::CQMFPtr<QMF::IObject> HPCTransformator::CreateObject(
    const std::vector<QMF::CQMFPtr<QMF::IObject>>& args) {
  const CreationArguments arguments(args, "HPC transformator",
                                    "Tavix::CCO::Transformation::HPCTransformator::CreateObject");
  arguments.RequireCount(4);
  QMF::CQMFPtr<ICalibrationTransformator> decorated =
      arguments.Transformator(0, "transformator", false);
  const Coefficients coefficients{arguments.Real64(1, "a0"), arguments.Real64(2, "a1"),
                                  arguments.Real64(3, "a2")};
  return QMF::CQMFPtr<QMF::IObject>(new HPCTransformator(std::move(decorated), coefficients));
}

QMF::CQMFPtr<QMF::IObject> HPCTransformator::Clone() const {
  return QMF::CQMFPtr<QMF::IObject>(new HPCTransformator(*this));
}

QMF::CQMFPtr<QMF::IType> HPCTransformator::GetType() const { return GetStaticType(); }

double HPCTransformator::RawToMass(double rawValue) {
  const QMF::CQMFPtr<ICalibrationTransformator> decorated = RequireDecorated("RawToMass");
  return Corrected(m_coefficients, decorated->RawToMass(rawValue), "RawToMass");
}

void HPCTransformator::RawToMassVector(const std::vector<double>& rawValues,
                                       std::vector<double>& masses) {
  const QMF::CQMFPtr<ICalibrationTransformator> decorated = RequireDecorated("RawToMassVector");
  const Coefficients coefficients = m_coefficients;
  std::vector<double> wrappedMasses;
  decorated->RawToMassVector(rawValues, wrappedMasses);
  ConvertEach(wrappedMasses, masses, [&coefficients](double mass) {
    return Corrected(coefficients, mass, "RawToMassVector");
  });
}

double HPCTransformator::MassToRaw(double mass) {
  const QMF::CQMFPtr<ICalibrationTransformator> decorated = RequireDecorated("MassToRaw");
  return decorated->MassToRaw(Uncorrected(m_coefficients, mass, "MassToRaw"));
}

void HPCTransformator::MassToRawVector(const std::vector<double>& masses,
                                       std::vector<double>& rawValues) {
  const QMF::CQMFPtr<ICalibrationTransformator> decorated = RequireDecorated("MassToRawVector");
  const Coefficients coefficients = m_coefficients;
  std::vector<double> wrappedMasses;
  ConvertEach(masses, wrappedMasses, [&coefficients](double mass) {
    return Uncorrected(coefficients, mass, "MassToRawVector");
  });
  std::vector<double> result;
  decorated->MassToRawVector(wrappedMasses, result);
  rawValues.swap(result);
}

std::vector<double> HPCTransformator::GetCorrectionCoefficients() {
  return {m_coefficients.begin(), m_coefficients.end()};
}

void HPCTransformator::SetCorrectionCoefficients(const std::vector<double>& coefficients) {
  if (coefficients.size() != m_coefficients.size()) {
    ThrowFailure(__FILE__, __LINE__, std::string(kClassName) + "::SetCorrectionCoefficients",
                 kInvalidArgumentId,
                 "expects 3 coefficients (a0, a1, a2), not " + std::to_string(coefficients.size()));
  }
  for (std::size_t i = 0; i < m_coefficients.size(); ++i) m_coefficients[i] = coefficients[i];
}

}  // namespace Tavix::CCO::Transformation
