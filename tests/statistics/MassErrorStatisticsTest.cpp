// Tests of the mass-error operations of CalibrationUtilities: single and vector ppm errors, the
// three deviation figures, their sentinels, exception paths and the references they hold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "calibration/CalibrationUtilities.h"
#include "calibration/MassErrorFigures.h"
#include "support/FakeChain.h"
#include "support/LiveObjectTest.h"

namespace Tavix::CCO::Utilities {
namespace {

using Testing::FakeTransformator;
using Testing::RefCount;
using TransformatorPtr = ICalibrationUtilities::TransformatorPtr;

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The fake transformators convert mass = kConversionScale × raw, so that a raw value mistaken for
// its mass shows. A power of two keeps both directions exact.
constexpr double kConversionScale = 2.0;

// Tolerances, relative to the expected value. The results are made of a few correctly rounded
// operations per pair (a subtraction, a division, a multiplication, a square and a sum), one
// square root and, for the bias correction, two gamma values that the numerics tests measure to
// at most 5 ulps each for arguments up to 10, a square root, a multiplication and a division.
// The worst sum of these stays below 16 ulps.
constexpr double kRoundingUlps = 16.0;
// Γ(171) and Γ(171.5), used for n = 343, are computed through exp(ln Γ) and are accurate to about
// 4 ulps per unit of ln Γ (≈ 707 here) according to the numerics tests, so up to ≈ 2830 ulps each
// and ≈ 5660 ulps for their ratio.
constexpr double kLargeGammaUlps = 6000.0;

// Reference values: Python's mpmath 1.3.0 at 50 digits (mp.dps = 50) on the exact binary values
// of the double inputs, rounded once to double.
//   (100.001 − 100)/100·1e6
constexpr double kPpmOf100001Against100 = 10.000000000047748;
//   errors of 100.001 and 199.998 against 100 and 200: √(S/1) in mass units and in ppm
constexpr double kTwoPointMassDeviation = 0.0022360679775104667;
constexpr double kTwoPointPpmDeviation = 14.142135623798477;
//   the same two pairs with a third of mass 7 whose reference is 0 (in ppm it adds 0, in mass
//   units 7²) or −5 (adds 12²), all over the divisor 2
constexpr double kZeroReferencePpmDeviation = 10.000000000047748;
constexpr double kZeroReferenceMassDeviation = 4.949747720843963;
constexpr double kNegativeReferenceMassDeviation = 8.485281521552482;
//   the two-point ppm errors, bias-corrected with k = 0 (√(S/2)·√(π/2)) and k = 1 (√S·√(π/2))
constexpr double kTwoPointUnbiasedK0 = 12.533141373214846;
constexpr double kTwoPointUnbiasedK1 = 17.72453850913979;
//   bias factors √((n − 1)/2)·Γ((n − 1)/2)/Γ(n/2): n = 3 is 2/√π
constexpr double kBiasFactor3 = 1.1283791670955126;
constexpr double kBiasFactor10 = 1.0281092532666214;
constexpr double kBiasFactor343 = 1.0007312603510115;
//   unit errors with k > 0: √(n/(n − k)) times the bias factor
constexpr double kUnitErrorsN3K1 = 1.381976597885342;
constexpr double kUnitErrorsN10K9 = 3.251166923817431;

// A mass of 999999 against a reference of 1e6 is an error of exactly 1 ppm in double arithmetic,
// so n such pairs give S = n and the bias factor appears unscaled.
constexpr double kUnitErrorReference = 1000000.0;
constexpr double kUnitErrorMass = 999999.0;

// Results that signal failure, compared exactly.
constexpr double kConversionFailed = 0.0;
constexpr double kNoBiasCorrection = -1.0;

constexpr char kInvalidArgumentId[] = "Tavix.QMF.Exception.InvalidArgument";

double Tolerance(double expected, double ulps) { return ulps * kEpsilon * std::fabs(expected); }

std::vector<double> RawsOf(const std::vector<double>& masses) {
  std::vector<double> raws;
  for (const double mass : masses) raws.push_back(mass / kConversionScale);
  return raws;
}

std::vector<double> Repeat(std::size_t count, double value) {
  return std::vector<double>(count, value);
}

std::string Describe(const std::vector<double>& values) {
  std::string text = "{";
  for (const double value : values) text += " " + std::to_string(value);
  return text + " }";
}

// Records what each RawToMassVector call was given before converting like the plain fake.
class RecordingTransformator : public FakeTransformator {
 public:
  void RawToMassVector(const std::vector<double>& rawValues, std::vector<double>& masses) override {
    rawCountsSeen.push_back(rawValues.size());
    massCountsSeen.push_back(masses.size());
    FakeTransformator::RawToMassVector(rawValues, masses);
  }
  std::vector<std::size_t> rawCountsSeen;
  std::vector<std::size_t> massCountsSeen;
};

// A derived component whose GetMassErrorPpm returns a marker, raw + 1000 × reference, and records
// the transformator pointer and its reference count as each call receives them.
class MarkingUtilities : public CalibrationUtilities {
 public:
  static constexpr double kReferenceWeight = 1000.0;

