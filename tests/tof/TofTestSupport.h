// Test doubles and a fixture for the CalibrationTOFUtilities tests: mock constants objects, a
// constants object of no TOF kind, and the component under test.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "Tavix/CCO/CCO.h"
#include "Tavix/QMF/QMF.h"
#include "calibration/CalibrationTOFUtilities.h"
#include "support/CatchException.h"
#include "support/FakeChain.h"
#include "support/LiveObjectTest.h"

namespace Tavix::Testing {

/// Constants of the TOF1 kind only.
class MockTOF1Constants : public QMF::CQMF,
                          public virtual CCO::ICalibrationConstantsFunctionalTOF1 {
 public:
  MockTOF1Constants() : CQMF(_Bool(true)) {}
  MOCK_METHOD(QMF::CQMFPtr<QMF::IObject>, Clone, (), (const, override));
  QMF::CQMFPtr<QMF::IType> GetType() const override { return nullptr; }
  MOCK_METHOD(double, GetConstant1, (), (override));
  MOCK_METHOD(void, SetConstant1, (const double&), (override));
  MOCK_METHOD(double, GetConstant2, (), (override));
  MOCK_METHOD(void, SetConstant2, (const double&), (override));
  MOCK_METHOD(double, GetConstant3, (), (override));
  MOCK_METHOD(void, SetConstant3, (const double&), (override));
};

/// Constants of the TOF2 kind, and through it of the TOF1 kind too.
class MockTOF2Constants : public QMF::CQMF,
                          public virtual CCO::ICalibrationConstantsFunctionalTOF2 {
 public:
  MockTOF2Constants() : CQMF(_Bool(true)) {}
  MOCK_METHOD(QMF::CQMFPtr<QMF::IObject>, Clone, (), (const, override));
  QMF::CQMFPtr<QMF::IType> GetType() const override { return nullptr; }
  MOCK_METHOD(double, GetConstant1, (), (override));
  MOCK_METHOD(void, SetConstant1, (const double&), (override));
  MOCK_METHOD(double, GetConstant2, (), (override));
  MOCK_METHOD(void, SetConstant2, (const double&), (override));
  MOCK_METHOD(double, GetConstant3, (), (override));
  MOCK_METHOD(void, SetConstant3, (const double&), (override));
  MOCK_METHOD(double, GetConstant4, (), (override));
  MOCK_METHOD(void, SetConstant4, (const double&), (override));
  MOCK_METHOD(double, GetConstant5, (), (override));
  MOCK_METHOD(void, SetConstant5, (const double&), (override));
};

/// A constants object of neither TOF kind.
class OtherConstants : public QMF::CQMF, public virtual CCO::ICalibrationConstantsFunctional {
 public:
  OtherConstants() : CQMF(_Bool(true)) {}
  QMF::CQMFPtr<QMF::IObject> Clone() const override {
    return QMF::CQMFPtr<QMF::IObject>(new OtherConstants(*this));
  }
  QMF::CQMFPtr<QMF::IType> GetType() const override { return nullptr; }
};

/// A mock held by a counted pointer of its own class; Strictness is ::testing::StrictMock,
/// NiceMock or NaggyMock.
template <template <class> class Strictness, class Mock>
QMF::CQMFPtr<Strictness<Mock>> MakeMock() {
  return QMF::CQMFPtr<Strictness<Mock>>(new Strictness<Mock>());
}

/// A fake transformator whose constants object is `constants` (which may be null).
inline QMF::CQMFPtr<FakeTransformator> TransformatorWith(
    const QMF::CQMFPtr<CCO::ICalibrationConstantsFunctional>& constants) {
  auto transformator = MakeFake<FakeTransformator>();
  transformator->constants = constants;
  return transformator;
}

/// The counts of references to a transformator and its constants object, read before a call
/// and compared after it.
struct RefCounts {
  std::uint32_t transformator;
  std::uint32_t constants;
  template <class T, class C>
  static RefCounts Of(const T& transformator, const C& constants) {
    return {transformator ? RefCount(transformator.Get()) : 0,
            constants ? RefCount(constants.Get()) : 0};
  }
  bool operator==(const RefCounts& other) const {
    return transformator == other.transformator && constants == other.constants;
  }
};

inline std::ostream& operator<<(std::ostream& out, const RefCounts& counts) {
  return out << "{transformator " << counts.transformator << ", constants " << counts.constants
             << "}";
}

/// Holds the component under test, created and released inside each test's live-object check.
class TofTest : public LiveObjectTest {
 protected:
  void SetUp() override {
    LiveObjectTest::SetUp();
    utilities = QMF::CQMFPtr<CCO::ICalibrationTOFUtilities>(
        CCO::Utilities::CalibrationTOFUtilities::CreateObject());
    ASSERT_TRUE(utilities);
  }
  void TearDown() override {
    utilities = nullptr;
    LiveObjectTest::TearDown();
  }

  QMF::CQMFPtr<CCO::ICalibrationTOFUtilities> utilities;
};

}  // namespace Tavix::Testing
