// Tests of the creation arguments of the module's classes: wrong counts, wrong kinds and null
// transformators are refused with an exception that names the argument.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TransformationTestSupport.h"
#include "support/FakeChain.h"

namespace Tavix::Testing {
namespace {

using ::testing::HasSubstr;
using Args = std::vector<QMF::CQMFPtr<QMF::IObject>>;

// Drives the creation of the module's classes by class id with argument lists and checks how each
// attempt ends. The first test runs a table of bad lists through one loop, which compares the
// exception's id, argument text and function name with the row. The second test covers the one
// place where null is legal, the transformator of the two bounds checkers. Arguments are plain
// framework objects, so a wrong kind or count shows up when the object is created, not when the
// test is compiled.
class CreationArgumentsTest : public TransformationTest {};

TEST_F(CreationArgumentsTest, WrongArgumentsAreRefusedNamingTheArgument) {
  // The value 1.0 has no bearing on the outcome, since the rows are refused for count, kind or
  // null. One object can therefore fill several places of a row.
  const QMF::CQMFPtr<QMF::IObject> real(QMF::Real64::Create(1.0));
  // Spells the same number as the Real64 above, so a refusal shows that text is not parsed into a
  // number.
  const QMF::CQMFPtr<QMF::IObject> text(QMF::String::Create("1.0"));
  // An Int32 of 1 would fit a Real64 without loss; its refusal shows that the kind must match
  // exactly.
  const QMF::CQMFPtr<QMF::IObject> integer(QMF::Int32::Create(1));
  // A null still takes up a place in the list: {none, real, real} counts as 3 arguments, passes
  // the count check and must fail as an invalid argument instead.
  const QMF::CQMFPtr<QMF::IObject> none;
  const QMF::CQMFPtr<QMF::IObject> transformator(AsTransformator(MakeFake<FakeTransformator>()));
  // A constants object is a framework object but no transformator.
  const QMF::CQMFPtr<QMF::IObject> constants(
      CreateTOF1Function(0.0, 1.0, 0.0)->GetCalibrationConstants());

  struct TestCase {
    const char* what;          // the mistake
    QMF_GUID classId;          // the class asked for
    Args args;                 // the arguments given
    const char* id;            // the exception's id
    // Matched as a substring, so a row may give only the part that matters to it. Argument numbers
    // in it start at 1: the integer at index 3 of the HPC row is "argument 4 (a2)".
    const char* argumentText;  // expected in its argument text
  };
  const char* const kCount = "Tavix.QMF.Exception.ArgumentCountMismatch";
  const char* const kInvalid = "Tavix.QMF.Exception.InvalidArgument";
  // Keep to one mistake per row: count rows hold only acceptable kinds, and the other rows have
  // the right count. The expected message then doesn't depend on which check runs first.
  const TestCase kCases[] = {
      // Counts: one too few, one too many, none.
      {"TOF1 function with 2",
       CCO::TOF1CalibrationFunctionClassId(),
       {real, real},
       kCount,
       "the TOF1 calibration function takes 3 arguments, not 2"},
      {"TOF1 function with 5",
       CCO::TOF1CalibrationFunctionClassId(),
       {real, real, real, real, real},
       kCount,
       "takes 3 arguments, not 5"},
      {"TOF2 function with 3",
       CCO::TOF2CalibrationFunctionClassId(),
       {real, real, real},
       kCount,
       "the TOF2 calibration function takes 5 arguments, not 3"},
      {"TOF1 constants with 0",
       CCO::TOF1ConstantsClassId(),
       {},
       kCount,
       "the TOF1 constants object takes 3 arguments, not 0"},
      {"TOF2 constants with 4",
       CCO::TOF2ConstantsClassId(),
       {real, real, real, real},
       kCount,
       "takes 5 arguments, not 4"},
      {"raw checker with 2",
       CCO::RawBoundsCheckerClassId(),
       {transformator, real},
       kCount,
       "the raw-bounds checker takes 3 arguments, not 2"},
      {"index checker with 4",
       CCO::IndexBoundsCheckerClassId(),
       {transformator, real, real, real},
       kCount,
       "the index-bounds checker takes 3 arguments"},
      {"HPC with 3",
       CCO::HPCTransformatorClassId(),
       {transformator, real, real},
       kCount,
       "the HPC transformator takes 4 arguments, not 3"},
      {"plain decorator with 2",
       CCO::PlainDecoratorClassId(),
       {transformator, real},
       kCount,
       "the plain decorator takes 1 argument, not 2"},
      // Numbers of another kind, or null, where a Real64 belongs: first, middle and last place.
      {"TOF1 function, Int32 constant",
       CCO::TOF1CalibrationFunctionClassId(),
       {real, integer, real},
       kInvalid,
       "argument 2 (constant 2) must be a Real64"},
      {"TOF1 function, null constant",
       CCO::TOF1CalibrationFunctionClassId(),
       {none, real, real},
       kInvalid,
       "argument 1 (constant 1) must be a Real64"},
      {"TOF2 function, String constant",
       CCO::TOF2CalibrationFunctionClassId(),
       {real, real, real, real, text},
       kInvalid,
       "argument 5 (constant 5) must be a Real64"},
      {"TOF2 constants, String constant",
       CCO::TOF2ConstantsClassId(),
       {real, real, real, text, real},
       kInvalid,
       "argument 4 (constant 4) must be a Real64"},
      {"raw checker, String lower bound",
       CCO::RawBoundsCheckerClassId(),
       {transformator, text, real},
       kInvalid,
       "argument 2 (lower bound) must be a Real64"},
      {"index checker, null upper bound",
       CCO::IndexBoundsCheckerClassId(),
       {transformator, real, none},
       kInvalid,
       "argument 3 (upper bound) must be a Real64"},
      {"HPC, Int32 a2",
       CCO::HPCTransformatorClassId(),
       {transformator, real, real, integer},
       kInvalid,
       "argument 4 (a2) must be a Real64"},
      // Transformators: missing where one is needed, or an object of another kind.
      {"HPC around null",
       CCO::HPCTransformatorClassId(),
       {none, real, real, real},
       kInvalid,
       "argument 1 (transformator) must not be null"},
      {"plain decorator around null",
       CCO::PlainDecoratorClassId(),
       {none},
       kInvalid,
       "argument 1 (transformator) must not be null"},
      {"raw checker around a number",
       CCO::RawBoundsCheckerClassId(),
       {real, real, real},
       kInvalid,
       "argument 1 (transformator) must be an ICalibrationTransformator"},
      {"plain decorator around constants",
       CCO::PlainDecoratorClassId(),
       {constants},
       kInvalid,
       "argument 1 (transformator) must be an ICalibrationTransformator"},
  };
  for (const TestCase& c : kCases) {
    const auto failure = CatchFrameworkException(
        [&] { QMF::CreateQMFObjectWithArgs(c.classId, CCO::kComponentVersion, c.args); });
    // Must stay an ASSERT, because the lines below dereference the failure. It ends the whole
    // test, so rows after one that was wrongly created are not tried.
    ASSERT_TRUE(failure) << c.what << ": created";
    EXPECT_EQ(failure->GetId(), c.id) << c.what;
    EXPECT_THAT(failure->GetArgument(), HasSubstr(c.argumentText)) << c.what;
    // Ties the refusal to the creation step; the same id thrown from some other function would not
    // pass.
    EXPECT_THAT(failure->GetFunction(), HasSubstr("::CreateObject")) << c.what;
  }
}

// The counterpart of the null rows above: the HPC transformator and the plain decorator refuse a
// null transformator, while both checkers can be created empty and given one later.
TEST_F(CreationArgumentsTest, CheckersAloneAcceptANullTransformator) {
  const QMF::CQMFPtr<QMF::IObject> none;
  for (const QMF_GUID& classId :
       {CCO::RawBoundsCheckerClassId(), CCO::IndexBoundsCheckerClassId()}) {
    // Asks for the decorator interface, since that is where the wrapped transformator can be read
    // back. The bounds are valid Real64 objects, leaving null as the only unusual argument.
    const auto checker = CreateComponent<CCO::ICalibrationTransformatorDecorator>(
        classId, none, QMF::Real64::Create(0.0), QMF::Real64::Create(1.0));
    ASSERT_TRUE(checker) << QMF::GuidToString(classId);
    // The null must be kept as given, not replaced by some default transformator.
    EXPECT_FALSE(checker->GetDecoratedTransformator());
  }
}

}  // namespace
}  // namespace Tavix::Testing
