// Concurrency of the loaded modules: every operation of both components on one component object
// from many threads, on chains of their own and on one shared read-only chain; walks of both
// factories' maps, their views and enumerators, CopyTo and clones of the shared factories; and the
// framework's creation, module loading and factory lookups, all at once. Run under
// ThreadSanitizer in CI; here the results of every thread must equal those of one thread alone.
#include <gtest/gtest.h>

#include <algorithm>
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

/// Whether two transcript entries agree: bitwise the same computation on the same inputs, so any
/// difference is interference (two NaNs agree).
bool SameResult(double actual, double expected) {
  return actual == expected || (actual != actual && expected != expected);
}
bool SameResult(const std::string& actual, const std::string& expected) {
  return actual == expected;
}
std::string ResultText(double result) { return std::to_string(result); }
std::string ResultText(const std::string& result) { return "\"" + result + "\""; }

template <class Result>
std::string Mismatch(int thread, int round, const std::vector<Result>& actual,
                     const std::vector<Result>& expected) {
  if (actual.size() != expected.size()) {
    return "thread " + std::to_string(thread) + " round " + std::to_string(round) + ": " +
           std::to_string(actual.size()) + " results, expected " + std::to_string(expected.size());
  }
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (!SameResult(actual[i], expected[i])) {
      return "thread " + std::to_string(thread) + " round " + std::to_string(round) + ": result " +
             std::to_string(i) + " is " + ResultText(actual[i]) + ", expected " +
             ResultText(expected[i]);
    }
  }
  return "";
}

void ExpectNoFailures(const std::vector<std::string>& failures) {
  for (std::size_t thread = 0; thread < failures.size(); ++thread) {
    EXPECT_EQ(failures[thread], "") << "thread " << thread;
  }
}

/// Runs `transcribe` kRoundsPerThread times on each of kThreadCount threads at once; every
/// transcript it appends to an empty vector must equal `expected`.
template <class Result, class Transcribe>
void ExpectEveryThreadTranscribes(const std::vector<Result>& expected, Transcribe transcribe) {
  ExpectNoFailures(RunOnThreads(kThreadCount, [&](int thread) -> std::string {
    for (int round = 0; round < kRoundsPerThread; ++round) {
      std::vector<Result> actual;
      transcribe(actual);
      const std::string mismatch = Mismatch(thread, round, actual, expected);
      if (!mismatch.empty()) return mismatch;
    }
    return "";
  }));
}

/// The type record's full name, or a marker for a null record.
std::string NameOf(const QMF::Collections::TypePtr& type) {
  return type ? type->GetFullName() : std::string("(null)");
}

/// Every reading walk of a factory's identifier-to-type map, each step appended to `out`: the
/// map's enumerator (to the end, past it, and again after Reset), its key and value views (their
/// enumerators, Contains and CopyTo), the map's own CopyTo and lookups.
void WalkTypeMap(const QMF::Collections::IGuidToTypeMap& map, std::vector<std::string>& out) {
  using QMF::Collections::GuidTypePair;
  const std::uint32_t count = map.GetCount();
  out.push_back("count " + std::to_string(count));

  const auto entries = map.GetEnumerator();
  out.push_back(entries->HasNext() ? "has next" : "empty");
  while (entries->MoveNext()) {
    const GuidTypePair entry = entries->GetCurrent();
    out.push_back(QMF::GuidToString(entry.first) + " " + NameOf(entry.second));
  }
  out.push_back(entries->HasNext() || entries->MoveNext() ? "moves past the end" : "at the end");
  entries->Reset();
  out.push_back(entries->MoveNext() ? NameOf(entries->GetCurrent().second) : "empty after Reset");

  std::vector<GuidTypePair> pairs(count);
  map.CopyTo(pairs, 0);
  for (const GuidTypePair& pair : pairs) {
    out.push_back(QMF::GuidToString(pair.first) + " " + NameOf(pair.second));
    // The module's map copies a clone of each value; the reference module's shares its records.
    const QMF::Collections::TypePtr stored = map.GetItem(pair.first);
    out.push_back(pair.second.IsSameObject(stored) ? "shares the stored record" : "cloned");
    out.push_back(static_cast<bool>(map.ContainsKey(pair.first)) ? "key found" : "key lost");
    QMF::Collections::TypePtr found;
    out.push_back(static_cast<bool>(map.TryGetValue(pair.first, found)) ? NameOf(found) : "none");
    out.push_back(static_cast<bool>(map.ContainsValue(stored)) ? "value found" : "value lost");
  }

  const auto keys = map.GetKeys();
  out.push_back("keys " + std::to_string(keys->GetCount()));
  const auto keyWalk = keys->GetEnumerator();
  while (keyWalk->MoveNext()) {
    const QMF_GUID key = keyWalk->GetCurrent();
    out.push_back(QMF::GuidToString(key) + (keys->Contains(key) ? " contained" : " missing"));
  }
  std::vector<QMF_GUID> keyCopies(count);
  keys->CopyTo(keyCopies, 0);
  for (const QMF_GUID& key : keyCopies) out.push_back(QMF::GuidToString(key));

  const auto values = map.GetValues();
  out.push_back("values " + std::to_string(values->GetCount()));
  const auto valueWalk = values->GetEnumerator();
  while (valueWalk->MoveNext()) {
    const QMF::Collections::TypePtr value = valueWalk->GetCurrent();
    out.push_back(NameOf(value) + (values->Contains(value) ? " contained" : " missing"));
  }
  std::vector<QMF::Collections::TypePtr> valueCopies(count);
  values->CopyTo(valueCopies, 0);
  for (const QMF::Collections::TypePtr& value : valueCopies) out.push_back(NameOf(value));
}