  double GetMassErrorPpm(TransformatorPtr transformator, double rawValue,
                         double referenceMass) override {
    received.push_back(transformator.Get());
    refCounts.push_back(transformator ? RefCount(transformator.Get()) : 0U);
    return rawValue + kReferenceWeight * referenceMass;
  }
  std::vector<const ICalibrationTransformator*> received;
  std::vector<std::uint32_t> refCounts;
};

class MassErrorStatisticsTest : public Testing::LiveObjectTest {
 protected:
  void SetUp() override {
    LiveObjectTest::SetUp();
    utilities = QMF::CQMFPtr<ICalibrationUtilities>(CalibrationUtilities::CreateObject());
    ASSERT_TRUE(utilities) << "CalibrationUtilities does not implement ICalibrationUtilities";
    fake = Testing::MakeFake<RecordingTransformator>();
    fake->conversion = [](double raw) { return kConversionScale * raw; };
    transformator = Testing::AsTransformator(fake);
    refCountBefore = RefCount(fake.Get());
  }
  void TearDown() override {
    transformator = nullptr;
    fake = nullptr;
    utilities = nullptr;
    LiveObjectTest::TearDown();
  }

  // Every operation must give back the reference it took, on return and on exception alike.
  void ExpectReferencesReleased(const std::string& context) {
    EXPECT_EQ(RefCount(fake.Get()), refCountBefore) << context;
  }

