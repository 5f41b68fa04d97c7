// Tests of GetMainCalibConstants and SetMainCalibConstants on mock constants objects: the calls
// made and their order, failures part-way through, the ObjectInvalid1 exception and the
// reference counts left behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "TofTestSupport.h"

namespace Tavix::Testing {
namespace {

using ::testing::InSequence;
using ::testing::IsNan;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::StrictMock;
using ::testing::Throw;
using ::testing::Truly;
using ConstantsPtr = QMF::CQMFPtr<CCO::ICalibrationConstantsFunctional>;

// Checks how the three- and five-constant overloads move constants between a transformator's
// constants object and the caller's doubles. The first tests script a strict mock with ordered
// expectations, make the call and then look at the outputs. The later ones run a table of all four
// overloads through RunOperation, against objects that are accepted, refused or throw, and hold
// any exception in a pointer for inspection. Reference counts are taken before a call and compared
// after it, on success and on failure.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// What the output variables hold before a call, so that an untouched one shows.
constexpr double kUntouched = -777.0;

// The line and function each operation's ObjectInvalid1 exception carries.
constexpr std::int32_t kGetTOF1Line = 44;
// These numbers are compared with the exception's GetLine, so they must change whenever the line
// that the implementation reports moves.
constexpr std::int32_t kGetTOF2Line = 61;
constexpr std::int32_t kSetTOF1Line = 80;
constexpr std::int32_t kSetTOF2Line = 97;
// Both overloads of a function report the same name, so the line is what tells them apart: 44 for
// the three-constant Get, 61 for the five-constant one.
constexpr const char* kGetFunction =
    "Tavix::CCO::Utilities::CalibrationTOFUtilities::GetMainCalibConstants";
constexpr const char* kSetFunction =
    "Tavix::CCO::Utilities::CalibrationTOFUtilities::SetMainCalibConstants";

/// One of the four constants operations, with its outputs or inputs.
struct Operation {
  const char* name;
  std::int32_t line;     // of its ObjectInvalid1 exception
  const char* function;  // of its ObjectInvalid1 exception
  // Together with reads, this selects the overload in RunOperation, and it also picks the
  // acceptance column in the kind test.
  bool tof2;             // a five-constant overload
  bool reads;            // Get rather than Set
};

// The table-driven tests loop over these rows, so a new row is exercised by all of them, provided
// RunOperation can reach its overload through the two flags.
const Operation kOperations[] = {
    {"Get TOF1", kGetTOF1Line, kGetFunction, false, true},
    {"Get TOF2", kGetTOF2Line, kGetFunction, true, true},
    {"Set TOF1", kSetTOF1Line, kSetFunction, false, false},
    {"Set TOF2", kSetTOF2Line, kSetFunction, true, false},
};

/// Runs `operation` on `transformator`; a Get writes into `outputs`.
void RunOperation(CCO::ICalibrationTOFUtilities& utilities, const Operation& operation,
                  const CCO::ICalibrationTOFUtilities::TransformatorPtr& transformator,
                  double (&outputs)[5]) {
  // The combined case has to come first: the next branch tests reads alone and would send a
  // five-constant Get to the three-constant overload.
  if (operation.reads && operation.tof2) {
    utilities.GetMainCalibConstants(transformator, outputs[0], outputs[1], outputs[2], outputs[3],
                                    outputs[4]);
  } else if (operation.reads) {
    // Slots 3 and 4 of outputs are not passed here, so they keep whatever the caller put in them.
    utilities.GetMainCalibConstants(transformator, outputs[0], outputs[1], outputs[2]);
  } else if (operation.tof2) {
    // A Set ignores outputs, and its fixed arguments do not matter to the tests that use this
    // helper, which look at failures and reference counts.
    utilities.SetMainCalibConstants(transformator, 1.0, 2.0, 3.0, 4.0, 5.0);
  } else {
    utilities.SetMainCalibConstants(transformator, 1.0, 2.0, 3.0);
  }
}

// Storing at once matters when a later getter throws, because the constants already read must then
// be in the caller's variables. The check runs inside the mock's own getters, the one place where
// the state between two reads can be seen.
TEST_F(TofTest, TheTOF1ReadStoresEachConstantBeforeReadingTheNext) {
  const auto constants = MakeMock<StrictMock, MockTOF1Constants>();
  const auto transformator = TransformatorWith(ConstantsPtr(constants));
  double c1 = kUntouched, c2 = kUntouched, c3 = kUntouched;
  {
    InSequence order;
    EXPECT_CALL(*constants, GetConstant1()).WillOnce(Return(11.0));
    // The lambda captures c1 by reference and runs while the read is under way, so it sees 11.0
    // only if the first output was written before this call; otherwise it sees -777.
    EXPECT_CALL(*constants, GetConstant2()).WillOnce([&] {
      EXPECT_EQ(c1, 11.0) << "output 1 not stored before the second getter";
      return 12.0;
    });
    EXPECT_CALL(*constants, GetConstant3()).WillOnce([&] {
      EXPECT_EQ(c2, 12.0) << "output 2 not stored before the third getter";
      return -13.5;
    });
  }
  utilities->GetMainCalibConstants(AsTransformator(transformator), c1, c2, c3);
  EXPECT_EQ(c1, 11.0);
  EXPECT_EQ(c2, 12.0);
  EXPECT_EQ(c3, -13.5);
}

// Unusual values stand among the ordinary ones, so the test covers both the order of the calls and
// the exact passing of each double.
TEST_F(TofTest, TheTOF2ReadCallsTheFiveGettersInAscendingOrder) {
  const auto constants = MakeMock<StrictMock, MockTOF2Constants>();
  const auto transformator = TransformatorWith(ConstantsPtr(constants));
  double c[5] = {kUntouched, kUntouched, kUntouched, kUntouched, kUntouched};
  {
    InSequence order;
    EXPECT_CALL(*constants, GetConstant1()).WillOnce(Return(1.5));
    EXPECT_CALL(*constants, GetConstant2()).WillOnce(Return(2500.0));
    EXPECT_CALL(*constants, GetConstant3()).WillOnce(Return(-0.0));
    EXPECT_CALL(*constants, GetConstant4()).WillOnce([&] {
      // This comparison shows only that the slot was written, since -0.0 equals 0.0; the sign is
      // checked after the call.
      EXPECT_EQ(c[2], 0.0) << "output 3 not stored before the fourth getter";
      return kInfinity;
    });
    EXPECT_CALL(*constants, GetConstant5()).WillOnce(Return(1e-300));
  }
  utilities->GetMainCalibConstants(AsTransformator(transformator), c[0], c[1], c[2], c[3], c[4]);
  EXPECT_EQ(c[0], 1.5);
  EXPECT_EQ(c[1], 2500.0);
  // Equality alone would accept a positive zero, so signbit is needed to prove that the sign
  // survived.
  EXPECT_TRUE(c[2] == 0.0 && std::signbit(c[2])) << "-0 must pass unchanged, got " << c[2];
  EXPECT_EQ(c[3], kInfinity);
  EXPECT_EQ(c[4], 1e-300);
}

// An expectation with no cardinality means exactly one call, and the strict mock fails on a call
// that nothing expects. A repeated setter, a getter used along the way or a changed order
// therefore fails the test.
TEST_F(TofTest, TheTOF2WriteMakesExactlyFiveSetterCallsInOrder) {
  const auto constants = MakeMock<StrictMock, MockTOF2Constants>();
  const auto transformator = TransformatorWith(ConstantsPtr(constants));
  {
    InSequence order;
    EXPECT_CALL(*constants, SetConstant1(1.0));
    EXPECT_CALL(*constants, SetConstant2(2.0));
    EXPECT_CALL(*constants, SetConstant3(3.0));
    EXPECT_CALL(*constants, SetConstant4(4.0));
    EXPECT_CALL(*constants, SetConstant5(5.0));
  }
  utilities->SetMainCalibConstants(AsTransformator(transformator), 1.0, 2.0, 3.0, 4.0, 5.0);
}

TEST_F(TofTest, WritesPassNaNInfinitiesAndNegativeZeroUnchanged) {
  const auto constants = MakeMock<StrictMock, MockTOF2Constants>();
  const auto transformator = TransformatorWith(ConstantsPtr(constants));
  // A plain -0.0 argument would match by equality and let +0.0 through, so the matcher also looks
  // at the sign. NaN needs a matcher of its own too, as it does not compare equal even to itself.
  const auto negativeZero = Truly([](const double& v) { return v == 0.0 && std::signbit(v); });
  {
    // One sequence spans both writes below: five setter calls from the first, then three from the
    // second.
    InSequence order;
    EXPECT_CALL(*constants, SetConstant1(IsNan()));
    EXPECT_CALL(*constants, SetConstant2(kInfinity));
    EXPECT_CALL(*constants, SetConstant3(-kInfinity));
    EXPECT_CALL(*constants, SetConstant4(negativeZero));
    // The smallest subnormal shows whether a write rounds tiny values to zero.
    EXPECT_CALL(*constants, SetConstant5(std::numeric_limits<double>::denorm_min()));
    // This expectation becomes eligible only once the SetConstant5 above it has been met, so the
    // first NaN cannot be matched here by mistake.
    EXPECT_CALL(*constants, SetConstant1(IsNan()));
    EXPECT_CALL(*constants, SetConstant2(negativeZero));
    EXPECT_CALL(*constants, SetConstant3(kInfinity));
  }
  utilities->SetMainCalibConstants(AsTransformator(transformator),
                                   std::numeric_limits<double>::quiet_NaN(), kInfinity, -kInfinity,
                                   -0.0, std::numeric_limits<double>::denorm_min());
  // The TOF1 write reaches the same pairs 1 to 3 of a TOF2 object.
  utilities->SetMainCalibConstants(AsTransformator(transformator),
                                   std::numeric_limits<double>::quiet_NaN(), -0.0, kInfinity);
}

// A failed read is not rolled back: the outputs filled before the failure stay, and the later ones
// are not written.
TEST_F(TofTest, AGetterThatThrowsMidReadKeepsEarlierOutputsAndPassesTheExceptionOn) {
  const auto constants = MakeMock<StrictMock, MockTOF2Constants>();
  const auto transformator = TransformatorWith(ConstantsPtr(constants));
  // The exception is made up front and kept, so that the one caught can be compared with it by
  // identity and not just by its contents.
  const QMF::CQMFPtr<QMF::IException> thrown = QMF::Exception::Create(
      "QMF", "Constants.cpp", 7, "Constants::GetConstant3", "Tavix.QMF.Exception.InvalidOperation");
  {
    InSequence order;
    EXPECT_CALL(*constants, GetConstant1()).WillOnce(Return(1.0));
    EXPECT_CALL(*constants, GetConstant2()).WillOnce(Return(2.0));
    EXPECT_CALL(*constants, GetConstant3()).WillOnce(Throw(thrown));
  }
  double c[5] = {kUntouched, kUntouched, kUntouched, kUntouched, kUntouched};
  // The temporary pointer from AsTransformator lives and dies inside the lambda, so it does not
  // disturb the comparison; a reference leaked while the exception unwinds would.
  const RefCounts before = RefCounts::Of(transformator, constants);
  const auto failure = CatchFrameworkException([&] {
    utilities->GetMainCalibConstants(AsTransformator(transformator), c[0], c[1], c[2], c[3], c[4]);
  });
  // The assertion stops the test here, because the next check calls a method on the caught
  // pointer.
  ASSERT_TRUE(failure);
  EXPECT_TRUE(failure.IsSameObject(thrown)) << "the exception must reach the caller unchanged";
  // The third slot is still -777 because its getter threw instead of returning a value.
  EXPECT_THAT(c, ::testing::ElementsAre(1.0, 2.0, kUntouched, kUntouched, kUntouched));
  EXPECT_EQ(RefCounts::Of(transformator, constants), before);
}

TEST_F(TofTest, ASetterThatThrowsKeepsEarlierConstantsSet) {
  const auto constants = MakeMock<StrictMock, MockTOF1Constants>();
  const auto transformator = TransformatorWith(ConstantsPtr(constants));
  const QMF::CQMFPtr<QMF::IException> thrown = QMF::Exception::Create(
      "QMF", "Constants.cpp", 9, "Constants::SetConstant2", "Tavix.QMF.Exception.InvalidArgument");
  {
    InSequence order;
    EXPECT_CALL(*constants, SetConstant1(10.0));
    // The first setter has already taken 10.0 by now, and the 30.0 passed below must not reach any
    // setter.
    EXPECT_CALL(*constants, SetConstant2(20.0)).WillOnce(Throw(thrown));
    // No SetConstant3, and no call that would undo SetConstant1: the mock is strict.
  }
  const RefCounts before = RefCounts::Of(transformator, constants);
  const auto failure = CatchFrameworkException(
      [&] { utilities->SetMainCalibConstants(AsTransformator(transformator), 10.0, 20.0, 30.0); });
  ASSERT_TRUE(failure);
  EXPECT_TRUE(failure.IsSameObject(thrown));
  EXPECT_EQ(RefCounts::Of(transformator, constants), before);
}

/// The constants object a fake transformator hands out in the kind cases below.
enum class ConstantsKind { kNull, kOther, kTOF1Only, kTOF2 };

// Each call makes a new object, so the cases do not share reference counts or mock state.
ConstantsPtr MakeConstants(ConstantsKind kind) {
  switch (kind) {
    case ConstantsKind::kNull:
      return nullptr;
    case ConstantsKind::kOther:
      return ConstantsPtr(MakeFake<OtherConstants>());
    case ConstantsKind::kTOF1Only:
      // A nice mock lets the getters and setters run without expectations; an unscripted getter
      // returns 0.0, which is enough where only acceptance is tested.
      return ConstantsPtr(MakeMock<NiceMock, MockTOF1Constants>());
    case ConstantsKind::kTOF2:
      return ConstantsPtr(MakeMock<NiceMock, MockTOF2Constants>());
  }
  // Reached only if kind holds a value outside the four enumerators.
  return nullptr;
}

// Four kinds times four operations give sixteen runs, of which six are accepted: two with the
// TOF1-only object and four with the TOF2 object. The other ten must throw and leave the outputs
// alone.
TEST_F(TofTest, OnlyConstantsOfTheRequiredKindAreAccepted) {
  struct TestCase {
    ConstantsKind kind;  // what GetCalibrationConstants returns
    const char* what;
    bool acceptedByTOF1;  // by the three-constant overloads
    bool acceptedByTOF2;  // by the five-constant overloads
  };
  const TestCase kCases[] = {
      // No constants object, or one of neither TOF kind: every operation refuses it.
      {ConstantsKind::kNull, "null constants", false, false},
      {ConstantsKind::kOther, "constants of another kind", false, false},
      // The TOF1 kind alone serves only the TOF1 overloads.
      {ConstantsKind::kTOF1Only, "TOF1-only constants", true, false},
      // A TOF2 object implements both TOF interfaces: all four accept it.
      {ConstantsKind::kTOF2, "TOF2 constants", true, true},
  };
  for (const TestCase& c : kCases) {
    for (const Operation& operation : kOperations) {
      const ConstantsPtr constants = MakeConstants(c.kind);
      const auto transformator = TransformatorWith(constants);
      const bool accepted = operation.tof2 ? c.acceptedByTOF2 : c.acceptedByTOF1;
      double outputs[5] = {kUntouched, kUntouched, kUntouched, kUntouched, kUntouched};
      // In the null case constants is an empty pointer, so RefCounts::Of has to cope with one.
      const RefCounts before = RefCounts::Of(transformator, constants);
      const auto failure = CatchFrameworkException(
          [&] { RunOperation(*utilities, operation, AsTransformator(transformator), outputs); });
      // Checked before the branch on accepted, so that it covers both outcomes, and while a caught
      // exception is still held.
      EXPECT_EQ(RefCounts::Of(transformator, constants), before)
          << c.what << ", " << operation.name;
      if (accepted) {
        EXPECT_FALSE(failure) << c.what << ", " << operation.name << ": "
                              << (failure ? failure->GetMessage() : "");
        continue;
      }
      // Asserting protects the pointer uses below; a refusal that does not happen therefore ends
      // the whole test, and the remaining cases are not run.
      ASSERT_TRUE(failure) << c.what << ", " << operation.name << " was accepted";
      EXPECT_EQ(failure->GetLine(), operation.line) << c.what << ", " << operation.name;
      EXPECT_EQ(failure->GetFunction(), operation.function) << c.what << ", " << operation.name;
      // For a Get this proves that the object is refused before any output is written; a Set does
      // not touch the array in any case.
      EXPECT_THAT(outputs, ::testing::Each(kUntouched)) << c.what << ", " << operation.name;
    }
  }
}

TEST_F(TofTest, TheObjectInvalidExceptionCarriesEveryPartOfItsRecord) {
  // The three-constant kind given to a five-constant Get is a sure refusal, which is why the TOF2
  // line is expected below.
  const auto transformator = TransformatorWith(MakeConstants(ConstantsKind::kTOF1Only));
  double c[5] = {kUntouched, kUntouched, kUntouched, kUntouched, kUntouched};
  const auto failure = CatchFrameworkException([&] {
    utilities->GetMainCalibConstants(AsTransformator(transformator), c[0], c[1], c[2], c[3], c[4]);
  });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->GetComponent(), "QMF");
  // Named by its path in the repository, whatever folder the sources were built in.
  EXPECT_EQ(failure->GetSourceFile(), "calibration/CalibrationTOFUtilitiesImpl.cpp");
  EXPECT_EQ(failure->GetLine(), kGetTOF2Line);
  EXPECT_EQ(failure->GetFunction(), kGetFunction);
  // The id is looked up by name through the framework, so the test does not depend on its value.
  EXPECT_EQ(failure->GetId(), QMF::GetQMFConstant("Tavix.QMF.Exception.ObjectInvalid1"));
  EXPECT_TRUE(failure->HasArgument());
  EXPECT_EQ(failure->GetArgument(), "calibration transformer");
  // The argument checked just above appears in quotes inside the message, so this also covers the
  // filling in of the text.
  EXPECT_EQ(failure->GetMessage(), "The object 'calibration transformer' is invalid.");
  // Made by the framework's exception class, not by a class of the module.
  EXPECT_EQ(failure->GetType()->GetGuid(), QMF::GetExceptionClassId());
}

// A missing transformator is reported just like unsuitable constants: same argument, and the line
// and function of the overload called. No fake is built here, so there are no reference counts to
// compare.
TEST_F(TofTest, ANullTransformatorGetsTheOverloadsObjectInvalidException) {
  for (const Operation& operation : kOperations) {
    double outputs[5] = {kUntouched, kUntouched, kUntouched, kUntouched, kUntouched};
    const auto failure =
        CatchFrameworkException([&] { RunOperation(*utilities, operation, nullptr, outputs); });
    ASSERT_TRUE(failure) << operation.name;
    EXPECT_EQ(failure->GetLine(), operation.line) << operation.name;
    EXPECT_EQ(failure->GetFunction(), operation.function) << operation.name;
    EXPECT_EQ(failure->GetArgument(), "calibration transformer") << operation.name;
    EXPECT_THAT(outputs, ::testing::Each(kUntouched)) << operation.name;
  }
}

// A failure inside the transformator must not be replaced by the ObjectInvalid1 exception that the
// overloads raise for missing constants.
TEST_F(TofTest, AnExceptionOfTheTransformatorPassesThroughUnchanged) {
  // A transformator whose GetCalibrationConstants itself throws.
  class ThrowingTransformator : public FakeTransformator {
   public:
    QMF::CQMFPtr<CCO::ICalibrationConstantsFunctional> GetCalibrationConstants() override {
      // Throwing copies the counted pointer, so the caller catches the same exception object that
      // the member still holds.
      throw failure;
    }
    // Public, so that the test can compare the caught exception with it; the single object serves
    // all four operations in turn.
    QMF::CQMFPtr<QMF::IException> failure =
        QMF::Exception::Create("QMF", "Fake.cpp", 1, "Fake::GetCalibrationConstants",
                               "Tavix.QMF.Exception.InvalidOperation");
  };
  const auto transformator = MakeFake<ThrowingTransformator>();
  for (const Operation& operation : kOperations) {
    double outputs[5] = {kUntouched, kUntouched, kUntouched, kUntouched, kUntouched};
    // Only the transformator is counted, because this fake never hands out a constants object.
    const std::uint32_t before = RefCount(transformator.Get());
    const auto failure = CatchFrameworkException(
        [&] { RunOperation(*utilities, operation, AsTransformator(transformator), outputs); });
    ASSERT_TRUE(failure) << operation.name;
    EXPECT_TRUE(failure.IsSameObject(transformator->failure)) << operation.name;
    EXPECT_EQ(RefCount(transformator.Get()), before) << operation.name;
  }
}

// The TOF2 mock is used because all four overloads accept it, so each one runs through to its
// normal end.
TEST_F(TofTest, NormalCallsLeaveEveryReferenceCountAsItWas) {
  for (const Operation& operation : kOperations) {
    const auto constants = MakeMock<NiceMock, MockTOF2Constants>();
    const auto transformator = TransformatorWith(ConstantsPtr(constants));
    double outputs[5] = {};
    const RefCounts before = RefCounts::Of(transformator, constants);
    // No exception is caught here, so an unexpected refusal escapes and GoogleTest reports it as a
    // failure.
    RunOperation(*utilities, operation, AsTransformator(transformator), outputs);
    EXPECT_EQ(RefCounts::Of(transformator, constants), before) << operation.name;
  }
}

}  // namespace
}  // namespace Tavix::Testing
