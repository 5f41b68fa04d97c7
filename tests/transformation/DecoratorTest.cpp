// Tests of the module's decorators: the raw-bounds and index-bounds checkers, the HPC
// transformator and the plain decorator, around fake and real transformators.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "TransformationTestSupport.h"
#include "support/FakeChain.h"

namespace Tavix::Testing {
namespace {

using ::testing::HasSubstr;
using TransformatorPtr = QMF::CQMFPtr<CCO::ICalibrationTransformator>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

constexpr double kLower = 10.0;
constexpr double kUpper = 20.0;

/// One kind of bounds checker, with access to its bounds through its own interface.
struct CheckerKind {
  const char* name;
  QMF_GUID (*classId)();
  const char* valueText;   // how its messages name a value
  const char* boundsText;  // how its messages name its bounds
  void (*setBounds)(const TransformatorPtr& checker, double lower, double upper);
  double (*getLower)(const TransformatorPtr& checker);
  double (*getUpper)(const TransformatorPtr& checker);
};

const CheckerKind kCheckerKinds[] = {
    {"raw-bounds checker", &CCO::RawBoundsCheckerClassId, "raw value", "raw bounds",
     [](const TransformatorPtr& checker, double lower, double upper) {
       QMF::CQMFDynPtr<CCO::ICalibrationTransformatorRawBoundsChecker> raw(checker);
       raw->SetLowerRawBound(lower);
       raw->SetUpperRawBound(upper);
     },
     [](const TransformatorPtr& checker) {
       return QMF::CQMFDynPtr<CCO::ICalibrationTransformatorRawBoundsChecker>(checker)
           ->GetLowerRawBound();
     },
     [](const TransformatorPtr& checker) {
       return QMF::CQMFDynPtr<CCO::ICalibrationTransformatorRawBoundsChecker>(checker)
           ->GetUpperRawBound();
     }},
    {"index-bounds checker", &CCO::IndexBoundsCheckerClassId, "sample index", "index bounds",
     [](const TransformatorPtr& checker, double lower, double upper) {
       QMF::CQMFDynPtr<CCO::ICalibrationTransformatorIndexBoundsChecker> index(checker);
       index->SetLowerIndexBound(lower);
       index->SetUpperIndexBound(upper);
     },
     [](const TransformatorPtr& checker) {
       return QMF::CQMFDynPtr<CCO::ICalibrationTransformatorIndexBoundsChecker>(checker)
           ->GetLowerIndexBound();
     },
     [](const TransformatorPtr& checker) {
       return QMF::CQMFDynPtr<CCO::ICalibrationTransformatorIndexBoundsChecker>(checker)
           ->GetUpperIndexBound();
     }},
};

/// A checker of `kind` around `decorated` (which may be null) with bounds [lower, upper].
TransformatorPtr CreateChecker(const CheckerKind& kind, const QMF::CQMFPtr<QMF::IObject>& decorated,
                               double lower = kLower, double upper = kUpper) {
  return CreateComponent<CCO::ICalibrationTransformator>(
      kind.classId(), decorated, QMF::Real64::Create(lower), QMF::Real64::Create(upper));
}

/// A fake transformator whose mass is twice the raw value, so that passing through shows.
QMF::CQMFPtr<FakeTransformator> MakeDoublingFake() {
  auto fake = MakeFake<FakeTransformator>();
  fake->conversion = [](double raw) { return 2.0 * raw; };
  return fake;
}

class DecoratorTest : public TransformationTest {};

TEST_F(DecoratorTest, CheckersConvertValuesInsideTheirBoundsThroughTheWrappedTransformator) {
  for (const CheckerKind& kind : kCheckerKinds) {
    const auto fake = MakeDoublingFake();
    const auto checker = CreateChecker(kind, fake);
    ASSERT_TRUE(checker) << kind.name;
    // Both bounds belong to the range.
    for (const double raw : {kLower, 15.0, kUpper}) {
      EXPECT_EQ(checker->RawToMass(raw), 2.0 * raw) << kind.name << ", raw " << raw;
    }
    EXPECT_EQ(fake->rawToMassCalls, 3) << kind.name;
    std::vector<double> masses;
    checker->RawToMassVector({kLower, 12.5, kUpper}, masses);
    EXPECT_EQ(masses, (std::vector<double>{20.0, 25.0, 40.0})) << kind.name;
    EXPECT_EQ(fake->rawToMassVectorCalls, 1) << kind.name;
    EXPECT_EQ(checker->MassToRaw(kUpper), kUpper) << kind.name;  // the fake's inverse is identity
  }
}

TEST_F(DecoratorTest, CheckersRefuseValuesOutsideTheirBoundsNamingValueAndBounds) {
  struct TestCase {
    double raw;        // the value given to RawToMass
    const char* text;  // how the message writes it
  };
  const TestCase kCases[] = {
      // Just outside each bound, and far outside.
      {9.999, "9.999"},
      {20.001, "20.001"},
      {-1e9, "-1e+09"},
      // Values that are no numbers are outside every range.
      {kNaN, "nan"},
      {kInfinity, "inf"},
      {-kInfinity, "-inf"},
  };
  for (const CheckerKind& kind : kCheckerKinds) {
    const auto fake = MakeDoublingFake();
    const auto checker = CreateChecker(kind, fake);
    for (const TestCase& c : kCases) {
      const auto failure = CatchFrameworkException([&] { checker->RawToMass(c.raw); });
      ASSERT_TRUE(failure) << kind.name << ", raw " << c.raw;
      EXPECT_EQ(failure->GetId(), "Tavix.QMF.Exception.InvalidArgument");
      EXPECT_EQ(failure->GetArgument(), std::string(kind.valueText) + " " + c.text +
                                            " is outside the " + kind.boundsText + " [10, 20]")
          << kind.name;
      EXPECT_THAT(failure->GetFunction(), HasSubstr("BoundsChecker::RawToMass")) << kind.name;
    }
    EXPECT_EQ(fake->rawToMassCalls, 0) << kind.name << ": a refused value reached the wrapped one";
  }
}

// The bounds are written as a person writes them on the command line: 100000, not 1e+05.
TEST_F(DecoratorTest, CheckersWriteTheirBoundsInPositionalNotation) {
  struct TestCase {
    double lower;
    double upper;
    const char* bounds;  // as the message writes them
  };
  const TestCase kCases[] = {
      {17000.0, 100000.0, "[17000, 100000]"},
      {-2.5e-6, 1e20, "[-0.0000025, 100000000000000000000]"},
      // Beyond what reads well positionally, the shortest form with its exponent.
      {-1e-7, 1e21, "[-1e-07, 1e+21]"},
  };
  const CheckerKind& kind = kCheckerKinds[0];
  for (const TestCase& c : kCases) {
    const auto checker = CreateChecker(kind, MakeDoublingFake(), c.lower, c.upper);
    const auto failure = CatchFrameworkException([&] { checker->RawToMass(-1e30); });
    ASSERT_TRUE(failure) << c.bounds;
    EXPECT_EQ(failure->GetArgument(), std::string(kind.valueText) + " -1e+30 is outside the " +
                                          kind.boundsText + " " + c.bounds);
  }
}

TEST_F(DecoratorTest, CheckersCheckAVectorWholeBeforePassingItOn) {
  for (const CheckerKind& kind : kCheckerKinds) {
    const auto fake = MakeDoublingFake();
    const auto checker = CreateChecker(kind, fake);
    std::vector<double> masses{7.0};
    const auto failure = CatchFrameworkException([&] {
      checker->RawToMassVector({11.0, 12.0, 21.0, 13.0}, masses);
    });
    ASSERT_TRUE(failure) << kind.name;
    EXPECT_THAT(failure->GetArgument(), HasSubstr(" 21 is outside")) << kind.name;
    EXPECT_EQ(fake->rawToMassVectorCalls, 0) << kind.name;
    EXPECT_EQ(masses, std::vector<double>{7.0}) << kind.name;
  }
}

TEST_F(DecoratorTest, CheckersRefuseARawValueOutsideTheirBoundsOnTheWayBack) {
  for (const CheckerKind& kind : kCheckerKinds) {
    const auto checker = CreateChecker(kind, MakeFake<FakeTransformator>());
    EXPECT_EQ(checker->MassToRaw(15.0), 15.0) << kind.name;
    const auto failure = CatchFrameworkException([&] { checker->MassToRaw(25.0); });
    ASSERT_TRUE(failure) << kind.name;
    EXPECT_THAT(failure->GetArgument(), HasSubstr(" 25 is outside")) << kind.name;
    std::vector<double> rawValues{1.0};
    EXPECT_TRUE(CatchFrameworkException([&] {
      checker->MassToRawVector({15.0, 5.0}, rawValues);
    })) << kind.name;
    EXPECT_EQ(rawValues, std::vector<double>{1.0}) << kind.name;
  }
}

TEST_F(DecoratorTest, CheckerBoundsChangeInPlace) {
  for (const CheckerKind& kind : kCheckerKinds) {
    const auto checker = CreateChecker(kind, MakeDoublingFake());
    EXPECT_EQ(kind.getLower(checker), kLower) << kind.name;
    EXPECT_EQ(kind.getUpper(checker), kUpper) << kind.name;
    EXPECT_TRUE(CatchFrameworkException([&] { checker->RawToMass(30.0); })) << kind.name;
    kind.setBounds(checker, 25.0, 35.0);
    EXPECT_EQ(kind.getLower(checker), 25.0) << kind.name;
    EXPECT_EQ(kind.getUpper(checker), 35.0) << kind.name;
    EXPECT_EQ(checker->RawToMass(30.0), 60.0) << kind.name;
    EXPECT_TRUE(CatchFrameworkException([&] { checker->RawToMass(15.0); })) << kind.name;
    // Bounds are not validated: an inverted pair accepts nothing.
    kind.setBounds(checker, 35.0, 25.0);
    EXPECT_TRUE(CatchFrameworkException([&] { checker->RawToMass(30.0); })) << kind.name;
  }
}

TEST_F(DecoratorTest, ACheckerCreatedAroundNullConvertsOnceItWrapsATransformator) {
  for (const CheckerKind& kind : kCheckerKinds) {
    const auto checker = CreateChecker(kind, QMF::CQMFPtr<QMF::IObject>());
    ASSERT_TRUE(checker) << kind.name;
    const QMF::CQMFDynPtr<CCO::ICalibrationTransformatorDecorator> decorator(checker);
    ASSERT_TRUE(decorator) << kind.name;
    EXPECT_FALSE(decorator->GetDecoratedTransformator()) << kind.name;
    EXPECT_FALSE(checker->GetCalibrationConstants()) << kind.name;
    const auto failure = CatchFrameworkException([&] { checker->RawToMass(15.0); });
    ASSERT_TRUE(failure) << kind.name;
    EXPECT_EQ(failure->GetId(), "Tavix.QMF.Exception.InvalidOperation") << kind.name;
    EXPECT_THAT(failure->GetArgument(), HasSubstr("wraps no transformator")) << kind.name;

    decorator->SetDecoratedTransformator(AsTransformator(MakeDoublingFake()));
    EXPECT_EQ(checker->RawToMass(15.0), 30.0) << kind.name;
  }
}

// Checker bounds wide enough for every flight time of the calibration functions used here.
constexpr double kWideLower = 0.0;
constexpr double kWideUpper = 1e9;
// A flight time in ns inside the working range of those functions (about 570 Da).
constexpr double kFlightTime = 60000.0;

/// Creates each of the four decorators around `decorated`, checkers with wide bounds.
std::vector<TransformatorPtr> CreateEveryDecorator(const TransformatorPtr& decorated) {
  const QMF::CQMFPtr<QMF::IObject> inner(decorated);
  return {
      CreateChecker(kCheckerKinds[0], inner, kWideLower, kWideUpper),
      CreateChecker(kCheckerKinds[1], inner, kWideLower, kWideUpper),
      CreateComponent<CCO::ICalibrationTransformator>(
          CCO::HPCTransformatorClassId(), inner, QMF::Real64::Create(1.0), QMF::Real64::Create(0.0),
          QMF::Real64::Create(0.0)),
      CreateComponent<CCO::ICalibrationTransformator>(CCO::PlainDecoratorClassId(), inner),
  };
}

TEST_F(DecoratorTest, EveryDecoratorPassesTheWrappedConstantsObjectOn) {
  const auto function = CreateTOF1Function(50.0, 2500.0, 0.01);
  for (const TransformatorPtr& decorator : CreateEveryDecorator(function)) {
    ASSERT_TRUE(decorator);
    EXPECT_TRUE(
        decorator->GetCalibrationConstants().IsSameObject(function->GetCalibrationConstants()))
        << decorator->ToString();
    const QMF::CQMFDynPtr<CCO::ICalibrationTransformatorDecorator> asDecorator(decorator);
    ASSERT_TRUE(asDecorator) << decorator->ToString();
    EXPECT_TRUE(asDecorator->GetDecoratedTransformator().IsSameObject(function))
        << decorator->ToString();
  }
}

TEST_F(DecoratorTest, ADecoratorCloneSharesTheWrappedTransformator) {
  const auto function = CreateTOF1Function(50.0, 2500.0, 0.01);
  for (const TransformatorPtr& decorator : CreateEveryDecorator(function)) {
    const TransformatorPtr clone(decorator->Clone());
    ASSERT_TRUE(clone) << decorator->ToString();
    EXPECT_FALSE(clone.IsSameObject(decorator));
    EXPECT_EQ(clone->GetType()->GetGuid(), decorator->GetType()->GetGuid());
    EXPECT_TRUE(QMF::CQMFDynPtr<CCO::ICalibrationTransformatorDecorator>(clone)
                    ->GetDecoratedTransformator()
                    .IsSameObject(function))
        << decorator->ToString();
    EXPECT_EQ(clone->RawToMass(kFlightTime), decorator->RawToMass(kFlightTime))
        << decorator->ToString();
  }
}

TEST_F(DecoratorTest, DecoratorsWithoutAWrappedTransformatorThrowOnEveryConversion) {
  for (const TransformatorPtr& decorator :
       CreateEveryDecorator(AsTransformator(MakeDoublingFake()))) {
    QMF::CQMFDynPtr<CCO::ICalibrationTransformatorDecorator>(decorator)->SetDecoratedTransformator(
        nullptr);
    std::vector<double> out;
    const std::function<void()> conversions[] = {
        [&] { decorator->RawToMass(15.0); },
        [&] { decorator->MassToRaw(15.0); },
        [&] { decorator->RawToMassVector({15.0}, out); },
        [&] { decorator->MassToRawVector({15.0}, out); },
    };
    for (const auto& conversion : conversions) {
      const auto failure = CatchFrameworkException(conversion);
      ASSERT_TRUE(failure) << decorator->ToString();
      EXPECT_EQ(failure->GetId(), "Tavix.QMF.Exception.InvalidOperation") << decorator->ToString();
    }
  }
}

// HPC coefficients of a realistic correction: an offset of 2.5 ppm with slopes that reach a few
// ppm across 10 kDa.
constexpr double kA0 = 2.5;
constexpr double kA1 = -1e-3;
constexpr double kA2 = 2e-7;

TransformatorPtr CreateHPC(const TransformatorPtr& decorated, double a0 = kA0, double a1 = kA1,
                           double a2 = kA2) {
  return CreateComponent<CCO::ICalibrationTransformator>(
      CCO::HPCTransformatorClassId(), QMF::CQMFPtr<QMF::IObject>(decorated),
      QMF::Real64::Create(a0), QMF::Real64::Create(a1), QMF::Real64::Create(a2));
}

/// m / (1 + p(m)·1e-6) in x87 extended precision, rounded once to double: the reference.
double ReferenceCorrected(double mass) {
  const long double m = mass;
  const long double p = kA0 + kA1 * m + kA2 * m * m;
  return static_cast<double>(m / (1.0L + p * 1e-6L));
}

// Masses across the range of the correction, in Da.
const double kHPCMasses[] = {0.5, 18.0106, 118.0863, 524.2648, 1221.9906, 2721.8948, 10000.0};

// Tolerances, each set above the worst error measured over 100000 masses from 0.5 Da to 20 kDa.
// The correction rounds 1 + p·1e-6 (half an ulp; the error of p itself is scaled by 1e-6) and
// the quotient (half an ulp). Measured worst 1 ulp.
constexpr double kCorrectionUlps = 2.0;
// MassToRaw then the correction: the closed-form inverse, polished by one Newton step, and the
// correction's own rounding. Measured worst 1 ulp.
constexpr double kCorrectionRoundTripUlps = 2.0;
// Around a TOF2 function the round trip adds the function's own mass → raw → mass error (the
// calibration-function tests allow 8 ulp for it) to the correction's.
constexpr double kChainRoundTripUlps = 8.0 + kCorrectionRoundTripUlps;

TEST_F(DecoratorTest, HPCCorrectsTheWrappedMassByThePpmPolynomial) {
  // The fake's mass is its raw value, so the corrected mass is a function of the raw value.
  const auto hpc = CreateHPC(AsTransformator(MakeFake<FakeTransformator>()));
  std::vector<double> rawValues(std::begin(kHPCMasses), std::end(kHPCMasses));
  std::vector<double> masses;
  hpc->RawToMassVector(rawValues, masses);
  ASSERT_EQ(masses.size(), rawValues.size());
  for (std::size_t i = 0; i < rawValues.size(); ++i) {
    const double expected = ReferenceCorrected(rawValues[i]);
    EXPECT_LE(UlpsFrom(hpc->RawToMass(rawValues[i]), expected), kCorrectionUlps)
        << "mass " << rawValues[i];
    EXPECT_EQ(masses[i], hpc->RawToMass(rawValues[i])) << "mass " << rawValues[i];
  }
}

TEST_F(DecoratorTest, HPCMassToRawInvertsTheCorrection) {
  const auto hpc = CreateHPC(AsTransformator(MakeFake<FakeTransformator>()));
  for (const double corrected : kHPCMasses) {
    const double wrapped = hpc->MassToRaw(corrected);
    EXPECT_LE(UlpsFrom(ReferenceCorrected(wrapped), corrected), kCorrectionRoundTripUlps)
        << "mass " << corrected;
    EXPECT_LE(UlpsFrom(hpc->RawToMass(wrapped), corrected), kCorrectionRoundTripUlps)
        << "mass " << corrected;
  }
  // Around a real calibration function the chain still inverts: raw → mass → raw.
  const auto chain = CreateHPC(CreateTOF2Function(50.0, 2500.0, 0.01, 1e-5, -1e-9));
  std::vector<double> rawValues;
  chain->MassToRawVector({118.0863, 2721.8948}, rawValues);
  ASSERT_EQ(rawValues.size(), 2u);
  EXPECT_LE(UlpsFrom(chain->RawToMass(rawValues[0]), 118.0863), kChainRoundTripUlps);
  EXPECT_LE(UlpsFrom(chain->RawToMass(rawValues[1]), 2721.8948), kChainRoundTripUlps);
}

TEST_F(DecoratorTest, HPCRefusesMassesWhereTheCorrectionHasNoPositiveScale) {
  // a0 = -1e6 ppm makes the scale 1 + p·1e-6 exactly zero; -2e6 makes it negative.
  for (const double a0 : {-1e6, -2e6}) {
    const auto hpc = CreateHPC(AsTransformator(MakeFake<FakeTransformator>()), a0, 0.0, 0.0);
    const auto failure = CatchFrameworkException([&] { hpc->RawToMass(100.0); });
    ASSERT_TRUE(failure) << "a0 = " << a0;
    EXPECT_EQ(failure->GetId(), "Tavix.QMF.Exception.InvalidArgument");
    EXPECT_THAT(failure->GetArgument(), HasSubstr("mass 100 Da")) << "a0 = " << a0;
    EXPECT_TRUE(CatchFrameworkException([&] { hpc->MassToRaw(100.0); })) << "a0 = " << a0;
  }
  // With a1 = 2000 ppm/Da the corrected mass m / (1 + 2e-3·m) stays below 500 Da: 100 Da comes
  // from 125 Da, and 1000 Da from no mass at all.
  const auto steep = CreateHPC(AsTransformator(MakeFake<FakeTransformator>()), 0.0, 2e3, 0.0);
  EXPECT_LE(UlpsFrom(steep->MassToRaw(100.0), 125.0), kCorrectionRoundTripUlps);
  const auto failure = CatchFrameworkException([&] { steep->MassToRaw(1000.0); });
  ASSERT_TRUE(failure);
  EXPECT_THAT(failure->GetArgument(), HasSubstr("1000 Da is not reached by the correction"));
}

TEST_F(DecoratorTest, HPCCoefficientsChangeInPlace) {
  const auto hpc = CreateHPC(AsTransformator(MakeFake<FakeTransformator>()));
  const QMF::CQMFDynPtr<CCO::ICalibrationTransformatorHPC> asHPC(hpc);
  ASSERT_TRUE(asHPC);
  EXPECT_EQ(asHPC->GetCorrectionCoefficients(), (std::vector<double>{kA0, kA1, kA2}));
  asHPC->SetCorrectionCoefficients({0.0, 0.0, 0.0});
  EXPECT_EQ(hpc->RawToMass(524.2648), 524.2648);
  const auto failure = CatchFrameworkException([&] {
    asHPC->SetCorrectionCoefficients({1.0, 2.0});
  });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->GetId(), "Tavix.QMF.Exception.InvalidArgument");
  EXPECT_EQ(asHPC->GetCorrectionCoefficients(), (std::vector<double>{0.0, 0.0, 0.0}));
}

TEST_F(DecoratorTest, PlainDecoratorPassesEveryConversionThrough) {
  const auto function = CreateTOF2Function(50.0, 2500.0, 0.01, 1e-5, -1e-9);
  const auto plain =
      CreateComponent<CCO::ICalibrationTransformator>(CCO::PlainDecoratorClassId(), function);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->RawToMass(kFlightTime), function->RawToMass(kFlightTime));
  EXPECT_EQ(plain->MassToRaw(524.2648), function->MassToRaw(524.2648));
  std::vector<double> viaPlain;
  std::vector<double> direct;
  plain->RawToMassVector({0.5 * kFlightTime, kFlightTime}, viaPlain);
  function->RawToMassVector({0.5 * kFlightTime, kFlightTime}, direct);
  EXPECT_EQ(viaPlain, direct);
  plain->MassToRawVector({118.0863, 2721.8948}, viaPlain);
  function->MassToRawVector({118.0863, 2721.8948}, direct);
  EXPECT_EQ(viaPlain, direct);
  // Replacing the wrapped transformator takes effect at once.
  const auto other = CreateTOF1Function(0.0, 2000.0, 0.0);
  QMF::CQMFDynPtr<CCO::ICalibrationTransformatorDecorator>(plain)->SetDecoratedTransformator(other);
  EXPECT_EQ(plain->RawToMass(kFlightTime), other->RawToMass(kFlightTime));
}

}  // namespace
}  // namespace Tavix::Testing
