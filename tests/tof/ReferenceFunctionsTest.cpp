// Tests of GetMainCalibConstants and SetMainCalibConstants against the reference TOF1 and TOF2
// calibration functions of Tavix.CCO.Transformation, loaded as a host loads them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "TofTestSupport.h"
#include "support/ModulePaths.h"

namespace Tavix::Testing {
namespace {

using TransformatorPtr = QMF::CQMFPtr<CCO::ICalibrationTransformator>;

// Preset in output variables before a read. No test passes or expects this value as a constant, so
// finding it afterwards means the call did not write that output.
constexpr double kUntouched = -777.0;
// Lines of the ObjectInvalid1 exceptions of the five-constant Get and Set.
constexpr std::int32_t kGetTOF2Line = 61;
// Both numbers are compared exactly with GetLine(), so they have to change whenever the lines
// reported by those exceptions move.
constexpr std::int32_t kSetTOF2Line = 97;
// A flight time in ns inside the working range of the constants below (about 570 Da).
constexpr double kRaw = 60000.0;

class ReferenceFunctionsTest : public TofTest {
 protected:
  // Runs once, ahead of the first test's SetUp, so that whatever the loaded module keeps alive is
  // not created in the middle of a test.
  static void SetUpTestSuite() { QMF::LoadModule(kTransformationModulePath); }
};

// Boxes each double as a Real64 object and passes them on in list order, so position decides which
// constant a value becomes: three for TOF1, five for TOF2.
TransformatorPtr CreateFunction(const QMF_GUID& classId, std::initializer_list<double> constants) {
  std::vector<QMF::CQMFPtr<QMF::IObject>> args;
  for (const double constant : constants) args.emplace_back(QMF::Real64::Create(constant));
  return TransformatorPtr(QMF::CreateQMFObjectWithArgs(classId, CCO::kComponentVersion, args));
}

TEST_F(ReferenceFunctionsTest, TheTOF1FunctionsConstantsAreReadAndReplacedInPlace) {
  const auto function = CreateFunction(CCO::TOF1CalibrationFunctionClassId(), {50.0, 2500.0, 0.01});
  ASSERT_TRUE(function);
  const auto constants = function->GetCalibrationConstants();
  // Taken while both local pointers are held, so their holds count equally in this snapshot and
  // the last one. Any difference is a reference that Get or Set leaked or dropped.
  const RefCounts before = RefCounts::Of(function, constants);
  double c1 = kUntouched, c2 = kUntouched, c3 = kUntouched;
  utilities->GetMainCalibConstants(function, c1, c2, c3);
  EXPECT_EQ(c1, 50.0);
  EXPECT_EQ(c2, 2500.0);
  EXPECT_EQ(c3, 0.01);

  utilities->SetMainCalibConstants(function, 40.0, 2600.0, -0.02);
  // A function built afresh from the same constants serves as the reference. Exact equality at
  // kRaw shows that the write reaches the conversion itself and not just the values read back.
  const auto expected =
      CreateFunction(CCO::TOF1CalibrationFunctionClassId(), {40.0, 2600.0, -0.02});
  EXPECT_EQ(function->RawToMass(kRaw), expected->RawToMass(kRaw));
  utilities->GetMainCalibConstants(function, c1, c2, c3);
  EXPECT_EQ(c2, 2600.0);
  EXPECT_EQ(RefCounts::Of(function, constants), before);
}

TEST_F(ReferenceFunctionsTest, TheTOF1FunctionIsRefusedByTheFiveConstantOverloads) {
  const auto function = CreateFunction(CCO::TOF1CalibrationFunctionClassId(), {50.0, 2500.0, 0.01});
  const auto constants = function->GetCalibrationConstants();
  const RefCounts before = RefCounts::Of(function, constants);
  double c[5] = {kUntouched, kUntouched, kUntouched, kUntouched, kUntouched};
  const auto readFailure = CatchFrameworkException(
      [&] { utilities->GetMainCalibConstants(function, c[0], c[1], c[2], c[3], c[4]); });
  ASSERT_TRUE(readFailure);
  EXPECT_EQ(readFailure->GetLine(), kGetTOF2Line);
  // Even the first three outputs, which a TOF1 function could supply, must stay unwritten when the
  // read is refused.
  EXPECT_THAT(c, ::testing::Each(kUntouched));
  const auto writeFailure = CatchFrameworkException(
      [&] { utilities->SetMainCalibConstants(function, 1.0, 2.0, 3.0, 4.0, 5.0); });
  ASSERT_TRUE(writeFailure);
  EXPECT_EQ(writeFailure->GetLine(), kSetTOF2Line);
  double c1 = 0.0, c2 = 0.0, c3 = 0.0;
  utilities->GetMainCalibConstants(function, c1, c2, c3);
  // The refused call passed 2.0 for this constant, so reading 2500.0 shows that it was rejected
  // before the second constant was stored.
  EXPECT_EQ(c2, 2500.0) << "a refused write changed a constant";
  EXPECT_EQ(RefCounts::Of(function, constants), before);
}

TEST_F(ReferenceFunctionsTest, TheTOF2FunctionServesBothOverloads) {
  const auto function =
      CreateFunction(CCO::TOF2CalibrationFunctionClassId(), {50.0, 2500.0, 0.01, 1e-5, -1e-9});
  ASSERT_TRUE(function);
  const auto constants = function->GetCalibrationConstants();
  const RefCounts before = RefCounts::Of(function, constants);
  double c[5] = {kUntouched, kUntouched, kUntouched, kUntouched, kUntouched};
  utilities->GetMainCalibConstants(function, c[0], c[1], c[2], c[3], c[4]);
  EXPECT_THAT(c, ::testing::ElementsAre(50.0, 2500.0, 0.01, 1e-5, -1e-9));

  utilities->SetMainCalibConstants(function, 45.0, 2400.0, 0.02, 2e-5, 1e-9);
  const auto expected =
      CreateFunction(CCO::TOF2CalibrationFunctionClassId(), {45.0, 2400.0, 0.02, 2e-5, 1e-9});
  EXPECT_EQ(function->RawToMass(kRaw), expected->RawToMass(kRaw));

  // The three-constant overloads reach constants 1 to 3 of the same object.
  utilities->SetMainCalibConstants(function, 55.0, 2450.0, 0.0);
  // The presets matter most for c3: its expected value is 0.0, which a zero-initialised variable
  // would show even without a read.
  double c1 = kUntouched, c2 = kUntouched, c3 = kUntouched;
  utilities->GetMainCalibConstants(function, c1, c2, c3);
  EXPECT_EQ(c1, 55.0);
  EXPECT_EQ(c2, 2450.0);
  EXPECT_EQ(c3, 0.0);
  utilities->GetMainCalibConstants(function, c[0], c[1], c[2], c[3], c[4]);
  // 2e-5 comes from the earlier five-constant write; the function was created with 1e-5.
  EXPECT_EQ(c[3], 2e-5) << "the TOF1 write touched constant 4";
  EXPECT_EQ(RefCounts::Of(function, constants), before);
}

TEST_F(ReferenceFunctionsTest, ConstantsAreReachedThroughADecoratingChain) {
  const auto function =
      CreateFunction(CCO::TOF2CalibrationFunctionClassId(), {50.0, 2500.0, 0.01, 1e-5, -1e-9});
  const TransformatorPtr checker(QMF::CreateQMFObjectWithArgs(CCO::RawBoundsCheckerClassId(), 3,
                                                              function, QMF::Real64::Create(1000.0),
                                                              QMF::Real64::Create(200000.0)));
  ASSERT_TRUE(checker);
  // No local holds the constants object here. Each snapshot fetches it through a temporary
  // pointer, which adds the same hold both times.
  const RefCounts before = RefCounts::Of(checker, function->GetCalibrationConstants());
  // Written through the checker but read back from the wrapped function directly, so the change
  // from 50.0 to 60.0 proves that the call got through to the inner object.
  utilities->SetMainCalibConstants(checker, 60.0, 2500.0, 0.01, 1e-5, -1e-9);
  double c[5] = {};
  utilities->GetMainCalibConstants(function, c[0], c[1], c[2], c[3], c[4]);
  EXPECT_EQ(c[0], 60.0);
  EXPECT_EQ(RefCounts::Of(checker, function->GetCalibrationConstants()), before);
}

}  // namespace
}  // namespace Tavix::Testing
