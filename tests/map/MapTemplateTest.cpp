// Tests of the map template: hooks around every mutation, its failures, the read-only flag,
// value equality against IComparable, copies holding clones, and CopyTo.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "map/MapTestDoubles.h"
#include "support/LiveObjectTest.h"

namespace Tavix::Testing {
namespace {

using QMF::IException;
using QMF::IString;
using Map = QMF::Collections::IMap<QMF_GUID, TypePtr>;
using Pair = std::pair<QMF_GUID, TypePtr>;

// The texts hosts of the framework know the map's failures by: the template named with its two
// arguments, and the header the failures come from, by its path in the repository.
constexpr char kGuidMapFunctionPrefix[] =
    "Tavix::QMF::Collections::CMapTemplate<class Tavix::QMF_GUID,class "
    "Tavix::QMF::CQMFPtr<class Tavix::QMF::IType> >::";
constexpr char kMapTemplateHeader[] = "framework/Templates/MapTemplate.h";
// The text of the boxed identifiers Key(1) and Key(9), in the registry form.
constexpr char kKey1Text[] = "{00000001-0000-0000-0000-000000000000}";
constexpr char kKey9Text[] = "{00000009-0000-0000-0000-000000000000}";

/// A map holding 1 -> A and 2 -> B, with an empty log; C is a record not in the map.
class MapTemplateTest : public LiveObjectTest {
 protected:
  void SetUp() override {
    LiveObjectTest::SetUp();
    Fill();
  }
  void TearDown() override {
    map = nullptr;
    a = b = c = nullptr;
    LiveObjectTest::TearDown();
  }

  /// A new map and new records, for each case of a table.
  void Fill() {
    map = CQMFPtr<RecordingMap>(new RecordingMap());
    a = PlainType("A");
    b = PlainType("B");
    c = PlainType("C");
    map->SetItem(Key(1), a);
    map->SetItem(Key(2), b);
    map->log.clear();
  }

  Map& Interface() { return *map; }

  /// "key:name" of every entry in enumeration order.
  std::vector<std::string> Contents() const {
    std::vector<std::string> contents;
    const auto pairs = map->GetEnumerator();
    while (pairs->MoveNext()) {
      const Pair pair = pairs->GetCurrent();
      contents.push_back(std::to_string(pair.first.Data1) + ":" +
                         (pair.second ? pair.second->GetFullName() : "null"));
    }
    return contents;
  }

