// The chain operations on the reference calibration components of the transformation module:
// checkers created through the framework are real ones that refuse out-of-range raw values.
#include <gtest/gtest.h>

#include <vector>

#include "chains/ChainKinds.h"
#include "support/LiveObjectTest.h"
#include "support/ModulePaths.h"

namespace Tavix::Testing {
namespace {

/// TOF1 constants c1, c2, c3 of the time law t = c1 + c2·√m + c3·m. With 1, 2, 1 the law is
/// t = (1 + √m)², so m = (√t − 1)²: flight times that are squares give whole masses, exactly.
constexpr double kC1 = 1.0;
constexpr double kC2 = 2.0;
constexpr double kC3 = 1.0;
/// Flight times and their masses by m = (√t − 1)².
constexpr double kInsideTime = 16.0;
constexpr double kInsideMass = 9.0;
constexpr double kAboveTime = 25.0;
constexpr double kAboveMass = 16.0;
constexpr double kBelowTime = 9.0;
constexpr double kBelowMass = 4.0;
/// Raw bounds that hold kInsideTime and neither kBelowTime nor kAboveTime.
constexpr double kLowerRaw = 10.0;
constexpr double kUpperRaw = 20.0;

QMF::CQMFPtr<QMF::IObject> Create(const QMF_GUID& classId,
                                  const std::vector<QMF::CQMFPtr<QMF::IObject>>& args) {
  return QMF::CreateQMFObjectWithArgs(classId, CCO::kComponentVersion, args);
}

TransformatorPtr CreateTOF1() {
  return TransformatorPtr(Create(CCO::TOF1CalibrationFunctionClassId(),
                                 {QMF::CQMFPtr<QMF::IObject>(QMF::Real64::Create(kC1)),
                                  QMF::CQMFPtr<QMF::IObject>(QMF::Real64::Create(kC2)),
                                  QMF::CQMFPtr<QMF::IObject>(QMF::Real64::Create(kC3))}));
}

TransformatorPtr CreatePlainDecorator(const TransformatorPtr& inner) {
  return TransformatorPtr(
      Create(CCO::PlainDecoratorClassId(), {QMF::CQMFPtr<QMF::IObject>(inner)}));
}

class TransformationModuleTest : public LiveObjectTest {
 protected:
  // The module stays loaded and registered for the rest of the process. One object of each class
  // used is made and dropped here, so that whatever the module builds once on first use is not
  // counted as left alive by the first test.
  static void SetUpTestSuite() {
    QMF::LoadModule(kTransformationModulePath);
    const TransformatorPtr tof1 = CreateTOF1();
    const TransformatorPtr decorator = CreatePlainDecorator(tof1);
    MakeUtilities()->SetRawBounds(decorator, kLowerRaw, kUpperRaw);
    MakeUtilities()->SetIndexBounds(decorator, 0, 1);
  }

  QMF::CQMFPtr<CCO::ICalibrationUtilities> m_utilities = MakeUtilities();
};

// The closed form the module inverts the law with is exact at these points (whole square roots,
// exact quotients); EXPECT_DOUBLE_EQ's four units in the last place leave room for another order
// of the same operations.
TEST_F(TransformationModuleTest, ACreatedRawBoundsCheckerRefusesRawValuesOutsideItsBounds) {
  const TransformatorPtr tof1 = CreateTOF1();
  ASSERT_TRUE(tof1);
  ASSERT_DOUBLE_EQ(tof1->RawToMass(kAboveTime), kAboveMass);
  {
    const TransformatorPtr checker = m_utilities->SetRawBounds(tof1, kLowerRaw, kUpperRaw);
    ASSERT_TRUE(checker);
    EXPECT_TRUE(m_utilities->FindRawBoundsChecker(checker) == checker);
    EXPECT_TRUE(m_utilities->GetInnermostTransformator(checker) == tof1);
    double lower = 0.0;
    double upper = 0.0;
    ASSERT_TRUE(m_utilities->GetRawBounds(checker, lower, upper));
    EXPECT_EQ(lower, kLowerRaw);
    EXPECT_EQ(upper, kUpperRaw);

    EXPECT_DOUBLE_EQ(checker->RawToMass(kInsideTime), kInsideMass);
    EXPECT_THROW(checker->RawToMass(kAboveTime), QMF::CQMFPtr<QMF::IException>);
    EXPECT_THROW(checker->RawToMass(kBelowTime), QMF::CQMFPtr<QMF::IException>);

    // Removing the checker gives back the calibration function, which converts every value.
    const TransformatorPtr unbounded = m_utilities->RemoveRawBoundsChecker(checker);
    EXPECT_TRUE(unbounded == tof1);
    EXPECT_DOUBLE_EQ(unbounded->RawToMass(kAboveTime), kAboveMass);
    EXPECT_DOUBLE_EQ(unbounded->RawToMass(kBelowTime), kBelowMass);
  }
  EXPECT_EQ(RefCount(tof1.Get()), 1u);
}

TEST_F(TransformationModuleTest, ARealCheckerInsideAChainIsReboundAndSplicedOutInPlace) {
  const TransformatorPtr tof1 = CreateTOF1();
  const TransformatorPtr checker = m_utilities->SetRawBounds(tof1, kLowerRaw, kUpperRaw);
  const TransformatorPtr chain = CreatePlainDecorator(checker);
  ASSERT_TRUE(chain);
  EXPECT_THROW(chain->RawToMass(kAboveTime), QMF::CQMFPtr<QMF::IException>);

  // The checker is found under the decorator and widened in place: the chain sees it at once.
  EXPECT_TRUE(m_utilities->SetRawBounds(chain, kLowerRaw, kAboveTime) == checker);
  EXPECT_DOUBLE_EQ(chain->RawToMass(kAboveTime), kAboveMass);
  EXPECT_THROW(chain->RawToMass(kBelowTime), QMF::CQMFPtr<QMF::IException>);

  // Spliced out, the decorator wraps the calibration function directly.
  EXPECT_TRUE(m_utilities->RemoveRawBoundsChecker(chain) == chain);
  EXPECT_FALSE(m_utilities->HasRawBoundsChecker(chain));
  EXPECT_DOUBLE_EQ(chain->RawToMass(kBelowTime), kBelowMass);
  EXPECT_TRUE(m_utilities->GetInnermostTransformator(chain) == tof1);
}

TEST_F(TransformationModuleTest, ACreatedIndexBoundsCheckerHoldsTheIntBoundsItWasGiven) {
  const TransformatorPtr tof1 = CreateTOF1();
  const TransformatorPtr checker = m_utilities->SetIndexBounds(tof1, -3, 7);
  ASSERT_TRUE(checker);
  EXPECT_TRUE(m_utilities->HasIndexBoundsChecker(checker));
  EXPECT_FALSE(m_utilities->HasRawBoundsChecker(checker));
  std::int32_t lower = 0;
  std::int32_t upper = 0;
  ASSERT_TRUE(m_utilities->GetIndexBounds(checker, lower, upper));
  EXPECT_EQ(lower, -3);
  EXPECT_EQ(upper, 7);
  EXPECT_TRUE(m_utilities->RemoveIndexBoundsChecker(checker) == tof1);
}

}  // namespace
}  // namespace Tavix::Testing
