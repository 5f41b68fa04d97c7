// Fakes that the hardening tests add to those of support/FakeChain.h: TOF1 and TOF2 constants
// objects that can be told to throw, a transformator whose GetCalibrationConstants throws, and an
// in-process factory that creates fake bounds checkers for the checker class identifiers.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Tavix/CCO/CCO.h"
#include "Tavix/QMF/QMF.h"
#include "support/FakeChain.h"

namespace Tavix::Testing {

/// The number of constants a TOF2 constants object holds.
inline constexpr int kTOF2ConstantCount = 5;

/// Shared body of the fake constants objects: constant n (counting from 1) is values[n - 1]; the
/// getter or setter of constant `throwOnGet` / `throwOnSet` throws instead (0: none throws).
template <class Interface>
class FakeConstantsBase : public QMF::CQMF, public virtual Interface {
 public:
  FakeConstantsBase() : CQMF(_Bool(true)) {}
  QMF::CQMFPtr<QMF::IType> GetType() const override { return nullptr; }

  double values[kTOF2ConstantCount] = {1.0, 2.0, 3.0, 4.0, 5.0};
  int throwOnGet = 0;
  int throwOnSet = 0;

 protected:
  double Get(int number) {
    if (number == throwOnGet) ThrowFakeFailure("GetConstant" + std::to_string(number));
    return values[number - 1];
  }
  void Set(int number, double value) {
    if (number == throwOnSet) ThrowFakeFailure("SetConstant" + std::to_string(number));
    values[number - 1] = value;
  }
};

/// Constants of a TOF1 calibration function: implements the TOF1 interface only.
class FakeTOF1Constants final : public FakeConstantsBase<CCO::ICalibrationConstantsFunctionalTOF1> {
 public:
  QMF::CQMFPtr<QMF::IObject> Clone() const override;
  std::string ToString() const override { return "FakeTOF1Constants"; }
  double GetConstant1() override { return Get(1); }
  void SetConstant1(const double& value) override { Set(1, value); }
  double GetConstant2() override { return Get(2); }
  void SetConstant2(const double& value) override { Set(2, value); }
  double GetConstant3() override { return Get(3); }
  void SetConstant3(const double& value) override { Set(3, value); }
};

/// Constants of a TOF2 calibration function (and so of TOF1 as well).
class FakeTOF2Constants final : public FakeConstantsBase<CCO::ICalibrationConstantsFunctionalTOF2> {
 public:
  QMF::CQMFPtr<QMF::IObject> Clone() const override;
  std::string ToString() const override { return "FakeTOF2Constants"; }
  double GetConstant1() override { return Get(1); }
  void SetConstant1(const double& value) override { Set(1, value); }
  double GetConstant2() override { return Get(2); }
  void SetConstant2(const double& value) override { Set(2, value); }
  double GetConstant3() override { return Get(3); }
  void SetConstant3(const double& value) override { Set(3, value); }
  double GetConstant4() override { return Get(4); }
  void SetConstant4(const double& value) override { Set(4, value); }
  double GetConstant5() override { return Get(5); }
  void SetConstant5(const double& value) override { Set(5, value); }
};

/// A plain transformator whose GetCalibrationConstants can be told to throw.
class ConstantsFailingTransformator final : public FakeTransformator {
 public:
  QMF::CQMFPtr<QMF::IObject> Clone() const override;
  QMF::CQMFPtr<CCO::ICalibrationConstantsFunctional> GetCalibrationConstants() override;
  bool throwOnGetConstants = false;
};

/// Registers, for its lifetime, an in-process factory whose raw-bounds and index-bounds checker
/// classes (the reference identifiers, version "2.1.73.0") create FakeRawBoundsChecker and
/// FakeIndexBoundsChecker objects around the first creation argument with the two Real64 bounds.
/// While `FailCreation(true)` is in force, creation throws a framework exception instead.
class FakeCheckerFactoryRegistration {
 public:
  FakeCheckerFactoryRegistration();
  ~FakeCheckerFactoryRegistration();
  FakeCheckerFactoryRegistration(const FakeCheckerFactoryRegistration&) = delete;
  FakeCheckerFactoryRegistration& operator=(const FakeCheckerFactoryRegistration&) = delete;

  static void FailCreation(bool fail) noexcept;

 private:
  QMF::CQMFPtr<QMF::IObjectFactory> m_factory;
};

}  // namespace Tavix::Testing
