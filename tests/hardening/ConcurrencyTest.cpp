// Concurrency of the loaded modules: every operation of both components on one component object
// from many threads, on chains of their own and on one shared read-only chain, and the
// framework's creation, module loading and factory lookups, all at once. Run under
// ThreadSanitizer in CI; here the results of every thread must equal those of one thread alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Tavix/CCO/CCO.h"
#include "Tavix/QMF/QMF.h"
#include "hardening/ReferenceChain.h"
#include "hardening/ThreadGate.h"
#include "support/LiveObjectTest.h"
#include "support/ModulePaths.h"

namespace Tavix::Testing {
namespace {

using QMF::CQMFPtr;
using QMF::IObject;
using TransformatorPtr = CQMFPtr<CCO::ICalibrationTransformator>;

// Enough threads to overlap on a machine of two cores as well as of many, few enough for
// ThreadSanitizer to finish in seconds.
constexpr int kThreadCount = 8;
// Rounds of the whole sequence per thread: each makes a new chain of five objects.
constexpr int kRoundsPerThread = 100;

const char* const kUtilitiesName = "Tavix.CCO.Utilities.CalibrationUtilities";
const char* const kTOFUtilitiesName = "Tavix.CCO.Utilities.CalibrationTOFUtilities";

/// Where a pointer result stands in the chain, as a number for the transcript.
enum Level : int {
  kNull = -1,
  kFunction = 0,
  kHPC = 1,
  kIndexChecker = 2,
  kRawChecker = 3,
  kOutermost = 4,
  kOther = 9,
};

template <class T>
double LevelOf(const ReferenceChain& chain, const CQMFPtr<T>& result) {
  if (!result) return kNull;
  if (result.IsSameObject(chain.function)) return kFunction;
  if (result.IsSameObject(chain.hpc)) return kHPC;
  if (result.IsSameObject(chain.indexChecker)) return kIndexChecker;
  if (result.IsSameObject(chain.rawChecker)) return kRawChecker;
  if (result.IsSameObject(chain.outermost)) return kOutermost;
  return kOther;
}

struct Components {
  CQMFPtr<CCO::ICalibrationUtilities> utilities;
  CQMFPtr<CCO::ICalibrationTOFUtilities> tof;
};

/// Every operation that only reads, in a fixed order, each result appended to the transcript.
void ReadEverything(const Components& c, const ReferenceChain& chain, std::vector<double>& out) {
  const TransformatorPtr& t = chain.outermost;
  out.push_back(LevelOf(chain, c.utilities->GetInnermostTransformator(t)));
  const std::vector<double> raw = FlightTimes(t);
  std::vector<double> errors;
  c.utilities->GetMassErrorsPpm(t, raw, kReferenceMasses, errors);
  out.insert(out.end(), errors.begin(), errors.end());
  out.push_back(c.utilities->GetMassErrorPpm(t, raw[0], kReferenceMasses[0]));
  out.push_back(c.utilities->GetMassErrorStdDev(t, raw, kReferenceMasses));
  out.push_back(c.utilities->GetMassErrorStdDevPpmUnbiased(t, raw, kReferenceMasses, 1));
  out.push_back(c.utilities->GetMassErrorStdDevPpm(t, raw, kReferenceMasses));

  double lower = 0.0;
  double upper = 0.0;
  out.push_back(static_cast<bool>(c.utilities->GetRawBounds(t, lower, upper)));
  out.insert(out.end(), {lower, upper});
  out.push_back(static_cast<bool>(c.utilities->HasRawBoundsChecker(t)));
  out.push_back(LevelOf(chain, c.utilities->FindRawBoundsChecker(t)));

  std::int32_t lowerIndex = 0;
  std::int32_t upperIndex = 0;
  out.push_back(static_cast<bool>(c.utilities->GetIndexBounds(t, lowerIndex, upperIndex)));
  out.insert(out.end(), {static_cast<double>(lowerIndex), static_cast<double>(upperIndex)});
  out.push_back(static_cast<bool>(c.utilities->GetIndexBoundsReal64(t, lower, upper)));
  out.insert(out.end(), {lower, upper});
  out.push_back(static_cast<bool>(c.utilities->HasIndexBoundsChecker(t)));
  out.push_back(LevelOf(chain, c.utilities->FindIndexBoundsChecker(t)));

  out.push_back(static_cast<bool>(c.utilities->HasTransformatorHPC(t)));
  out.push_back(LevelOf(chain, c.utilities->FindTransformatorHPC(t)));

  double k[5] = {};
  c.tof->GetMainCalibConstants(t, k[0], k[1], k[2], k[3], k[4]);
  out.insert(out.end(), std::begin(k), std::end(k));
  c.tof->GetMainCalibConstants(t, k[0], k[1], k[2]);
  out.insert(out.end(), k, k + 3);
  out.push_back(c.tof->ScaledReciprocalA(raw[0]));
  out.push_back(c.tof->ScaledReciprocalB(raw[1]));
}

/// Every operation, the changing ones included, on a chain of the caller's own.
void ChangeEverything(const Components& c, const ReferenceChain& chain, std::vector<double>& out) {
  ReadEverything(c, chain, out);
  const TransformatorPtr& t = chain.outermost;
  double lower = 0.0;
  double upper = 0.0;
  std::int32_t lowerIndex = 0;
  std::int32_t upperIndex = 0;

  // Bounds changed in place on the checkers found inside the chain.
  out.push_back(LevelOf(chain, c.utilities->SetRawBounds(t, 1.0, 9.0e6)));
  c.utilities->GetRawBounds(t, lower, upper);
  out.insert(out.end(), {lower, upper});
  out.push_back(LevelOf(chain, c.utilities->SetIndexBounds(t, 2, 8000000)));
  c.utilities->GetIndexBounds(t, lowerIndex, upperIndex);
  out.insert(out.end(), {static_cast<double>(lowerIndex), static_cast<double>(upperIndex)});
  out.push_back(LevelOf(chain, c.utilities->SetIndexBoundsReal64(t, 2.5, 8.5e6)));
  c.utilities->GetIndexBoundsReal64(t, lower, upper);
  out.insert(out.end(), {lower, upper});

  // Constants replaced through the shared constants object and read back.
  const double* k0 = kReferenceConstants;
  c.tof->SetMainCalibConstants(t, k0[0] + 1.0, k0[1], k0[2], k0[3], k0[4]);
  double k[5] = {};
  c.tof->GetMainCalibConstants(t, k[0], k[1], k[2], k[3], k[4]);
  out.insert(out.end(), std::begin(k), std::end(k));
  c.tof->SetMainCalibConstants(t, k0[0], k0[1], k0[2]);
  c.tof->GetMainCalibConstants(t, k[0], k[1], k[2]);
  out.insert(out.end(), k, k + 3);

  // Every decorator kind spliced out, then checkers created anew around what is left.
  out.push_back(LevelOf(chain, c.utilities->RemoveTransformatorHPC(t)));
  out.push_back(static_cast<bool>(c.utilities->HasTransformatorHPC(t)));
  out.push_back(LevelOf(chain, c.utilities->RemoveIndexBoundsChecker(t)));
  out.push_back(static_cast<bool>(c.utilities->HasIndexBoundsChecker(t)));
  out.push_back(LevelOf(chain, c.utilities->RemoveRawBoundsChecker(t)));
  out.push_back(static_cast<bool>(c.utilities->HasRawBoundsChecker(t)));
  out.push_back(LevelOf(chain, c.utilities->GetInnermostTransformator(t)));
  const TransformatorPtr withRaw = c.utilities->SetRawBounds(t, 3.0, 7.0e6);
  out.push_back(LevelOf(chain, withRaw));
  const TransformatorPtr withIndex = c.utilities->SetIndexBounds(withRaw, 4, 6000000);
  out.push_back(LevelOf(chain, withIndex));
  c.utilities->GetRawBounds(withIndex, lower, upper);
  out.insert(out.end(), {lower, upper});
  c.utilities->GetIndexBoundsReal64(withIndex, lower, upper);
  out.insert(out.end(), {lower, upper});
  out.push_back(LevelOf(chain, c.utilities->RemoveRawBoundsChecker(withIndex)));
  out.push_back(c.utilities->GetMassErrorPpm(withIndex, FlightTimes(t)[2], kReferenceMasses[2]));
}

std::string Mismatch(int thread, int round, const std::vector<double>& actual,
                     const std::vector<double>& expected) {
  if (actual.size() != expected.size()) {
    return "thread " + std::to_string(thread) + " round " + std::to_string(round) + ": " +
           std::to_string(actual.size()) + " results, expected " + std::to_string(expected.size());
  }
  for (std::size_t i = 0; i < actual.size(); ++i) {
    // Bitwise the same computation on the same inputs: any difference is interference.
    if (!(actual[i] == expected[i]) && !(actual[i] != actual[i] && expected[i] != expected[i])) {
      return "thread " + std::to_string(thread) + " round " + std::to_string(round) + ": result " +
             std::to_string(i) + " is " + std::to_string(actual[i]) + ", expected " +
             std::to_string(expected[i]);
    }
  }
  return "";
}

void ExpectNoFailures(const std::vector<std::string>& failures) {
  for (std::size_t thread = 0; thread < failures.size(); ++thread) {
    EXPECT_EQ(failures[thread], "") << "thread " << thread;
  }
}

/// Both modules are loaded once for the process; their factories are not counted as leaks.
class ConcurrencyTest : public LiveObjectTest {
 protected:
  static void SetUpTestSuite() {
    s_utilitiesFactory = new CQMFPtr<QMF::IObjectFactory>(QMF::LoadModule(kUtilitiesModulePath));
    s_transformationFactory =
        new CQMFPtr<QMF::IObjectFactory>(QMF::LoadModule(kTransformationModulePath));
  }
  static void TearDownTestSuite() {
    delete s_utilitiesFactory;
    delete s_transformationFactory;
  }