/// A clone of `factory` walked as a map, and asked through its IObjectFactory for every type of
/// the original, each step appended to `out`.
void CloneAndWalk(const CQMFPtr<QMF::IObjectFactory>& factory, std::vector<std::string>& out) {
  const QMF::CQMFDynPtr<QMF::Collections::IGuidToTypeMap> original(factory);
  const CQMFPtr<IObject> clone = factory->Clone();
  const QMF::CQMFDynPtr<QMF::Collections::IGuidToTypeMap> cloneMap(clone);
  const QMF::CQMFDynPtr<QMF::IObjectFactory> cloneFactory(clone);
  if (!original || !cloneMap || !cloneFactory) {
    out.push_back("a factory or its clone is no type map");
    return;
  }
  out.push_back(clone.IsSameObject(factory) ? "the clone is the original" : "a new factory");
  WalkTypeMap(*cloneMap, out);
  const auto keys = original->GetKeys();
  const auto keyWalk = keys->GetEnumerator();
  while (keyWalk->MoveNext()) out.push_back(NameOf(cloneFactory->FindType(keyWalk->GetCurrent())));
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

  ExpectEveryThreadTranscribes(expected, [&](std::vector<double>& actual) {
    ChangeEverything(m_components, MakeReferenceChain(), actual);
  });
}

TEST_F(ConcurrencyTest, EveryReadingOperationOnOneSharedChainGivesEveryThreadTheSameResults) {
  const ReferenceChain shared = MakeReferenceChain();
  std::vector<double> expected;
  ReadEverything(m_components, shared, expected);

  ExpectEveryThreadTranscribes(
      expected, [&](std::vector<double>& actual) { ReadEverything(m_components, shared, actual); });
}

TEST_F(ConcurrencyTest, WalksOfBothFactoriesMapsViewsAndClonesGiveEveryThreadTheSameResults) {
  // Readers only, as the maps allow: enumerators, views, CopyTo and Clone of the two shared
  // factories from every thread at once, each thread with enumerators and clones of its own.
  const auto transcribe = [&](std::vector<std::string>& out) {
    for (const CQMFPtr<QMF::IObjectFactory>* factory :
         {s_utilitiesFactory, s_transformationFactory}) {
      const QMF::CQMFDynPtr<QMF::Collections::IGuidToTypeMap> map(*factory);
      if (!map) {
        out.push_back("a factory is no type map");
        continue;
      }
      WalkTypeMap(*map, out);
      CloneAndWalk(*factory, out);
    }
  };
  std::vector<std::string> expected;
  transcribe(expected);
  // The transcript of one thread alone shows every walk as the maps define it.
  const auto contains = [&](const std::string& text) {
    return std::any_of(expected.begin(), expected.end(), [&](const std::string& step) {
      return step.find(text) != std::string::npos;
    });
  };
  for (const char* wrong : {"no type map", "moves past the end", "empty after Reset", "key lost",
                            "value lost", " missing", "the clone is the original", "(null)"}) {
    EXPECT_FALSE(contains(wrong)) << wrong;
  }
  EXPECT_TRUE(contains(kUtilitiesName) && contains(kTOFUtilitiesName));
  EXPECT_TRUE(contains("Tavix.CCO.Transformation.RawBoundsChecker"));
  EXPECT_TRUE(contains("cloned")) << "the module's map copies clones of its values";

  ExpectEveryThreadTranscribes(expected, transcribe);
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