  CQMFPtr<RecordingMap> map;
  TypePtr a, b, c;
};

TEST_F(MapTemplateTest, EachMutationRunsItsHooksAroundTheChange) {
  struct TestCase {
    const char* what;                           // the mutation
    std::function<bool(Map&)> mutate;           // runs it; the result of a void one is true
    bool expectedResult;                        // what the mutation returns
    std::vector<std::string> expectedLog;       // hooks with count and stored value at the time
    std::vector<std::string> expectedContents;  // the entries afterwards
  };
  const TypePtr cloneOfA(a->Clone());
  const TestCase kCases[] = {
      // Insertions: OnInsert before the entry exists, OnInsertComplete after, through each of
      // the three ways in.
      {"SetItem of a new key",
       [&](Map& m) {
         m.SetItem(Key(3), c);
         return true;
       },
       true,
       {"OnInsert 3 C #2 @-", "OnInsertComplete 3 C #3 @C"},
       {"1:A", "2:B", "3:C"}},
      {"Add of a new key",
       [&](Map& m) {
         m.Add(Key(3), c);
         return true;
       },
       true,
       {"OnInsert 3 C #2 @-", "OnInsertComplete 3 C #3 @C"},
       {"1:A", "2:B", "3:C"}},
      {"Add of a new pair",
       [&](Map& m) {
         m.Add(Pair(Key(3), c));
         return true;
       },
       true,
       {"OnInsert 3 C #2 @-", "OnInsertComplete 3 C #3 @C"},
       {"1:A", "2:B", "3:C"}},
      // Replacement: the set hooks with the old and the new value, the store between them.
      {"SetItem of a present key",
       [&](Map& m) {
         m.SetItem(Key(1), c);
         return true;
       },
       true,
       {"OnSet 1 A C #2 @A", "OnSetComplete 1 A C #2 @C"},
       {"1:C", "2:B"}},
      // Removal: OnRemove while the entry is there, OnRemoveComplete after.
      {"Remove of a present key",
       [&](Map& m) { return static_cast<bool>(m.Remove(Key(1))); },
       true,
       {"OnRemove 1 A #2 @A", "OnRemoveComplete 1 A #1 @-"},
       {"2:B"}},
      {"Remove of a pair holding the stored object",
       [&](Map& m) { return static_cast<bool>(m.Remove(Pair(Key(1), a))); },
       true,
       {"OnRemove 1 A #2 @A", "OnRemoveComplete 1 A #1 @-"},
       {"2:B"}},
      {"Clear",
       [&](Map& m) {
         m.Clear();
         return true;
       },
       true,
       {"OnClear #2", "OnClearComplete #0"},
       {}},
      // Removals that find nothing to remove run no hook.
      {"Remove of an absent key",
       [&](Map& m) { return static_cast<bool>(m.Remove(Key(9))); },
       false,
       {},
       {"1:A", "2:B"}},
      {"Remove of a pair with an absent key",
       [&](Map& m) { return static_cast<bool>(m.Remove(Pair(Key(9), a))); },
       false,
       {},
       {"1:A", "2:B"}},
      {"Remove of a pair holding an equal clone",
       [&](Map& m) { return static_cast<bool>(m.Remove(Pair(Key(1), cloneOfA))); },
       false,
       {},
       {"1:A", "2:B"}},
      {"Remove of a pair holding null",
       [&](Map& m) { return static_cast<bool>(m.Remove(Pair(Key(1), nullptr))); },
       false,
       {},
       {"1:A", "2:B"}},
  };
  for (const TestCase& testCase : kCases) {
    Fill();
    EXPECT_EQ(testCase.mutate(Interface()), testCase.expectedResult) << testCase.what;
    EXPECT_EQ(map->log, testCase.expectedLog) << testCase.what;
    EXPECT_EQ(Contents(), testCase.expectedContents) << testCase.what;
  }
}

TEST_F(MapTemplateTest, SetItemKeepsTheNewObjectAndReleasesTheOldOne) {
  const QMF::IObject* oldObject = a.Get();
  Interface().SetItem(Key(1), c);
  EXPECT_TRUE(Interface().GetItem(Key(1)).IsSameObject(c));
  EXPECT_EQ(RefCount(oldObject), 1U) << "the map still holds the replaced value";
}

TEST_F(MapTemplateTest, FailuresCarryTheirFullContentsAndLeaveTheMapUnchanged) {
  struct TestCase {
    const char* operation;           // the map member the failure names
    bool readOnly;                   // whether the map is read-only during the call
    std::function<void(Map&)> call;  // the failing call
    std::int32_t line;               // the fixed line of the failure
    const char* id;                  // its id
    const char* argument;            // its argument, or null when it has none
  };
  const TestCase kCases[] = {
      // Every mutator of a read-only map, whether or not its key is present: the read-only check
      // comes before every other check.
      {"_AddPair", true, [&](Map& m) { m.Add(Pair(Key(3), c)); }, 106, "MutatingReadOnlyCollection",
       nullptr},
      {"_AddPair", true, [&](Map& m) { m.Add(Pair(Key(1), c)); }, 106, "MutatingReadOnlyCollection",
       nullptr},
      {"_Clear", true, [&](Map& m) { m.Clear(); }, 114, "MutatingReadOnlyCollection", nullptr},
      {"_RemovePair", true, [&](Map& m) { m.Remove(Pair(Key(1), a)); }, 170,
       "MutatingReadOnlyCollection", nullptr},
      {"_RemovePair", true, [&](Map& m) { m.Remove(Pair(Key(9), a)); }, 170,
       "MutatingReadOnlyCollection", nullptr},
      {"_SetItem", true, [&](Map& m) { m.SetItem(Key(3), c); }, 205, "MutatingReadOnlyCollection",
       nullptr},
      {"_SetItem", true, [&](Map& m) { m.SetItem(Key(1), c); }, 205, "MutatingReadOnlyCollection",
       nullptr},
      {"_Add", true, [&](Map& m) { m.Add(Key(3), c); }, 225, "MutatingReadOnlyCollection", nullptr},
      {"_Add", true, [&](Map& m) { m.Add(Key(1), c); }, 225, "MutatingReadOnlyCollection", nullptr},
      {"_Remove", true, [&](Map& m) { m.Remove(Key(1)); }, 274, "MutatingReadOnlyCollection",
       nullptr},
      {"_Remove", true, [&](Map& m) { m.Remove(Key(9)); }, 274, "MutatingReadOnlyCollection",
       nullptr},
      // Key failures, with the key's text; reading is allowed on a read-only map.
      {"_GetItem", false, [&](Map& m) { m.GetItem(Key(9)); }, 197, "KeyNotFound", kKey9Text},
      {"_GetItem", true, [&](Map& m) { m.GetItem(Key(9)); }, 197, "KeyNotFound", kKey9Text},
      {"_Add", false, [&](Map& m) { m.Add(Key(1), c); }, 232, "ItemWithSameKeyAlreadyAdded",
       kKey1Text},
      // A pair is added through _Add, whose failure it passes on.
      {"_Add", false, [&](Map& m) { m.Add(Pair(Key(1), c)); }, 232, "ItemWithSameKeyAlreadyAdded",
       kKey1Text},
  };
  for (const TestCase& testCase : kCases) {
    Fill();
    map->SetReadOnly(testCase.readOnly);
    const std::string expectedFunction = std::string(kGuidMapFunctionPrefix) + testCase.operation;
    try {
      testCase.call(Interface());
      ADD_FAILURE() << expectedFunction << " did not throw";
    } catch (const CQMFPtr<IException>& e) {
      EXPECT_EQ(e->GetComponent(), "QMF") << expectedFunction;
      EXPECT_EQ(e->GetSourceFile(), kMapTemplateHeader) << expectedFunction;
      EXPECT_EQ(e->GetLine(), testCase.line) << expectedFunction;
      EXPECT_EQ(e->GetFunction(), expectedFunction);
      EXPECT_EQ(e->GetId(), testCase.id) << expectedFunction;
      EXPECT_EQ(static_cast<bool>(e->HasArgument()), testCase.argument != nullptr)
          << expectedFunction;
      if (testCase.argument != nullptr) {
        EXPECT_EQ(e->GetArgument(), testCase.argument) << expectedFunction;
      }
    }
    EXPECT_TRUE(map->log.empty()) << expectedFunction << " ran " << map->log.front();
    EXPECT_EQ(Contents(), (std::vector<std::string>{"1:A", "2:B"})) << expectedFunction;
    EXPECT_TRUE(Interface().GetItem(Key(1)).IsSameObject(a)) << expectedFunction;
  }
}

TEST_F(MapTemplateTest, ReadOnlyFlagIsReportedAndLeavesReadsAlone) {
  EXPECT_FALSE(Interface().IsReadOnly());
  map->SetReadOnly(true);
  EXPECT_TRUE(Interface().IsReadOnly());
  EXPECT_TRUE(Interface().GetItem(Key(2)).IsSameObject(b));
  EXPECT_TRUE(Interface().ContainsKey(Key(1)));
  EXPECT_EQ(Interface().GetCount(), 2U);
}

TEST_F(MapTemplateTest, HookExceptionsPassThroughAndKeepWhatWasDoneBeforeThem) {
  struct TestCase {
    const char* hook;                           // the hook that throws
    std::function<void(Map&)> mutate;           // the mutation that runs it
    std::vector<std::string> expectedContents;  // the entries after the exception
  };
  const TestCase kCases[] = {
      // Hooks before the change: nothing is done.
      {"OnInsert", [&](Map& m) { m.SetItem(Key(3), c); }, {"1:A", "2:B"}},
      {"OnSet", [&](Map& m) { m.SetItem(Key(1), c); }, {"1:A", "2:B"}},
      {"OnRemove", [&](Map& m) { m.Remove(Key(1)); }, {"1:A", "2:B"}},
      {"OnClear", [&](Map& m) { m.Clear(); }, {"1:A", "2:B"}},
      // Hooks after the change: it stays done.
      {"OnInsertComplete", [&](Map& m) { m.Add(Key(3), c); }, {"1:A", "2:B", "3:C"}},
      {"OnSetComplete", [&](Map& m) { m.SetItem(Key(1), c); }, {"1:C", "2:B"}},
      {"OnRemoveComplete", [&](Map& m) { m.Remove(Pair(Key(1), a)); }, {"2:B"}},
      {"OnClearComplete", [&](Map& m) { m.Clear(); }, {}},
  };
  for (const TestCase& testCase : kCases) {
    Fill();
    map->throwingHook = testCase.hook;
    EXPECT_THROW(testCase.mutate(Interface()), std::runtime_error) << testCase.hook;
    EXPECT_EQ(Contents(), testCase.expectedContents) << testCase.hook;
  }
}

TEST_F(MapTemplateTest, LookupsAnswerOnlyForPresentKeys) {
  Interface().SetItem(Key(3), nullptr);
  EXPECT_TRUE(Interface().GetItem(Key(1)).IsSameObject(a));
  EXPECT_FALSE(Interface().GetItem(Key(3))) << "a stored null comes back as null";
  EXPECT_TRUE(Interface().ContainsKey(Key(3)));
  EXPECT_FALSE(Interface().ContainsKey(Key(9)));

  TypePtr output = c;
  EXPECT_FALSE(Interface().TryGetValue(Key(9), output));
  EXPECT_TRUE(output.IsSameObject(c)) << "an absent key must leave the output alone";
  EXPECT_TRUE(Interface().TryGetValue(Key(2), output));
  EXPECT_TRUE(output.IsSameObject(b));
  EXPECT_TRUE(Interface().TryGetValue(Key(3), output));
  EXPECT_FALSE(output);
}

/// A map holding 1 -> a plain record "P", 2 -> a comparable record "C" and 3 -> null.
class MapEqualityTest : public LiveObjectTest {
 protected:
  void SetUp() override {
    LiveObjectTest::SetUp();
    map = CQMFPtr<RecordingMap>(new RecordingMap());
    plain = PlainType("P");
    comparable = CQMFPtr<ComparableType>(new ComparableType("C"));
    map->SetItem(Key(1), plain);
    map->SetItem(Key(2), TypePtr(comparable));
    map->SetItem(Key(3), nullptr);
  }
  void TearDown() override {
    map = nullptr;
    plain = nullptr;
    comparable = nullptr;
    LiveObjectTest::TearDown();
  }

