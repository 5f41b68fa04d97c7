// Fake transformators, decorators, checkers and HPC transformators for chain tests: in-process
// objects that implement the calibration interfaces, count the calls made on them and can be told
// to throw.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Tavix/CCO/CCO.h"
#include "Tavix/QMF/QMF.h"

namespace Tavix::Testing {

/// Throws the framework exception a fake is told to raise.
[[noreturn]] void ThrowFakeFailure(const std::string& what);

/// A plain transformator: mass = conversion(raw), identity unless told otherwise.
class FakeTransformator : public QMF::CQMF, public virtual CCO::ICalibrationTransformator {
 public:
  FakeTransformator() : CQMF(_Bool(true)) {}

  QMF::CQMFPtr<QMF::IObject> Clone() const override;
  QMF::CQMFPtr<QMF::IType> GetType() const override { return nullptr; }
  std::string ToString() const override { return "FakeTransformator"; }

  QMF::CQMFPtr<CCO::ICalibrationConstantsFunctional> GetCalibrationConstants() override {
    return constants;
  }
  void RawToMassVector(const std::vector<double>& rawValues, std::vector<double>& masses) override;
  double RawToMass(double rawValue) override;
  double MassToRaw(double mass) override { return mass; }
  void MassToRawVector(const std::vector<double>& masses, std::vector<double>& rawValues) override {
    rawValues = masses;
  }

  std::function<double(double)> conversion = [](double raw) { return raw; };
  QMF::CQMFPtr<CCO::ICalibrationConstantsFunctional> constants;
  bool throwOnConversion = false;
  /// When set, RawToMassVector returns only this many masses.
  std::int64_t vectorResultLimit = -1;
  int rawToMassCalls = 0;
  int rawToMassVectorCalls = 0;
};

/// A decorator that passes conversions through to the transformator it wraps.
class FakeDecorator : public QMF::CQMF,
                      public virtual CCO::ICalibrationTransformator,
                      public virtual CCO::ICalibrationTransformatorDecorator {
 public:
  explicit FakeDecorator(QMF::CQMFPtr<CCO::ICalibrationTransformator> inner = nullptr)
      : CQMF(_Bool(true)), decorated(std::move(inner)) {}

  QMF::CQMFPtr<QMF::IObject> Clone() const override;
  QMF::CQMFPtr<QMF::IType> GetType() const override { return nullptr; }
  std::string ToString() const override { return "FakeDecorator"; }

  QMF::CQMFPtr<CCO::ICalibrationConstantsFunctional> GetCalibrationConstants() override;
  void RawToMassVector(const std::vector<double>& rawValues, std::vector<double>& masses) override;
  double RawToMass(double rawValue) override;
  double MassToRaw(double mass) override;
  void MassToRawVector(const std::vector<double>& masses, std::vector<double>& rawValues) override;

  QMF::CQMFPtr<CCO::ICalibrationTransformator> GetDecoratedTransformator() override;
  void SetDecoratedTransformator(
      const QMF::CQMFPtr<CCO::ICalibrationTransformator>& transformator) override;

  QMF::CQMFPtr<CCO::ICalibrationTransformator> decorated;
  bool throwOnGetDecorated = false;
  bool throwOnSetDecorated = false;
  int getDecoratedCalls = 0;
  int setDecoratedCalls = 0;
};

/// Lower and upper bounds that a fake checker keeps, with call counts.
struct FakeBounds {
  double lower = 0.0;
  double upper = 0.0;
  bool throwOnSetUpper = false;
  bool throwOnGetUpper = false;
  int setCalls = 0;
};

class FakeRawBoundsChecker : public FakeDecorator,
                             public virtual CCO::ICalibrationTransformatorRawBoundsChecker {
 public:
  using FakeDecorator::FakeDecorator;
  QMF::CQMFPtr<QMF::IObject> Clone() const override;
  std::string ToString() const override { return "FakeRawBoundsChecker"; }
  double GetLowerRawBound() override { return bounds.lower; }
  void SetLowerRawBound(const double& bound) override;
  double GetUpperRawBound() override;
  void SetUpperRawBound(const double& bound) override;
  FakeBounds bounds;
};

class FakeIndexBoundsChecker : public FakeDecorator,
                               public virtual CCO::ICalibrationTransformatorIndexBoundsChecker {
 public:
  using FakeDecorator::FakeDecorator;
  QMF::CQMFPtr<QMF::IObject> Clone() const override;
  std::string ToString() const override { return "FakeIndexBoundsChecker"; }
  double GetLowerIndexBound() override { return bounds.lower; }
  void SetLowerIndexBound(const double& bound) override;
  double GetUpperIndexBound() override;
  void SetUpperIndexBound(const double& bound) override;
  FakeBounds bounds;
};

class FakeHPC : public FakeDecorator, public virtual CCO::ICalibrationTransformatorHPC {
 public:
  using FakeDecorator::FakeDecorator;
  QMF::CQMFPtr<QMF::IObject> Clone() const override;
  std::string ToString() const override { return "FakeHPC"; }
  std::vector<double> GetCorrectionCoefficients() override { return coefficients; }
  void SetCorrectionCoefficients(const std::vector<double>& values) override {
    coefficients = values;
  }
  std::vector<double> coefficients{0.0, 0.0, 0.0};
};

/// Makes a fake held by a counted pointer of its own class.
template <class T, class... Args>
QMF::CQMFPtr<T> MakeFake(Args&&... args) {
  return QMF::CQMFPtr<T>(new T(std::forward<Args>(args)...));
}

/// The fake seen as a transformator.
template <class T>
QMF::CQMFPtr<CCO::ICalibrationTransformator> AsTransformator(const QMF::CQMFPtr<T>& fake) {
  return QMF::CQMFPtr<CCO::ICalibrationTransformator>(fake);
}

}  // namespace Tavix::Testing
