// Tests of the TOF1 and TOF2 calibration functions and their constants objects: the time law and
// its inverse over the working range, the values the law cannot map, and the constants shared
// with the function.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "TransformationTestSupport.h"

namespace Tavix::Testing {
namespace {

using ::testing::HasSubstr;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

/// A calibration law with realistic constants: c1 an offset of 50 ns, c2 of 2000 to 3000 ns/√Da,
/// and small higher terms.
struct Law {
  const char* name;
  bool tof2;    // five constants (TOF2) rather than three (TOF1)
  double c[5];  // c1 to c5; c4 and c5 unused for TOF1
};

const Law kLaws[] = {
    // TOF1, closed-form inverse: a rising c3 term, a falling one (turning point near 4.9e9 Da,
    // far outside the range) and the bare square-root law without offset.
    {"TOF1 rising c3", false, {50.0, 2500.0, 0.01, 0.0, 0.0}},
    {"TOF1 falling c3", false, {50.0, 2800.0, -0.02, 0.0, 0.0}},
    {"TOF1 square root only", false, {0.0, 2000.0, 0.0, 0.0, 0.0}},
    // TOF2, Newton's method: higher terms of both signs, and all higher terms zero, where the
    // seed is already the root.
    {"TOF2 small c4 and c5", true, {50.0, 2500.0, 0.01, 1e-5, -1e-9}},
    {"TOF2 negative c3 and c4", true, {50.0, 2200.0, -0.005, -2e-5, 3e-9}},
    {"TOF2 reduced to the square root", true, {50.0, 2500.0, 0.0, 0.0, 0.0}},
};

// Working range of the tests: singly charged ions of 1 Da up to large biomolecules of 20 kDa,
// sampled on a geometric grid.
constexpr double kLowestMass = 1.0;
constexpr double kHighestMass = 20000.0;
constexpr int kMassSamples = 400;

std::vector<double> WorkingMasses() {
  std::vector<double> masses;
  for (int i = 0; i < kMassSamples; ++i) {
    masses.push_back(kLowestMass * std::pow(kHighestMass / kLowestMass,
                                            static_cast<double>(i) / (kMassSamples - 1)));
  }
  return masses;
}

QMF::CQMFPtr<CCO::ICalibrationTransformator> CreateFunction(const Law& law) {
  return law.tof2 ? CreateTOF2Function(law.c[0], law.c[1], law.c[2], law.c[3], law.c[4])
                  : CreateTOF1Function(law.c[0], law.c[1], law.c[2]);
}

/// The flight time of `mass` in x87 extended precision (64-bit significand, 11 bits more than a
/// double), rounded once to double: the reference for MassToRaw.
double ReferenceFlightTime(const Law& law, double mass) {
  const long double m = mass;
  const long double u = std::sqrt(m);
  const long double t =
      law.c[0] + law.c[1] * u + law.c[2] * m + law.c[3] * m * u + law.c[4] * m * m;
  return static_cast<double>(t);
}

// Tolerances, each set above the worst error measured over 100000 masses of the working range
// on the laws above (the test's grid is coarser), in ulp of the expected value.
//
// MassToRaw against the reference: Horner's scheme in u = √m rounds u (half an ulp) and four
// multiply-adds whose dominant terms share one sign. Measured worst 2 ulp.
constexpr double kForwardUlps = 3.0;
// RawToMass against the extended-precision inverse of the same flight time: the law's terms,
// all of the size of d = t − c1, are evaluated to a few ulp of d, which fixes u to about 2 ulp;
// squaring doubles that. Measured worst 4 ulp.
constexpr double kInverseUlps = 6.0;
// Raw → mass → raw: the mass error above, mapped back into t damped by c2·u / t ≤ 1, plus the
// forward rounding. Measured worst 2 ulp.
constexpr double kRawRoundTripUlps = 4.0;
// Mass → raw → mass: the rounding of t (kForwardUlps) is amplified in m by
// 2·t / (u·dt/du) ≈ 2·(1 + c1 / (c2·u)), at most 2.05 at 1 Da, on top of the inverse's own
// error. Measured worst 7 ulp.
constexpr double kMassRoundTripUlps = 8.0;

/// The mass of `flightTime` in x87 extended precision: Newton's method on the law in u,
/// started from `guess` (a mass within a few ulp of the root), run for a fixed
/// kReferenceNewtonSteps steps, each of which at least doubles the number of correct digits.
double ReferenceMass(const Law& law, double flightTime, double guess) {
  constexpr int kReferenceNewtonSteps = 8;
  const long double rise = static_cast<long double>(flightTime) - law.c[0];
  long double u = std::sqrt(static_cast<long double>(guess));
  for (int i = 0; i < kReferenceNewtonSteps; ++i) {
    const long double value =
        u * (law.c[1] + u * (law.c[2] + u * (law.c[3] + u * static_cast<long double>(law.c[4])))) -
        rise;
    const long double slope =
        law.c[1] + u * (2.0L * law.c[2] + u * (3.0L * law.c[3] + u * 4.0L * law.c[4]));
    u -= value / slope;
  }
  return static_cast<double>(u * u);
}

class CalibrationFunctionTest : public TransformationTest {};

TEST_F(CalibrationFunctionTest, MassToRawFollowsTheTimeLawOfItsConstants) {
  for (const Law& law : kLaws) {
    const auto function = CreateFunction(law);
    ASSERT_TRUE(function) << law.name;
    for (const double mass : WorkingMasses()) {
      const double expected = ReferenceFlightTime(law, mass);
      EXPECT_LE(UlpsFrom(function->MassToRaw(mass), expected), kForwardUlps)
          << law.name << ", mass " << mass;
    }
  }
}

TEST_F(CalibrationFunctionTest, RawToMassMatchesTheExtendedPrecisionInverse) {
  for (const Law& law : kLaws) {
    const auto function = CreateFunction(law);
    for (const double mass : WorkingMasses()) {
      const double rawValue = ReferenceFlightTime(law, mass);
      const double computed = function->RawToMass(rawValue);
      EXPECT_LE(UlpsFrom(computed, ReferenceMass(law, rawValue, computed)), kInverseUlps)
          << law.name << ", raw " << rawValue;
    }
  }
}

TEST_F(CalibrationFunctionTest, RawToMassAndMassToRawInvertEachOtherOverTheWorkingRange) {
  for (const Law& law : kLaws) {
    const auto function = CreateFunction(law);
    ASSERT_TRUE(function) << law.name;
    for (const double mass : WorkingMasses()) {
      const double rawValue = ReferenceFlightTime(law, mass);
      const double rawAgain = function->MassToRaw(function->RawToMass(rawValue));
      EXPECT_LE(UlpsFrom(rawAgain, rawValue), kRawRoundTripUlps)
          << law.name << ", raw " << rawValue;
      const double massAgain = function->RawToMass(function->MassToRaw(mass));
      EXPECT_LE(UlpsFrom(massAgain, mass), kMassRoundTripUlps) << law.name << ", mass " << mass;
    }
  }
}

TEST_F(CalibrationFunctionTest, VectorConversionsMatchTheScalarOnes) {
  for (const Law& law : kLaws) {
    const auto function = CreateFunction(law);
    const std::vector<double> masses = WorkingMasses();
    std::vector<double> rawValues{-1.0};  // replaced, not appended to
    function->MassToRawVector(masses, rawValues);
    ASSERT_EQ(rawValues.size(), masses.size()) << law.name;
    std::vector<double> massesAgain;
    function->RawToMassVector(rawValues, massesAgain);
    ASSERT_EQ(massesAgain.size(), masses.size()) << law.name;
    for (std::size_t i = 0; i < masses.size(); ++i) {
      EXPECT_EQ(rawValues[i], function->MassToRaw(masses[i])) << law.name << ", mass " << masses[i];
      EXPECT_EQ(massesAgain[i], function->RawToMass(rawValues[i]))
          << law.name << ", raw " << rawValues[i];
    }
  }
}

TEST_F(CalibrationFunctionTest, TheOffsetItselfIsMassZero) {
  for (const Law& law : kLaws) {
    const auto function = CreateFunction(law);
    EXPECT_EQ(function->RawToMass(law.c[0]), 0.0) << law.name;
    EXPECT_EQ(function->MassToRaw(0.0), law.c[0]) << law.name;
  }
}

// Laws with a turning point inside reach: TOF1 with c3 = -0.5 turns at u* = c2 / (2·0.5) = 2500,
// i.e. m* = 6.25e6 Da and t* = 50 + 2500·2500 - 0.5·2500² = 3125050 ns. TOF2 with c5 = -1e-3
// alone turns where 2500 = 4e-3·u³: u* ≈ 85.50, m* ≈ 7310 Da, t* ≈ 160361 ns.
const Law kTurningTOF1{"TOF1 turning", false, {50.0, 2500.0, -0.5, 0.0, 0.0}};
const Law kTurningTOF2{"TOF2 turning", true, {50.0, 2500.0, 0.0, 0.0, -1e-3}};
// A law that falls from m = 0 has no monotonic range at all.
const Law kFallingTOF1{"TOF1 falling from zero", false, {50.0, -2500.0, 0.01, 0.0, 0.0}};
const Law kFallingTOF2{"TOF2 flat at zero", true, {50.0, 0.0, 0.01, 0.0, 0.0}};
// A TOF1 law of a tiny c2 alone: the root u = d / c2 of a flight time of 1e10 ns is 1e310, past
// the largest double, so the mass of a valid flight time overflows.
const Law kOverflowingTOF1{"TOF1 overflowing mass", false, {0.0, 1e-300, 0.0, 0.0, 0.0}};

struct UnmappableCase {
  const Law* law;    // the law converting
  bool rawToMass;    // RawToMass of value, else MassToRaw
  double value;      // the raw value (ns) or mass (Da) given
  const char* text;  // expected in the exception's argument
};

const UnmappableCase kUnmappableCases[] = {
    // Raw values before the offset c1 = 50 ns, and values that are no numbers.
    {&kLaws[0], true, 49.999, "49.999 ns lies before the offset"},
    {&kLaws[3], true, -1.0, "-1 ns lies before the offset"},
    {&kLaws[0], true, kNaN, "nan ns is not finite"},
    {&kLaws[3], true, kInfinity, "inf ns is not finite"},
    // Masses that are negative or no numbers.
    {&kLaws[0], false, -1e-300, "-1e-300 Da is negative"},
    {&kLaws[3], false, -5.0, "-5 Da is negative"},
    {&kLaws[0], false, kNaN, "nan Da"},
    {&kLaws[3], false, kInfinity, "inf Da"},
    // Past the turning point, where a raw value has no mass and a mass no unique raw value.
    {&kTurningTOF1, true, 3200000.0, "3200000 ns lies beyond the law's turning point"},
    {&kTurningTOF1, false, 7.1e6, "7100000 Da lies beyond the law's turning point"},
    {&kTurningTOF2, true, 210000.0, "210000 ns lies beyond the law's turning point"},
    {&kTurningTOF2, false, 8000.0, "8000 Da lies beyond the law's turning point"},
    // Laws that do not rise from m = 0 map nothing.
    {&kFallingTOF1, true, 1000.0, "does not rise from m = 0"},
    {&kFallingTOF1, false, 100.0, "does not rise from m = 0"},
    {&kFallingTOF2, true, 1000.0, "does not rise from m = 0"},
    // A flight time inside the range whose mass is too large for a double.
    {&kOverflowingTOF1, true, 1e10, "1e+10 ns gives no finite mass"},
};

TEST_F(CalibrationFunctionTest, ValuesTheLawCannotMapThrowNamingTheValue) {
  for (const UnmappableCase& c : kUnmappableCases) {
    const auto function = CreateFunction(*c.law);
    const auto failure = CatchFrameworkException([&] {
      if (c.rawToMass) {
        function->RawToMass(c.value);
      } else {
        function->MassToRaw(c.value);
      }
    });
    ASSERT_TRUE(failure) << c.law->name << ", value " << c.value << " gave a result";
    EXPECT_EQ(failure->GetId(), "Tavix.QMF.Exception.InvalidArgument") << c.law->name;
    EXPECT_THAT(failure->GetArgument(), HasSubstr(c.text)) << c.law->name << ", value " << c.value;
    EXPECT_EQ(failure->GetComponent(), "QMF");
  }
}

TEST_F(CalibrationFunctionTest, ValuesJustInsideTheTurningPointStillConvert) {
  // Just below t* and m* of the turning laws above; the inverse is ill-conditioned there, so
  // only that a mass inside the range comes back is checked.
  const auto tof1 = CreateFunction(kTurningTOF1);
  const double mass1 = tof1->RawToMass(3100000.0);
  EXPECT_GT(mass1, 0.0);
  EXPECT_LE(mass1, 6.25e6);
  EXPECT_LT(tof1->MassToRaw(6e6), 3125050.0);
  const auto tof2 = CreateFunction(kTurningTOF2);
  const double mass2 = tof2->RawToMass(150000.0);
  EXPECT_GT(mass2, 0.0);
  EXPECT_LT(mass2, 7310.0);
  EXPECT_LE(UlpsFrom(tof2->MassToRaw(mass2), 150000.0), kRawRoundTripUlps);
}

TEST_F(CalibrationFunctionTest, VectorConversionsFailAsTheScalarOnesDo) {
  for (const UnmappableCase& c : kUnmappableCases) {
    const auto function = CreateFunction(*c.law);
    const double scalarValue = c.value;
    const auto scalar = CatchFrameworkException([&] {
      if (c.rawToMass) {
        function->RawToMass(scalarValue);
      } else {
        function->MassToRaw(scalarValue);
      }
    });
    ASSERT_TRUE(scalar) << c.law->name << ", value " << c.value;
    // The unmappable value after the offset itself, which every usable law maps (to or from
    // mass 0), so that a conversion of the first value alone does not decide the outcome.
    const std::vector<double> values{c.rawToMass ? c.law->c[0] : 0.0, c.value};
    std::vector<double> out{-1.0};
    const auto vector = CatchFrameworkException([&] {
      if (c.rawToMass) {
        function->RawToMassVector(values, out);
      } else {
        function->MassToRawVector(values, out);
      }
    });
    ASSERT_TRUE(vector) << c.law->name << ", value " << c.value << " gave a result";
    EXPECT_EQ(vector->GetId(), scalar->GetId()) << c.law->name << ", value " << c.value;
    EXPECT_EQ(vector->GetArgument(), scalar->GetArgument()) << c.law->name;
    EXPECT_EQ(vector->GetFunction(), scalar->GetFunction()) << c.law->name;
    EXPECT_EQ(out, std::vector<double>{-1.0}) << c.law->name << ", value " << c.value;
  }
}

TEST_F(CalibrationFunctionTest, VectorConversionsMatchTheScalarOnesAtTheEdgesOfTheRange) {
  struct TestCase {
    const Law* law;   // the law converting
    double rawValue;  // flight time in ns, converted by RawToMassVector and RawToMass
  };
  const TestCase kCases[] = {
      // The offset itself is mass 0, and the next flight time after it a tiny positive mass.
      {&kLaws[0], kLaws[0].c[0]},
      {&kLaws[0], std::nextafter(kLaws[0].c[0], kInfinity)},
      {&kLaws[3], std::nextafter(kLaws[3].c[0], kInfinity)},
      // The turning point of the TOF1 law, where the discriminant is exactly 0 (see above),
      // and just before it.
      {&kTurningTOF1, 3125050.0},
      {&kTurningTOF1, std::nextafter(3125050.0, 0.0)},
      // A bare square-root law: c3 = 0 takes the same closed form.
      {&kLaws[2], 1e7},
  };
  for (const TestCase& c : kCases) {
    const auto function = CreateFunction(*c.law);
    std::vector<double> masses;
    function->RawToMassVector({c.rawValue}, masses);
    ASSERT_EQ(masses.size(), 1U) << c.law->name;
    EXPECT_EQ(masses[0], function->RawToMass(c.rawValue)) << c.law->name << ", raw " << c.rawValue;
  }
}

TEST_F(CalibrationFunctionTest, AnEmptyVectorConvertsEvenOnALawThatMapsNothing) {
  for (const Law* law : {&kFallingTOF1, &kFallingTOF2}) {
    const auto function = CreateFunction(*law);
    std::vector<double> out{1.0};
    EXPECT_FALSE(CatchFrameworkException([&] { function->RawToMassVector({}, out); })) << law->name;
    EXPECT_TRUE(out.empty()) << law->name;
    out = {1.0};
    EXPECT_FALSE(CatchFrameworkException([&] { function->MassToRawVector({}, out); })) << law->name;
    EXPECT_TRUE(out.empty()) << law->name;
  }
}

TEST_F(CalibrationFunctionTest, AFailedVectorConversionLeavesItsOutputAlone) {
  const auto function = CreateFunction(kLaws[3]);
  std::vector<double> masses{1.0, 2.0};
  EXPECT_TRUE(CatchFrameworkException([&] {
    function->RawToMassVector({60000.0, 10.0, 70000.0}, masses);
  }));
  EXPECT_EQ(masses, (std::vector<double>{1.0, 2.0}));
  std::vector<double> rawValues{3.0};
  EXPECT_TRUE(CatchFrameworkException([&] {
    function->MassToRawVector({100.0, -1.0}, rawValues);
  }));
  EXPECT_EQ(rawValues, std::vector<double>{3.0});
}

TEST_F(CalibrationFunctionTest, GetCalibrationConstantsHandsOutTheFunctionsOwnObject) {
  const auto tof1 = CreateTOF1Function(50.0, 2500.0, 0.01);
  const auto constants1 = tof1->GetCalibrationConstants();
  ASSERT_TRUE(constants1);
  EXPECT_TRUE(constants1.IsSameObject(tof1->GetCalibrationConstants()));
  // The TOF1 function's constants are of the TOF1 kind only.
  const QMF::CQMFDynPtr<CCO::ICalibrationConstantsFunctionalTOF1> asTOF1(constants1);
  ASSERT_TRUE(asTOF1);
  EXPECT_FALSE(QMF::CQMFDynPtr<CCO::ICalibrationConstantsFunctionalTOF2>(constants1));
  EXPECT_FALSE(QMF::CQMFDynPtr<CCO::ICalibrationConstantsFunctionalConstant5>(constants1));
  EXPECT_EQ(asTOF1->GetConstant1(), 50.0);
  EXPECT_EQ(asTOF1->GetConstant2(), 2500.0);
  EXPECT_EQ(asTOF1->GetConstant3(), 0.01);

  const auto tof2 = CreateTOF2Function(50.0, 2500.0, 0.01, 1e-5, -1e-9);
  const QMF::CQMFDynPtr<CCO::ICalibrationConstantsFunctionalTOF2> asTOF2(
      tof2->GetCalibrationConstants());
  ASSERT_TRUE(asTOF2);
  EXPECT_TRUE(QMF::CQMFDynPtr<CCO::ICalibrationConstantsFunctionalTOF1>(asTOF2));
  EXPECT_EQ(asTOF2->GetConstant3(), 0.01);
  EXPECT_EQ(asTOF2->GetConstant4(), 1e-5);
  EXPECT_EQ(asTOF2->GetConstant5(), -1e-9);
}

TEST_F(CalibrationFunctionTest, SettingASharedConstantChangesTheConversionAtOnce) {
  constexpr double kRaw = 60000.0;  // ns, about 570 Da on these laws
  const auto tof1 = CreateTOF1Function(50.0, 2500.0, 0.01);
  const QMF::CQMFDynPtr<CCO::ICalibrationConstantsFunctionalTOF1> constants1(
      tof1->GetCalibrationConstants());
  constants1->SetConstant2(2600.0);
  EXPECT_EQ(tof1->RawToMass(kRaw), CreateTOF1Function(50.0, 2600.0, 0.01)->RawToMass(kRaw));

  const auto tof2 = CreateTOF2Function(50.0, 2500.0, 0.01, 1e-5, -1e-9);
  const QMF::CQMFDynPtr<CCO::ICalibrationConstantsFunctionalTOF2> constants2(
      tof2->GetCalibrationConstants());
  constants2->SetConstant1(40.0);
  constants2->SetConstant5(2e-9);
  const auto expected = CreateTOF2Function(40.0, 2500.0, 0.01, 1e-5, 2e-9);
  EXPECT_EQ(tof2->RawToMass(kRaw), expected->RawToMass(kRaw));
  EXPECT_EQ(tof2->MassToRaw(570.0), expected->MassToRaw(570.0));
}

TEST_F(CalibrationFunctionTest, TheTurningPointFollowsEveryChangeOfTheConstants) {
  // kTurningTOF2 turns near 7310 Da; with c5 ten times smaller it turns near 4 * 7310 Da. A mass
  // between the two is refused by the first law only, whichever law the thread converted last.
  constexpr double kMassBetweenTheTurningPoints = 12000.0;
  constexpr double kSteeperC5 = -1e-3;
  constexpr double kFlatterC5 = -1e-4;
  const auto tof2 = CreateFunction(kTurningTOF2);
  const QMF::CQMFDynPtr<CCO::ICalibrationConstantsFunctionalTOF2> constants(
      tof2->GetCalibrationConstants());
  const auto refused = [&] {
    return static_cast<bool>(
        CatchFrameworkException([&] { tof2->MassToRaw(kMassBetweenTheTurningPoints); }));
  };
  for (int round = 0; round < 3; ++round) {
    constants->SetConstant5(kSteeperC5);
    EXPECT_TRUE(refused()) << "round " << round;
    constants->SetConstant5(kFlatterC5);
    EXPECT_FALSE(refused()) << "round " << round;
  }
  // Another thread's laws do not take this thread's last turning point, and the other way round.
  constants->SetConstant5(kSteeperC5);
  bool refusedThere = false;
  std::thread other([&] {
    const auto flatter = CreateTOF2Function(50.0, 2500.0, 0.0, 0.0, kFlatterC5);
    flatter->MassToRaw(kMassBetweenTheTurningPoints);
    refusedThere = refused();
  });
  other.join();
  EXPECT_TRUE(refusedThere);
  EXPECT_TRUE(refused());
}

TEST_F(CalibrationFunctionTest, ACloneOwnsACopyOfTheConstants) {
  const auto functions = {CreateTOF1Function(50.0, 2500.0, 0.01),
                          CreateTOF2Function(50.0, 2500.0, 0.01, 1e-5, -1e-9)};
  for (const auto& function : functions) {
    const QMF::CQMFPtr<CCO::ICalibrationTransformator> clone(function->Clone());
    ASSERT_TRUE(clone) << function->ToString();
    EXPECT_FALSE(clone.IsSameObject(function));
    const QMF::CQMFDynPtr<CCO::ICalibrationConstantsFunctionalTOF1> original(
        function->GetCalibrationConstants());
    const QMF::CQMFDynPtr<CCO::ICalibrationConstantsFunctionalTOF1> copy(
        clone->GetCalibrationConstants());
    ASSERT_TRUE(copy) << function->ToString();
    EXPECT_FALSE(copy.IsSameObject(original)) << function->ToString();
    EXPECT_EQ(copy->GetConstant2(), 2500.0);
    const double massBefore = clone->RawToMass(60000.0);
    original->SetConstant2(3000.0);
    EXPECT_EQ(clone->RawToMass(60000.0), massBefore) << function->ToString();
    EXPECT_NE(function->RawToMass(60000.0), massBefore) << function->ToString();
  }
}

TEST_F(CalibrationFunctionTest, ConstantsObjectsCreatedAloneHoldTheirValues) {
  const auto tof1 = CreateComponent<CCO::ICalibrationConstantsFunctionalTOF1>(
      CCO::TOF1ConstantsClassId(), QMF::Real64::Create(1.5), QMF::Real64::Create(-2.5),
      QMF::Real64::Create(kInfinity));
  ASSERT_TRUE(tof1);
  EXPECT_FALSE(QMF::CQMFDynPtr<CCO::ICalibrationConstantsFunctionalTOF2>(tof1));
  EXPECT_EQ(tof1->GetConstant1(), 1.5);
  EXPECT_EQ(tof1->GetConstant2(), -2.5);
  EXPECT_EQ(tof1->GetConstant3(), kInfinity);  // values are kept as given, unchecked
  tof1->SetConstant3(7.0);
  EXPECT_EQ(tof1->GetConstant3(), 7.0);

  const auto tof2 = CreateComponent<CCO::ICalibrationConstantsFunctionalTOF2>(
      CCO::TOF2ConstantsClassId(), QMF::Real64::Create(1.0), QMF::Real64::Create(2.0),
      QMF::Real64::Create(3.0), QMF::Real64::Create(4.0), QMF::Real64::Create(5.0));
  ASSERT_TRUE(tof2);
  const double got[] = {tof2->GetConstant1(), tof2->GetConstant2(), tof2->GetConstant3(),
                        tof2->GetConstant4(), tof2->GetConstant5()};
  EXPECT_THAT(got, ::testing::ElementsAre(1.0, 2.0, 3.0, 4.0, 5.0));
  // A clone of a constants object is independent of it.
  const QMF::CQMFPtr<CCO::ICalibrationConstantsFunctionalTOF2> clone(tof2->Clone());
  ASSERT_TRUE(clone);
  clone->SetConstant4(40.0);
  EXPECT_EQ(tof2->GetConstant4(), 4.0);
  EXPECT_EQ(clone->GetConstant4(), 40.0);
}

// The vector conversions against the scalar ones, value by value, on every law above: the same
// bits for every value the scalar form maps, at either position of a pair and in an odd tail, and
// the same failure for every value it does not.
const Law* const kEveryLaw[] = {&kLaws[0],     &kLaws[1],     &kLaws[2],
                                &kLaws[3],     &kLaws[4],     &kLaws[5],
                                &kTurningTOF1, &kTurningTOF2, &kOverflowingTOF1};

std::uint64_t BitsOf(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

/// One direction of conversion of a function, scalar and vector.
struct Direction {
  const char* name;
  double (*scalar)(CCO::ICalibrationTransformator&, double);
  void (*vector)(CCO::ICalibrationTransformator&, const std::vector<double>&, std::vector<double>&);
};

const Direction kDirections[] = {
    {"raw to mass", [](CCO::ICalibrationTransformator& f, double v) { return f.RawToMass(v); },
     [](CCO::ICalibrationTransformator& f, const std::vector<double>& in,
        std::vector<double>& out) { f.RawToMassVector(in, out); }},
    {"mass to raw", [](CCO::ICalibrationTransformator& f, double v) { return f.MassToRaw(v); },
     [](CCO::ICalibrationTransformator& f, const std::vector<double>& in,
        std::vector<double>& out) { f.MassToRawVector(in, out); }},
};

bool IsRawToMass(const Direction& direction) { return &direction == &kDirections[0]; }

/// Values at and around every test of the conversions: the offset and zero mass with their
/// neighbours and both zeros, values before the offset and negative masses, the turning points of
/// the turning laws, tiny and huge values, infinities and NaN, and a few ordinary ones.
std::vector<double> EdgeValues(const Law& law, bool rawToMass) {
  const double c1 = law.c[0];
  const double min = std::numeric_limits<double>::denorm_min();
  const double max = std::numeric_limits<double>::max();
  std::vector<double> values{kNaN, kInfinity, -kInfinity, max, -max, 1e300, 0.0, -0.0, min, -min};
  const double centres[] = {
      rawToMass ? c1 : 0.0, 1.0, 1e4, 3125050.0, 6.25e6, 160361.0, 7310.0, 1e10, 1e150};
  for (const double centre : centres) {
    values.push_back(std::nextafter(centre, -kInfinity));
    values.push_back(centre);
    values.push_back(std::nextafter(centre, kInfinity));
  }
  for (const double ordinary : {c1 - 1.0, c1 + 1e-9, 60000.0, 70000.0, 100.0, 524.26, 2e4}) {
    values.push_back(ordinary);
  }
  return values;
}

/// The values of `candidates` that the scalar form maps.
std::vector<double> MappedBy(CCO::ICalibrationTransformator& function, const Direction& direction,
                             const std::vector<double>& candidates) {
  std::vector<double> mapped;
  for (const double value : candidates) {
    if (!CatchFrameworkException([&] { direction.scalar(function, value); })) {
      mapped.push_back(value);
    }
  }
  return mapped;
}

/// Converts `values` (all mapped by the scalar form) with the vector form, starting at either
/// position of a pair, and counts the values whose result differs from the scalar one in any bit.
int DifferencesFromScalar(CCO::ICalibrationTransformator& function, const Direction& direction,
                          std::vector<double> values, const std::string& context) {
  int differences = 0;
  for (int shift = 0; shift < 2; ++shift) {
    std::vector<double> results{-1.0};
    direction.vector(function, values, results);
    EXPECT_EQ(results.size(), values.size()) << context;
    for (std::size_t i = 0; i < values.size() && i < results.size(); ++i) {
      const double scalar = direction.scalar(function, values[i]);
      if (BitsOf(results[i]) != BitsOf(scalar)) {
        if (++differences <= 5) {
          ADD_FAILURE() << context << ": " << std::hexfloat << values[i] << " gives " << results[i]
                        << ", the scalar form " << scalar << std::defaultfloat;
        }
      }
    }
    if (!values.empty()) values.erase(values.begin());  // every value to the other lane
  }
  return differences;
}

TEST_F(CalibrationFunctionTest, VectorConversionsGiveTheScalarBitsForEveryValueTheScalarMaps) {
  std::mt19937_64 generator(2026);
  // Masses of the working range and beyond; below the turning point of the turning TOF2 law
  // (7310 Da) two times in three.
  std::uniform_real_distribution<double> wideMasses(0.0, 30000.0);
  std::uniform_real_distribution<double> masses(0.0, 7000.0);
  for (const Law* law : kEveryLaw) {
    const auto function = CreateFunction(*law);
    for (const Direction& direction : kDirections) {
      std::vector<double> candidates = EdgeValues(*law, IsRawToMass(direction));
      for (int i = 0; i < 3000; ++i) {
        const double mass = i % 3 == 0 ? wideMasses(generator) : masses(generator);
        candidates.push_back(IsRawToMass(direction) ? ReferenceFlightTime(*law, mass) : mass);
      }
      const std::vector<double> mapped = MappedBy(*function, direction, candidates);
      ASSERT_GT(mapped.size(), 2000U) << law->name << ", " << direction.name;
      EXPECT_EQ(DifferencesFromScalar(*function, direction, mapped,
                                      std::string(law->name) + ", " + direction.name),
                0);
    }
  }
}

TEST_F(CalibrationFunctionTest, VectorConversionsFailOnEveryUnmappableValueAsTheScalarOneDoes) {
  for (const Law* law : kEveryLaw) {
    const auto function = CreateFunction(*law);
    for (const Direction& direction : kDirections) {
      const std::vector<double> edges = EdgeValues(*law, IsRawToMass(direction));
      const std::vector<double> mapped = MappedBy(*function, direction, edges);
      ASSERT_FALSE(mapped.empty()) << law->name;
      const double good = mapped.front();
      for (const double value : edges) {
        const auto scalar = CatchFrameworkException([&] { direction.scalar(*function, value); });
        if (!scalar) continue;
        // The value in either lane of a pair whose other value maps, in a pair of two such values,
        // and in the odd tail.
        const std::vector<double> placements[] = {
            {value, good}, {good, value}, {value, value}, {good, good, value}};
        for (const std::vector<double>& values : placements) {
          std::vector<double> out{-1.0};
          const auto vector =
              CatchFrameworkException([&] { direction.vector(*function, values, out); });
          ASSERT_TRUE(vector) << law->name << ", " << direction.name << ", " << value;
          EXPECT_EQ(vector->GetId(), scalar->GetId()) << law->name << ", " << value;
          EXPECT_EQ(vector->GetArgument(), scalar->GetArgument()) << law->name << ", " << value;
          EXPECT_EQ(vector->GetFunction(), scalar->GetFunction()) << law->name << ", " << value;
          EXPECT_EQ(out, std::vector<double>{-1.0}) << law->name << ", " << value;
        }
      }
    }
  }
}

// The recorded check, run with --gtest_also_run_disabled_tests: 1e6 values per law and direction,
// 1.8e7 in all, drawn over the working range, near the offset and over the whole exponent range.
TEST_F(CalibrationFunctionTest,
       DISABLED_VectorConversionsGiveTheScalarBitsOnEighteenMillionValues) {
  constexpr int kValuesPerLawAndDirection = 1000000;
  std::mt19937_64 generator(15);
  std::uniform_real_distribution<double> workingMass(0.0, 30000.0);
  std::uniform_real_distribution<double> nearOffset(-1.0, 1.0);
  std::uniform_real_distribution<double> exponent(-320.0, 308.0);
  long long compared = 0;
  long long differing = 0;
  for (const Law* law : kEveryLaw) {
    const auto function = CreateFunction(*law);
    for (const Direction& direction : kDirections) {
      std::vector<double> values;
      for (int i = 0; i < kValuesPerLawAndDirection; ++i) {
        const double mass = workingMass(generator);
        switch (i % 4) {
          case 0:
          case 1:
            values.push_back(IsRawToMass(direction) ? ReferenceFlightTime(*law, mass) : mass);
            break;
          case 2:
            values.push_back((IsRawToMass(direction) ? law->c[0] : 0.0) + nearOffset(generator));
            break;
          default:
            values.push_back((i % 8 == 3 ? -1.0 : 1.0) * std::pow(10.0, exponent(generator)));
        }
      }
      const std::vector<double> mapped = MappedBy(*function, direction, values);
      compared += static_cast<long long>(values.size());
      differing += DifferencesFromScalar(*function, direction, mapped,
                                         std::string(law->name) + ", " + direction.name);
    }
  }
  std::cout << "compared " << compared << " values (each mapped one twice), " << differing
            << " differ\n";
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace Tavix::Testing