  CQMFPtr<RecordingMap> map;
  TypePtr plain;
  CQMFPtr<ComparableType> comparable;
};

TEST_F(MapEqualityTest, ContainsPairAsksTheStoredObjectsComparableElseComparesObjects) {
  struct TestCase {
    const char* what;        // the probe
    Pair probe;              // the pair asked for
    bool expected;           // whether Contains finds it
    int storedCompareCalls;  // calls of the stored comparable's CompareTo
  };
  const TestCase kCases[] = {
      // A plain stored record: only the same object (or null for null) matches.
      {"the stored plain object", {Key(1), plain}, true, 0},
      {"a clone of the stored plain object", {Key(1), TypePtr(plain->Clone())}, false, 0},
      {"another plain record of the same name", {Key(1), PlainType("P")}, false, 0},
      {"null against a plain record", {Key(1), nullptr}, false, 0},
      {"null against a stored null", {Key(3), nullptr}, true, 0},
      {"an object against a stored null", {Key(3), plain}, false, 0},
      // A comparable stored record decides by its CompareTo, even for other objects and null.
      {"another comparable of the same name", {Key(2), ComparableType::Create("C")}, true, 1},
      {"a plain record of the same name", {Key(2), PlainType("C")}, true, 1},
      {"a comparable of another name", {Key(2), ComparableType::Create("D")}, false, 1},
      {"null against a comparable", {Key(2), nullptr}, false, 1},
      // An absent key matches nothing.
      {"an absent key", {Key(9), plain}, false, 0},
  };
  for (const TestCase& testCase : kCases) {
    comparable->compareToCalls = 0;
    EXPECT_EQ(static_cast<bool>(map->Contains(testCase.probe)), testCase.expected) << testCase.what;
    EXPECT_EQ(comparable->compareToCalls, testCase.storedCompareCalls) << testCase.what;
  }
}

TEST_F(MapEqualityTest, ContainsValueAsksTheGivenValuesComparableElseComparesObjects) {
  struct TestCase {
    const char* what;       // the value asked for
    TypePtr value;          // it
    bool expected;          // whether ContainsValue finds it
    int givenCompareCalls;  // calls of its CompareTo, when it is a ComparableType (else -1)
  };
  const TestCase kCases[] = {
      // A plain value: only the same object matches; the stored comparable is not asked.
      {"the stored plain object", plain, true, -1},
      {"a clone of the stored plain object", TypePtr(plain->Clone()), false, -1},
      {"a plain record named as the stored comparable", PlainType("C"), false, -1},
      {"null, stored under key 3", nullptr, true, -1},
      // A comparable value decides by its own CompareTo, visiting the entries in key order until
      // the first match; it matches a plain stored record by name.
      {"a comparable named as the plain record", ComparableType::Create("P"), true, 1},
      {"a comparable named as the stored comparable", ComparableType::Create("C"), true, 2},
      {"a comparable matching nothing", ComparableType::Create("Z"), false, 3},
  };
  for (const TestCase& testCase : kCases) {
    comparable->compareToCalls = 0;
    EXPECT_EQ(static_cast<bool>(map->ContainsValue(testCase.value)), testCase.expected)
        << testCase.what;
    EXPECT_EQ(comparable->compareToCalls, 0) << testCase.what << ": the stored value was asked";
    const QMF::CQMFDynPtr<ComparableType> given(testCase.value);
    if (given) {
      EXPECT_EQ(given->compareToCalls, testCase.givenCompareCalls) << testCase.what;
    }
  }
}

TEST_F(MapEqualityTest, RemovePairComparesObjectsWithoutAskingComparable) {
  EXPECT_FALSE(map->Remove(Pair(Key(2), ComparableType::Create("C"))));
  EXPECT_EQ(comparable->compareToCalls, 0);
  EXPECT_TRUE(map->ContainsKey(Key(2)));
  EXPECT_TRUE(map->Remove(Pair(Key(2), TypePtr(comparable))));
  EXPECT_FALSE(map->ContainsKey(Key(2)));
  EXPECT_TRUE(map->Remove(Pair(Key(3), nullptr))) << "a stored null is removed by a null pair";
}

TEST_F(MapTemplateTest, CopyHoldsClonesOfEveryValueAndTheReadOnlyFlag) {
  Interface().SetItem(Key(3), nullptr);
  const CQMFPtr<Map> copy(map->Clone());
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->GetCount(), 3U);
  const std::pair<QMF_GUID, TypePtr> sources[] = {{Key(1), a}, {Key(2), b}};
  for (const auto& [key, source] : sources) {
    const TypePtr copied = copy->GetItem(key);
    ASSERT_TRUE(copied);
    EXPECT_FALSE(copied.IsSameObject(source)) << source->GetFullName() << " was shared";
    EXPECT_EQ(copied->GetFullName(), source->GetFullName());
    EXPECT_FALSE(copy->Remove(Pair(key, source))) << "a source value removed a copied entry";
    EXPECT_TRUE(copy->Remove(Pair(key, copied)));
  }
  EXPECT_FALSE(copy->GetItem(Key(3))) << "null must stay null";
  EXPECT_EQ(Contents(), (std::vector<std::string>{"1:A", "2:B", "3:null"}))
      << "changing the copy changed the source";

