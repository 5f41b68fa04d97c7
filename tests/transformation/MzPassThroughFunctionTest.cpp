// Tests of the m/z pass-through calibration function: values that are m/z pass unchanged both
// ways, others are refused, and an HPC transformator around it corrects m/z by its polynomial.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "TransformationTestSupport.h"

namespace Tavix::Testing {
namespace {

using ::testing::HasSubstr;
using TransformatorPtr = QMF::CQMFPtr<CCO::ICalibrationTransformator>;

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class MzPassThroughFunctionTest : public TransformationTest {};

// The class id goes in alone because this class takes no creation arguments; a single extra one
// makes creation throw, as a later test shows.
TransformatorPtr CreateMzFunction() {
  return CreateComponent<CCO::ICalibrationTransformator>(CCO::MzPassThroughFunctionClassId());
}

// Compares representations, not values: == would accept 0.0 for -0.0 and would reject a NaN
// compared with itself.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

// Every finite positive double is an m/z: the smallest subnormal, ordinary masses, the largest.
const double kMzValues[] = {std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::min(),
                            0.5,
                            118.08625505,
                            1521.971475,
                            1e300,
                            std::numeric_limits<double>::max()};

// What is no m/z: zero of either sign, negatives, and the values that are not finite.
const double kRefusedValues[] = {0.0,
                                 -0.0,
                                 -1.0,
                                 -std::numeric_limits<double>::denorm_min(),
                                 std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity()};

TEST_F(MzPassThroughFunctionTest, FinitePositiveValuesPassUnchangedBothWaysScalarAndVector) {
  const TransformatorPtr function = CreateMzFunction();
  ASSERT_TRUE(function);
  for (const double value : kMzValues) {
    // Comparing bits leaves no room for arithmetic on the way: even doubling and halving again
    // would turn the largest double into infinity.
    EXPECT_TRUE(SameBits(function->RawToMass(value), value)) << value;
    EXPECT_TRUE(SameBits(function->MassToRaw(value), value)) << value;
  }
  const std::vector<double> values(std::begin(kMzValues), std::end(kMzValues));
  std::vector<double> masses;
  function->RawToMassVector(values, masses);
  // Plain == is enough here, since the list holds neither a zero nor a NaN, the values on which ==
  // and a bit comparison disagree.
  EXPECT_EQ(masses, values);
  std::vector<double> raws;
  function->MassToRawVector(values, raws);
  EXPECT_EQ(raws, values);
}

TEST_F(MzPassThroughFunctionTest, ValuesThatAreNoMzAreRefusedByNameAndLeaveVectorsAsTheyWere) {
  const TransformatorPtr function = CreateMzFunction();
  for (const double value : kRefusedValues) {
    const auto toMass = CatchFrameworkException([&] { function->RawToMass(value); });
    // Must be an ASSERT, because the next lines dereference the caught exception.
    ASSERT_TRUE(toMass) << value;
    EXPECT_EQ(toMass->GetId(), "Tavix.QMF.Exception.InvalidArgument");
    EXPECT_THAT(toMass->GetMessage(), HasSubstr("is no m/z")) << value;
    EXPECT_TRUE(CatchFrameworkException([&] { function->MassToRaw(value); })) << value;

    // The refused value stands between two good ones, so a conversion that wrote its output as it
    // went would already have stored 500 when it failed. The output starts with two elements
    // rather than three, so a resize ahead of the check would show as well.
    const std::vector<double> values = {500.0, value, 600.0};
    std::vector<double> out = {1.0, 2.0};
    EXPECT_TRUE(CatchFrameworkException([&] { function->RawToMassVector(values, out); })) << value;
    EXPECT_EQ(out, (std::vector<double>{1.0, 2.0})) << value;
    EXPECT_TRUE(CatchFrameworkException([&] { function->MassToRawVector(values, out); })) << value;
    EXPECT_EQ(out, (std::vector<double>{1.0, 2.0})) << value;
  }
  const auto negative = CatchFrameworkException([&] { function->RawToMass(-2.5); });
  ASSERT_TRUE(negative);
  EXPECT_THAT(negative->GetMessage(), HasSubstr("-2.5"));
}

TEST_F(MzPassThroughFunctionTest, HasNoConstantsAndIsCreatedWithoutArguments) {
  const TransformatorPtr function = CreateMzFunction();
  // The constants pointer is null for this function, so code that handles transformators in
  // general has to test it before use.
  EXPECT_FALSE(function->GetCalibrationConstants());
  EXPECT_EQ(function->GetType()->GetFullName(), "Tavix.CCO.Transformation.MzPassThroughFunction");
  const TransformatorPtr clone(function->Clone());
  ASSERT_TRUE(clone);
  EXPECT_FALSE(clone.IsSameObject(function));
  EXPECT_EQ(clone->RawToMass(321.5), 321.5);

  const auto withArgument = CatchFrameworkException([] {
    CreateComponent<QMF::IObject>(CCO::MzPassThroughFunctionClassId(), QMF::Real64::Create(1.0));
  });
  ASSERT_TRUE(withArgument);
  EXPECT_EQ(withArgument->GetId(), "Tavix.QMF.Exception.ArgumentCountMismatch");
}

TEST_F(MzPassThroughFunctionTest, AnHpcTransformatorAroundItCorrectsMzByItsPolynomial) {
  // p = a0 + a1·m + a2·m² ppm; the corrected m/z is m / (1 + p·1e-6), as the HPC transformator
  // computes it over any function (here the raw value is the m/z itself).
  constexpr double kA0 = 3.0;
  constexpr double kA1 = -2e-3;
  constexpr double kA2 = 1e-7;
  constexpr double kPerMillion = 1e-6;
  // All three coefficients have the same type, so a swapped order would still compile: the wrapped
  // function comes first, then a0, a1 and a2.
  const TransformatorPtr chain = CreateComponent<CCO::ICalibrationTransformator>(
      CCO::HPCTransformatorClassId(), QMF::CQMFPtr<QMF::IObject>(CreateMzFunction()),
      QMF::Real64::Create(kA0), QMF::Real64::Create(kA1), QMF::Real64::Create(kA2));
  ASSERT_TRUE(chain);
  for (const double mz : {118.08625505, 622.028961, 2721.894826}) {
    // Horner form. For 622.028961 it gives p = 3 - 1.244058 + 0.038692 = 1.794634 ppm, which
    // lowers the m/z by about 0.0011. For 2721.894826 p is about -1.7029, so the three values
    // cover corrections in both directions.
    const double p = kA0 + mz * (kA1 + mz * kA2);
    // Exact equality holds only while this expression rounds as the transformator does; regrouping
    // the polynomial or the scale in either place can change the last bit.
    EXPECT_EQ(chain->RawToMass(mz), mz / (1.0 + kPerMillion * p)) << mz;
    // The tolerance grows with the value: mz times 2^-52 is one to two spacings of doubles at mz,
    // so four times that allows 4 to 8 spacings, about 1.05e-13 for 118.08625505.
    EXPECT_NEAR(chain->MassToRaw(chain->RawToMass(mz)), mz, 4 * mz * 0x1p-52) << mz;
  }
  // The formula alone would map 0 to 0 / (1 + 3e-6) = 0, so the exception shows that zero stays
  // refused inside a chain.
  EXPECT_TRUE(CatchFrameworkException([&] { chain->RawToMass(0.0); }));
}

}  // namespace
}  // namespace Tavix::Testing