  QMF::CQMFPtr<ICalibrationUtilities> utilities;
  QMF::CQMFPtr<RecordingTransformator> fake;
  TransformatorPtr transformator;
  std::uint32_t refCountBefore = 0;
};

TEST_F(MassErrorStatisticsTest, MassErrorPpmIsTheRelativeErrorOfTheConvertedMassInMillionths) {
  struct TestCase {
    double mass;       // converted mass of the raw value
    double reference;  // reference mass
    double expected;   // ppm error; zero is expected exactly
  };
  const TestCase kCases[] = {
      // Sign: positive when the converted mass is too high.
      {100.001, 100.0, kPpmOf100001Against100},
      {99.999, 100.0, -kPpmOf100001Against100},
      {250.0, 250.0, 0.0},
      // References that are not positive are never divided by; the conversion still happens.
      {100.001, 0.0, 0.0},
      {100.001, -5.0, 0.0},
      {100.001, kNaN, 0.0},
  };
  for (const TestCase& c : kCases) {
    fake->rawToMassCalls = 0;
    const double ppm =
        utilities->GetMassErrorPpm(transformator, c.mass / kConversionScale, c.reference);
    EXPECT_NEAR(ppm, c.expected, Tolerance(c.expected, kRoundingUlps))
        << "mass " << c.mass << " against " << c.reference;
    EXPECT_EQ(fake->rawToMassCalls, 1) << "reference " << c.reference;
    ExpectReferencesReleased("reference " + std::to_string(c.reference));
  }
}

TEST_F(MassErrorStatisticsTest, MassErrorsPpmGivesOneErrorPerPairAndDiscardsPreviousContent) {
  struct TestCase {
    const char* description;
    std::vector<double> masses;      // converted masses of the raw values
    std::vector<double> references;  // reference masses
    std::vector<double> expected;    // ppm errors, one per pair
  };
  const TestCase kCases[] = {
      // The shorter vector sets the number of pairs, whichever it is.
      {"3 raw values, 5 references",
       {100.001, 99.999, 300.0},
       {100.0, 100.0, 300.0, 400.0, 500.0},
       {kPpmOf100001Against100, -kPpmOf100001Against100, 0.0}},
      {"5 raw values, 3 references",
       {100.001, 99.999, 300.0, 400.0, 500.0},
       {100.0, 100.0, 300.0},
       {kPpmOf100001Against100, -kPpmOf100001Against100, 0.0}},
      // A pair with a reference that is not positive keeps its place with an error of 0.
      {"zero reference in the middle",
       {100.001, 7.0, 99.999},
       {100.0, 0.0, 100.0},
       {kPpmOf100001Against100, 0.0, -kPpmOf100001Against100}},
      // No pairs: the output is emptied all the same.
      {"both empty", {}, {}, {}},
      {"no raw values", {}, {100.0, 200.0}, {}},
  };
  const std::vector<double> kPreviousContent(7, 42.0);
  for (const TestCase& c : kCases) {
    fake->rawToMassCalls = 0;
    std::vector<double> errors = kPreviousContent;
    utilities->GetMassErrorsPpm(transformator, RawsOf(c.masses), c.references, errors);
    ASSERT_EQ(errors.size(), c.expected.size()) << c.description;
    for (std::size_t i = 0; i < errors.size(); ++i) {
      EXPECT_NEAR(errors[i], c.expected[i], Tolerance(c.expected[i], kRoundingUlps))
          << c.description << ", pair " << i;
    }
    EXPECT_EQ(static_cast<std::size_t>(fake->rawToMassCalls), c.expected.size()) << c.description;
    EXPECT_EQ(fake->rawToMassVectorCalls, 0) << c.description;
    ExpectReferencesReleased(c.description);
  }
}

TEST_F(MassErrorStatisticsTest, MassErrorsPpmKeepsTheErrorsBeforeAFailingConversion) {
  constexpr double kFailingRaw = 3.0;
  struct TestCase {
    const char* description;
    std::function<void()> fail;  // throws what the conversion of kFailingRaw raises
    bool framework;              // whether that is a framework exception
  };
  const TestCase kCases[] = {
      // Both kinds of exception pass through unchanged; neither is caught here.
      {"framework exception", [] { Testing::ThrowFakeFailure("conversion"); }, true},
      {"std::runtime_error", [] { throw std::runtime_error("conversion"); }, false},
  };
  for (const TestCase& c : kCases) {
    fake->conversion = [&c](double raw) {
      if (raw == kFailingRaw) c.fail();
      return kConversionScale * raw;
    };
    std::vector<double> errors(7, 42.0);
    const std::vector<double> raws{0.0, 50.0, kFailingRaw, 150.0};
    const std::vector<double> references{100.0, 100.0, 100.0, 100.0};
    bool caughtFramework = false;
    bool caughtOther = false;
    try {
      utilities->GetMassErrorsPpm(transformator, raws, references, errors);
    } catch (const QMF::CQMFPtr<QMF::IException>&) {
      caughtFramework = true;
    } catch (const std::runtime_error&) {
      caughtOther = true;
    }
    EXPECT_EQ(caughtFramework, c.framework) << c.description;
    EXPECT_EQ(caughtOther, !c.framework) << c.description;
    // Masses 0 and 100 against 100: −1e6 and 0 ppm, both exact.
    EXPECT_EQ(errors, (std::vector<double>{-1000000.0, 0.0})) << c.description;
    ExpectReferencesReleased(c.description);
  }
}

TEST_F(MassErrorStatisticsTest, MassErrorsPpmGoesThroughTheComponentsOwnMassErrorPpm) {
  const QMF::CQMFPtr<MarkingUtilities> marking(new MarkingUtilities());
  const QMF::CQMFPtr<ICalibrationUtilities> asInterface(marking);
  const std::vector<double> raws{1.0, 2.0, 3.0};
  const std::vector<double> references{10.0, 20.0, 30.0};
  std::vector<double> errors;

  asInterface->GetMassErrorsPpm(transformator, raws, references, errors);

  EXPECT_EQ(errors, (std::vector<double>{10001.0, 20002.0, 30003.0}));
  const std::vector<const ICalibrationTransformator*> sameEachTime(3, transformator.Get());
  EXPECT_EQ(marking->received, sameEachTime) << "every pair must get the transformator";
  // The caller's references, the by-value argument and one fresh copy per pair.
  EXPECT_EQ(marking->refCounts, std::vector<std::uint32_t>(3, refCountBefore + 2));
  EXPECT_EQ(fake->rawToMassCalls, 0) << "the override replaces the conversion";
  ExpectReferencesReleased("after GetMassErrorsPpm");
}

// A derived component that overrides nothing: its GetMassErrorsPpm takes the interface call per
// pair, while an object of exactly CalibrationUtilities runs the same body directly; both must
// give the same bits and take the same references.
class UnchangedUtilities : public CalibrationUtilities {};

TEST_F(MassErrorStatisticsTest, MassErrorsPpmGivesTheSameErrorsAndReferencesOnEitherCallPath) {
  const RecordingTransformator* observed = fake.Get();
  std::vector<std::uint32_t> refCountsSeen;
  fake->conversion = [observed, &refCountsSeen](double raw) {
    refCountsSeen.push_back(RefCount(observed));
    return kConversionScale * raw + 1e-3;
  };
  const std::vector<double> raws{50.0, 0.1, 1e6, -3.0, 7.25, kNaN};
  const std::vector<double> references{100.0, 0.2, 2e6, 5.0, 0.0, 14.5};
  const QMF::CQMFPtr<ICalibrationUtilities> unchanged(
      QMF::CQMFPtr<UnchangedUtilities>(new UnchangedUtilities()));
  const struct {
    const char* path;
    QMF::CQMFPtr<ICalibrationUtilities> component;
  } kPaths[] = {{"exactly CalibrationUtilities", utilities}, {"derived", unchanged}};

  std::vector<double> expected;
  for (std::size_t i = 0; i < raws.size(); ++i) {
    expected.push_back(utilities->GetMassErrorPpm(transformator, raws[i], references[i]));
  }
  for (const auto& p : kPaths) {
    refCountsSeen.clear();
    std::vector<double> errors;
    p.component->GetMassErrorsPpm(transformator, raws, references, errors);
    ASSERT_EQ(errors.size(), expected.size()) << p.path;
    for (std::size_t i = 0; i < errors.size(); ++i) {
      EXPECT_TRUE(std::memcmp(&errors[i], &expected[i], sizeof(double)) == 0)
          << p.path << ", pair " << i << ": " << errors[i] << " against " << expected[i];
    }
    // The caller's references, the by-value argument and the pair's own counted copy.
    EXPECT_EQ(refCountsSeen, std::vector<std::uint32_t>(raws.size(), refCountBefore + 2)) << p.path;
    ExpectReferencesReleased(p.path);
  }
}

TEST_F(MassErrorStatisticsTest, MassErrorsPpmMayWriteOverOneOfItsInputs) {
  const std::vector<double> masses{100.001, 99.999, 300.0};
  const std::vector<double> references{100.0, 100.0, 300.0};
  std::vector<double> separate;
  utilities->GetMassErrorsPpm(transformator, RawsOf(masses), references, separate);

  std::vector<double> rawsAndErrors = RawsOf(masses);
  utilities->GetMassErrorsPpm(transformator, rawsAndErrors, references, rawsAndErrors);
  EXPECT_EQ(rawsAndErrors, separate) << "output is the raw-value vector";

  std::vector<double> referencesAndErrors = references;
  utilities->GetMassErrorsPpm(transformator, RawsOf(masses), referencesAndErrors,
                              referencesAndErrors);
  EXPECT_EQ(referencesAndErrors, separate) << "output is the reference vector";
  ExpectReferencesReleased("after aliased calls");
}

TEST_F(MassErrorStatisticsTest, PlainDeviationsAreTheSpreadOfTheErrorsAboutZero) {
  struct TestCase {
    const char* description;
    std::vector<double> masses;      // converted masses of the raw values
    std::vector<double> references;  // reference masses
    double massDeviation;            // GetMassErrorStdDev; zero is expected exactly
    double ppmDeviation;             // GetMassErrorStdDevPpm; zero is expected exactly
  };
  const TestCase kCases[] = {
      // Fewer than two pairs give no spread; a perfect fit gives none either.
      {"no pairs", {}, {}, 0.0, 0.0},
      {"one pair", {100.001}, {100.0}, 0.0, 0.0},
      {"one pair of two raw values", {100.001, 199.998}, {100.0}, 0.0, 0.0},
      {"perfect fit", {100.0, 200.0, 300.0}, {100.0, 200.0, 300.0}, 0.0, 0.0},
      // Errors −10 and +10 ppm: S = 200 over the divisor n − 1 = 1.
      {"two points",
       {100.001, 199.998},
       {100.0, 200.0},
       kTwoPointMassDeviation,
       kTwoPointPpmDeviation},
      // Surplus elements of the longer vector are ignored.
      {"surplus references",
       {100.001, 199.998},
       {100.0, 200.0, 300.0, 400.0},
       kTwoPointMassDeviation,
       kTwoPointPpmDeviation},
      {"surplus raw values",
       {100.001, 199.998, 5.0, 6.0},
       {100.0, 200.0},
       kTwoPointMassDeviation,
       kTwoPointPpmDeviation},
      // A reference that is not positive adds 0 to the ppm sum but still counts in n.
      {"zero reference",
       {100.001, 7.0, 199.998},
       {100.0, 0.0, 200.0},
       kZeroReferenceMassDeviation,
       kZeroReferencePpmDeviation},
      {"negative reference",
       {100.001, 7.0, 199.998},
       {100.0, -5.0, 200.0},
       kNegativeReferenceMassDeviation,
       kZeroReferencePpmDeviation},
  };
  for (const TestCase& c : kCases) {
    fake->rawToMassVectorCalls = 0;
    const std::vector<double> raws = RawsOf(c.masses);
    const double massDeviation = utilities->GetMassErrorStdDev(transformator, raws, c.references);
    const double ppmDeviation = utilities->GetMassErrorStdDevPpm(transformator, raws, c.references);
    EXPECT_NEAR(massDeviation, c.massDeviation, Tolerance(c.massDeviation, kRoundingUlps))
        << c.description << ": masses " << Describe(c.masses);
    EXPECT_NEAR(ppmDeviation, c.ppmDeviation, Tolerance(c.ppmDeviation, kRoundingUlps))
        << c.description << ": masses " << Describe(c.masses);
    EXPECT_EQ(fake->rawToMassVectorCalls, 2) << c.description << ": one conversion per call";
    EXPECT_EQ(fake->rawToMassCalls, 0) << c.description;
    ExpectReferencesReleased(c.description);
  }
}

TEST_F(MassErrorStatisticsTest, UnbiasedDeviationCorrectsThePpmSpreadByTheGammaBiasFactor) {
  struct TestCase {
    const char* description;
    std::vector<double> masses;      // converted masses of the raw values
    std::vector<double> references;  // reference masses
    std::uint32_t k;                 // degrees of freedom used
    double expected;                 // result; sentinels are expected exactly
    double ulps;                     // relative tolerance in units of epsilon
  };
  const std::vector<double> kTwoMasses{100.001, 199.998};
  const std::vector<double> kTwoReferences{100.0, 200.0};
  const auto unitMasses = [](std::size_t n) { return Repeat(n, kUnitErrorMass); };
  const auto unitReferences = [](std::size_t n) { return Repeat(n, kUnitErrorReference); };
  const TestCase kCases[] = {
      // Errors −10 and +10 ppm: the divisor n − k shrinks with k until n ≤ k leaves no result.
      {"two points, k = 0", kTwoMasses, kTwoReferences, 0, kTwoPointUnbiasedK0, kRoundingUlps},
      {"two points, k = 1", kTwoMasses, kTwoReferences, 1, kTwoPointUnbiasedK1, kRoundingUlps},
      {"two points, k = 2", kTwoMasses, kTwoReferences, 2, kNoBiasCorrection, 0.0},
      {"two points, k = 3", kTwoMasses, kTwoReferences, 3, kNoBiasCorrection, 0.0},
      // Unit errors (S = n) show the bias factor itself, and scaled by √(n/(n − k)).
      {"n = 3, k = 0", unitMasses(3), unitReferences(3), 0, kBiasFactor3, kRoundingUlps},
      {"n = 3, k = 1", unitMasses(3), unitReferences(3), 1, kUnitErrorsN3K1, kRoundingUlps},
      {"n = 10, k = 0", unitMasses(10), unitReferences(10), 0, kBiasFactor10, kRoundingUlps},
      {"n = 10, k = 9", unitMasses(10), unitReferences(10), 9, kUnitErrorsN10K9, kRoundingUlps},
      // No pairs, and the pole of Γ(0) at n = 1.
      {"n = 0, k = 0", {}, {}, 0, kNoBiasCorrection, 0.0},
      {"n = 1, k = 0", unitMasses(1), unitReferences(1), 0, kNoBiasCorrection, 0.0},
      // 343 is the largest n for which Γ(n/2) is finite.
      {"n = 343", unitMasses(343), unitReferences(343), 0, kBiasFactor343, kLargeGammaUlps},
      {"n = 344", unitMasses(344), unitReferences(344), 0, kNoBiasCorrection, 0.0},
  };
  for (const TestCase& c : kCases) {
    fake->rawToMassVectorCalls = 0;
    const double result = utilities->GetMassErrorStdDevPpmUnbiased(transformator, RawsOf(c.masses),
                                                                   c.references, c.k);
    EXPECT_NEAR(result, c.expected, Tolerance(c.expected, c.ulps)) << c.description;
    EXPECT_EQ(fake->rawToMassVectorCalls, 1) << c.description;
    ExpectReferencesReleased(c.description);
  }
}

TEST_F(MassErrorStatisticsTest, SumsTheSquaredErrorsInIndexOrder) {
  // An error of 2^27 (square 2^54, whose ulp is 4) followed by sixteen errors of 1: each 1 added
  // in index order is rounded away, S = 2^54 and √(S/16) = 2^25 exactly. Summed in any order that
  // adds the ones first, S would be 2^54 + 16 and the result 2^25 + 2^-26.
  constexpr double kLargeError = 0x1p27;
  constexpr double kExpected = 0x1p25;
  std::vector<double> references(17, 1.0);
  references[0] = kLargeError;
  const std::vector<double> raws(17, 0.0);
  EXPECT_EQ(utilities->GetMassErrorStdDev(transformator, raws, references), kExpected);
  ExpectReferencesReleased("after GetMassErrorStdDev");
}

TEST_F(MassErrorStatisticsTest, DeviationsConvertTheWholeRawVectorOnceIntoAnEmptyVector) {
  const std::vector<double> raws{50.0, 100.0, 150.0, 200.0};
  const std::vector<double> references{100.0, 200.0};
  utilities->GetMassErrorStdDev(transformator, raws, references);
  utilities->GetMassErrorStdDevPpm(transformator, raws, references);
  utilities->GetMassErrorStdDevPpmUnbiased(transformator, raws, references, 0);
  EXPECT_EQ(fake->rawCountsSeen, (std::vector<std::size_t>{4, 4, 4}));
  EXPECT_EQ(fake->massCountsSeen, (std::vector<std::size_t>{0, 0, 0}));
  ExpectReferencesReleased("after the deviations");
}

TEST_F(MassErrorStatisticsTest, FailedConversionGivesZeroFromEveryDeviation) {
  struct TestCase {
    const char* description;
    bool throwOnConversion;          // RawToMassVector throws a framework exception
    std::int64_t vectorResultLimit;  // masses RawToMassVector returns at most (−1: all)
  };
  const TestCase kCases[] = {
      // A framework exception from the conversion is swallowed.
      {"framework exception", true, -1},
      // Fewer masses than pairs break the conversion's contract and count as a failure; no mass
      // past those returned is read (the address sanitizer build would see it).
      {"one mass for three pairs", false, 1},
      {"no mass for three pairs", false, 0},
  };
  // Three points that give nonzero figures when converted, and an unbiased figure for k = 0.
  const std::vector<double> raws = RawsOf({100.001, 199.998, 300.0});
  const std::vector<double> references{100.0, 200.0, 301.0};
  for (const TestCase& c : kCases) {
    fake->throwOnConversion = c.throwOnConversion;
    fake->vectorResultLimit = c.vectorResultLimit;
    fake->rawToMassVectorCalls = 0;
    EXPECT_EQ(utilities->GetMassErrorStdDev(transformator, raws, references), kConversionFailed)
        << c.description;
    EXPECT_EQ(utilities->GetMassErrorStdDevPpm(transformator, raws, references), kConversionFailed)
        << c.description;
    // Zero, not this operation's own failure value −1.
    EXPECT_EQ(utilities->GetMassErrorStdDevPpmUnbiased(transformator, raws, references, 0),
              kConversionFailed)
        << c.description;
    EXPECT_EQ(fake->rawToMassVectorCalls, 3) << c.description;
    ExpectReferencesReleased(c.description);
  }
}

TEST_F(MassErrorStatisticsTest, ShortConversionIsMeasuredAgainstThePairCount) {
  // Four raw values, two pairs: two masses are all the figures need.
  fake->vectorResultLimit = 2;
  const std::vector<double> raws = RawsOf({100.001, 199.998, 5.0, 6.0});
  const std::vector<double> references{100.0, 200.0};
  EXPECT_NEAR(utilities->GetMassErrorStdDevPpm(transformator, raws, references),
              kTwoPointPpmDeviation, Tolerance(kTwoPointPpmDeviation, kRoundingUlps));
  ExpectReferencesReleased("after GetMassErrorStdDevPpm");
}

TEST_F(MassErrorStatisticsTest, OtherExceptionsFromTheConversionPassThrough) {
  fake->conversion = [](double) -> double { throw std::runtime_error("conversion"); };
  const std::vector<double> raws{1.0, 2.0, 3.0};
  const std::vector<double> references{1.0, 2.0, 3.0};
  EXPECT_THROW(utilities->GetMassErrorStdDev(transformator, raws, references), std::runtime_error);
  EXPECT_THROW(utilities->GetMassErrorStdDevPpm(transformator, raws, references),
               std::runtime_error);
  EXPECT_THROW(utilities->GetMassErrorStdDevPpmUnbiased(transformator, raws, references, 0),
               std::runtime_error);
  EXPECT_THROW(utilities->GetMassErrorPpm(transformator, 1.0, 1.0), std::runtime_error);
  ExpectReferencesReleased("after the throwing calls");
}

TEST_F(MassErrorStatisticsTest, MassErrorPpmPassesFrameworkExceptionsThrough) {
  fake->throwOnConversion = true;
  EXPECT_THROW(utilities->GetMassErrorPpm(transformator, 1.0, 1.0), QMF::CQMFPtr<QMF::IException>);
  EXPECT_EQ(fake->rawToMassCalls, 1);
  ExpectReferencesReleased("after GetMassErrorPpm");
}

TEST_F(MassErrorStatisticsTest, NullTransformatorIsRejectedByEveryOperation) {
  struct TestCase {
    const char* function;                              // full name the exception must carry
    std::function<void(ICalibrationUtilities&)> call;  // the operation, given a null transformator
  };
  const std::vector<double> raws{1.0, 2.0, 3.0};
  const std::vector<double> references{1.0, 2.0, 3.0};
  std::vector<double> errors(7, 42.0);
  const TestCase kCases[] = {
      // Every operation checks before converting; the deviation operations do not confuse a
      // missing transformator with a failed conversion.
      {"Tavix::CCO::Utilities::CalibrationUtilities::GetMassErrorsPpm",
       [&](ICalibrationUtilities& u) { u.GetMassErrorsPpm(nullptr, raws, references, errors); }},
      {"Tavix::CCO::Utilities::CalibrationUtilities::GetMassErrorsPpm",
       [&](ICalibrationUtilities& u) { u.GetMassErrorsPpm(nullptr, {}, {}, errors); }},
      {"Tavix::CCO::Utilities::CalibrationUtilities::GetMassErrorPpm",
       [](ICalibrationUtilities& u) { u.GetMassErrorPpm(nullptr, 1.0, 1.0); }},
      {"Tavix::CCO::Utilities::CalibrationUtilities::GetMassErrorStdDev",
       [&](ICalibrationUtilities& u) { u.GetMassErrorStdDev(nullptr, raws, references); }},
      {"Tavix::CCO::Utilities::CalibrationUtilities::GetMassErrorStdDevPpmUnbiased",
       [&](ICalibrationUtilities& u) {
         u.GetMassErrorStdDevPpmUnbiased(nullptr, raws, references, 0);
       }},
      {"Tavix::CCO::Utilities::CalibrationUtilities::GetMassErrorStdDevPpm",
       [&](ICalibrationUtilities& u) { u.GetMassErrorStdDevPpm(nullptr, raws, references); }},
  };
  for (const TestCase& c : kCases) {
    try {
      c.call(*utilities);
      ADD_FAILURE() << c.function << " accepted a null transformator";
    } catch (const QMF::CQMFPtr<QMF::IException>& e) {
      EXPECT_EQ(e->GetId(), kInvalidArgumentId) << c.function;
      EXPECT_EQ(e->GetArgument(), "transformator") << c.function;
      EXPECT_EQ(e->GetFunction(), c.function);
    }
  }
  EXPECT_EQ(errors, std::vector<double>(7, 42.0)) << "a rejected call leaves the output alone";
}

TEST(MassErrorFiguresTest, CountsBeyondThirtyTwoBitsAreKeptWhole) {
  struct TestCase {
    std::size_t pairCount;  // n, beyond 2^32
    double sumOfSquares;    // S
    double expected;        // √(S/(n − 1)), exact for these inputs
  };
  constexpr std::size_t kTwoTo32 = std::size_t{1} << 32;
  const TestCase kCases[] = {
      // Cut to 32 bits, n = 2^32 + 2 would be 2 and give √(2^32 + 1) ≈ 65536.
      {kTwoTo32 + 2, static_cast<double>(kTwoTo32 + 1), 1.0},
      // Cut to 32 bits, n = 2^32 + 1 would be 1 and give 0.
      {kTwoTo32 + 1, 4.0 * static_cast<double>(kTwoTo32), 2.0},
  };
  for (const TestCase& c : kCases) {
    EXPECT_EQ(detail::DeviationAboutZero(c.sumOfSquares, c.pairCount), c.expected)
        << "n = " << c.pairCount;
  }
}

}  // namespace
}  // namespace Tavix::CCO::Utilities