  map->SetReadOnly(true);
  const CQMFPtr<Map> readOnlyCopy(map->Clone());
  EXPECT_TRUE(readOnlyCopy->IsReadOnly());
}

TEST_F(MapTemplateTest, CopyToFillsTheTailOfAnExactDestinationInKeyOrderWithClones) {
  Interface().SetItem(Key(0), nullptr);
  const TypePtr sentinel = PlainType("sentinel");
  constexpr std::int32_t kIndex = 2;  // two elements before the copied ones stay as they are
  std::vector<Pair> destination(kIndex + Interface().GetCount(), Pair(Key(99), sentinel));
  Interface().CopyTo(destination, kIndex);

  for (std::int32_t i = 0; i < kIndex; ++i) {
    EXPECT_TRUE(destination[static_cast<std::size_t>(i)].second.IsSameObject(sentinel));
  }
  const Pair* copied = &destination[kIndex];
  EXPECT_EQ(copied[0].first, Key(0));
  EXPECT_FALSE(copied[0].second);
  const TypePtr sources[] = {a, b};
  for (std::size_t i = 0; i < 2; ++i) {
    const Pair& element = copied[i + 1];
    EXPECT_EQ(element.first, Key(static_cast<std::uint32_t>(i + 1)));
    ASSERT_TRUE(element.second);
    EXPECT_EQ(element.second->GetFullName(), sources[i]->GetFullName());
    EXPECT_FALSE(element.second.IsSameObject(sources[i])) << "CopyTo must copy clones";
  }
}

/// Maps over other key and value types.
class OtherInstantiationTest : public LiveObjectTest {};

TEST_F(OtherInstantiationTest, FailuresNameTheirOwnArgumentsAndKeyText) {
  const CQMFPtr<PlainMap<int, CQMFPtr<IString>>> map(new PlainMap<int, CQMFPtr<IString>>());
  constexpr int kAbsentKey = 7;
  try {
    map->GetItem(kAbsentKey);
    ADD_FAILURE() << "GetItem of an absent key did not throw";
  } catch (const CQMFPtr<IException>& e) {
    EXPECT_EQ(e->GetFunction(),
              "Tavix::QMF::Collections::CMapTemplate<int,class Tavix::QMF::CQMFPtr<class "
              "Tavix::QMF::IString> >::_GetItem");
    EXPECT_EQ(e->GetArgument(), "7");
  }
}

TEST_F(OtherInstantiationTest, ValueIdentityIsClearOnlyForSmartPointerValues) {
  EXPECT_FALSE(GuidTypeMap::kValueIdentity);
  EXPECT_FALSE((QMF::Collections::CMapTemplate<int, CQMFPtr<IString>>::kValueIdentity));
  EXPECT_TRUE((QMF::Collections::CMapTemplate<int, const IType*>::kValueIdentity));
  EXPECT_TRUE((QMF::Collections::CMapTemplate<QMF_GUID, int>::kValueIdentity));
}

TEST_F(OtherInstantiationTest, RawPointerValuesAreCopiedAndComparedAsPointers) {
  const TypePtr type = PlainType("T");
  const TypePtr clone(type->Clone());
  using RawMap = PlainMap<int, const IType*>;
  const CQMFPtr<RawMap> map(new RawMap());
  map->SetItem(1, type.Get());
  const CQMFPtr<RawMap> copy(new RawMap(*map));
  EXPECT_EQ(copy->GetItem(1), type.Get()) << "a raw pointer is copied as it is";
  std::vector<std::pair<int, const IType*>> destination(1);
  map->CopyTo(destination, 0);
  EXPECT_EQ(destination[0].second, type.Get());
  EXPECT_FALSE(map->Remove(std::make_pair(1, static_cast<const IType*>(clone.Get()))));
  EXPECT_TRUE(map->Remove(std::make_pair(1, static_cast<const IType*>(type.Get()))));
}

}  // namespace
}  // namespace Tavix::Testing