  void SetUp() override {
    LiveObjectTest::SetUp();
    const CQMFPtr<QMF::IType> utilitiesType = (*s_utilitiesFactory)->FindType(kUtilitiesName);
    const CQMFPtr<QMF::IType> tofType = (*s_utilitiesFactory)->FindType(kTOFUtilitiesName);
    ASSERT_TRUE(utilitiesType && tofType);
    m_components.utilities = CQMFPtr<CCO::ICalibrationUtilities>(utilitiesType->CreateObject());
    m_components.tof = CQMFPtr<CCO::ICalibrationTOFUtilities>(tofType->CreateObject());
    ASSERT_TRUE(m_components.utilities && m_components.tof);
  }
  void TearDown() override {
    m_components = Components{};
    LiveObjectTest::TearDown();
  }

  static CQMFPtr<QMF::IObjectFactory>* s_utilitiesFactory;
  static CQMFPtr<QMF::IObjectFactory>* s_transformationFactory;
  Components m_components;
};

CQMFPtr<QMF::IObjectFactory>* ConcurrencyTest::s_utilitiesFactory = nullptr;
CQMFPtr<QMF::IObjectFactory>* ConcurrencyTest::s_transformationFactory = nullptr;

TEST_F(ConcurrencyTest, EveryOperationOnOneObjectGivesEachThreadItsOwnChainsResults) {
  std::vector<double> expected;
  ChangeEverything(m_components, MakeReferenceChain(), expected);

  ExpectNoFailures(RunOnThreads(kThreadCount, [&](int thread) -> std::string {
    for (int round = 0; round < kRoundsPerThread; ++round) {
      std::vector<double> actual;
      ChangeEverything(m_components, MakeReferenceChain(), actual);
      const std::string mismatch = Mismatch(thread, round, actual, expected);
      if (!mismatch.empty()) return mismatch;
    }
    return "";
  }));
}

TEST_F(ConcurrencyTest, EveryReadingOperationOnOneSharedChainGivesEveryThreadTheSameResults) {
  const ReferenceChain shared = MakeReferenceChain();
  std::vector<double> expected;
  ReadEverything(m_components, shared, expected);

  ExpectNoFailures(RunOnThreads(kThreadCount, [&](int thread) -> std::string {
    for (int round = 0; round < kRoundsPerThread; ++round) {
      std::vector<double> actual;
      ReadEverything(m_components, shared, actual);
      const std::string mismatch = Mismatch(thread, round, actual, expected);
      if (!mismatch.empty()) return mismatch;
    }
    return "";
  }));
}

TEST_F(ConcurrencyTest, CreationLoadingAndLookupsRunTogether) {
  const QMF_GUID utilitiesId = (*s_utilitiesFactory)->FindType(kUtilitiesName)->GetGuid();
  const QMF_GUID secondaryId = QMF::Type::MakeSecondaryGuid(kUtilitiesName);
  const std::size_t factoryCount = QMF::GetRegisteredFactories().size();

  ExpectNoFailures(RunOnThreads(kThreadCount, [&](int thread) -> std::string {
    const std::string who = "thread " + std::to_string(thread) + ": ";
    for (int round = 0; round < kRoundsPerThread; ++round) {
      // Loading a loaded module gives the factory registered the first time, and registers none.
      if (!QMF::LoadModule(kUtilitiesModulePath).IsSameObject(*s_utilitiesFactory) ||
          !QMF::LoadModule(kTransformationModulePath).IsSameObject(*s_transformationFactory)) {
        return who + "LoadModule gave another factory";
      }
      if (QMF::GetRegisteredFactories().size() != factoryCount) {
        return who + "the registry changed size";
      }

      // Creation by class identifier, through the registry and the framework's own class, and of
      // a component through its module's factory.
      const QMF::IObjectFactory& factory = **s_utilitiesFactory;
      const CQMFPtr<CCO::ICalibrationTransformator> function(QMF::CreateQMFObjectWithArgs(
          CCO::TOF1CalibrationFunctionClassId(), 3, QMF::Real64::Create(kReferenceConstants[0]),
          QMF::Real64::Create(kReferenceConstants[1]),
          QMF::Real64::Create(kReferenceConstants[2])));
      const CQMFPtr<CCO::ICalibrationTransformator> checker(QMF::CreateQMFObjectWithArgs(
          CCO::RawBoundsCheckerClassId(), CCO::kComponentVersion,
          {CQMFPtr<IObject>(function), CQMFPtr<IObject>(QMF::Real64::Create(kWideLowerBound)),
           CQMFPtr<IObject>(QMF::Real64::Create(kWideUpperBound))}));
      const CQMFPtr<QMF::IException> exception(QMF::CreateQMFObjectWithArgs(
          QMF::GetExceptionClassId(), 6, QMF::String::Create("QMF"), QMF::String::Create(__FILE__),
          QMF::Int32::Create(__LINE__), QMF::String::Create("Tavix::Testing::Concurrency"),
          QMF::String::Create("message"), QMF::String::Create("argument")));
      const CQMFPtr<CCO::ICalibrationUtilities> utilities(factory.CreateInstance(utilitiesId));
      if (!function || !checker || !exception || !utilities) {
        return who + "a creation gave the wrong kind";
      }
      if (!utilities->GetInnermostTransformator(checker).IsSameObject(function)) {
        return who + "a created component did not work";
      }

      // Lookups of every form on the utilities factory, and one on the reference module's.
      const CQMFPtr<QMF::IType> byId = factory.FindType(utilitiesId);
      const CQMFPtr<QMF::IType> byVersion = factory.FindType(utilitiesId, CCO::kComponentVersion);
      const CQMFPtr<QMF::IType> byName = factory.FindType(
          std::string(kUtilitiesName) + ", Tavix.CCO.Transformation, Version=2.1.73.0");
      const CQMFPtr<QMF::IType> bySecondary = factory.FindTypeBySecondaryGuid(secondaryId);
      for (const CQMFPtr<QMF::IType>* type : {&byId, &byVersion, &byName, &bySecondary}) {
        if (!*type || (*type)->GetFullName() != kUtilitiesName) return who + "a lookup failed";
      }
      if (!CQMFPtr<CCO::ICalibrationTOFUtilities>(
              factory.CreateInstance(std::string(kTOFUtilitiesName)))) {
        return who + "CreateInstance by name failed";
      }
      if (!(*s_transformationFactory)->FindType(CCO::RawBoundsCheckerClassId())) {
        return who + "the reference module lost its checker type";
      }
    }
    return "";
  }));
}

}  // namespace
}  // namespace Tavix::Testing
