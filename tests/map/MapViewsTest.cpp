// Tests of the map's views and enumerators: the walk and its edge cases, clones, the views'
// read-only behaviour, CopyTo ranges, type records, and their safety when the map changes or
// goes, or when they were made without a map.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "map/MapTestDoubles.h"
#include "support/LiveObjectTest.h"

namespace Tavix::Testing {
namespace {

using QMF::IException;
using QMF::IObject;
using QMF::Collections::ICollection;
using QMF::Collections::IEnumerator;
using Map = QMF::Collections::IMap<QMF_GUID, TypePtr>;
using Pair = std::pair<QMF_GUID, TypePtr>;

constexpr char kInvalidOperationId[] = "Tavix.QMF.Exception.InvalidOperation";
constexpr char kIndexOutOfRangeId[] = "Tavix.QMF.Exception.IndexOutOfRange";

/// Runs `steps` on an enumerator, one letter each: H HasNext, M MoveNext, R Reset. Returns the
/// answers, "1" or "0" (and "-" for a reset), separated by spaces.
template <class T>
std::string Walk(IEnumerator<T>& enumerator, const std::string& steps) {
  std::string trace;
  for (const char step : steps) {
    if (!trace.empty()) trace += ' ';
    if (step == 'H') trace += enumerator.HasNext() ? '1' : '0';
    if (step == 'M') trace += enumerator.MoveNext() ? '1' : '0';
    if (step == 'R') {
      enumerator.Reset();
      trace += '-';
    }
  }
  return trace;
}

/// The first field of a key, or of the key of a pair; the full name of a value ("null").
std::string Label(const QMF_GUID& key) { return std::to_string(key.Data1); }
std::string Label(const TypePtr& value) { return value ? value->GetFullName() : "null"; }
std::string Label(const Pair& pair) { return Label(pair.first) + ":" + Label(pair.second); }

/// The labels of the elements from the enumerator's current position on, the first included.
template <class T>
std::vector<std::string> Remaining(IEnumerator<T>& enumerator) {
  std::vector<std::string> labels;
  while (enumerator.MoveNext()) labels.push_back(Label(enumerator.GetCurrent()));
  return labels;
}

/// Expects GetCurrent to fail as an invalid operation, not read anything.
template <class T>
void ExpectNoCurrent(const IEnumerator<T>& enumerator, const std::string& what) {
  try {
    enumerator.GetCurrent();
    ADD_FAILURE() << what << ": GetCurrent did not throw";
  } catch (const CQMFPtr<IException>& e) {
    EXPECT_EQ(e->GetId(), kInvalidOperationId) << what;
    EXPECT_EQ(e->GetComponent(), "QMF") << what;
  }
}

class MapViewsTest : public LiveObjectTest {
 protected:
  void SetUp() override {
    LiveObjectTest::SetUp();
    map = CQMFPtr<RecordingMap>(new RecordingMap());
  }
  void TearDown() override {
    map = nullptr;
    LiveObjectTest::TearDown();
  }

  /// Stores record "A<n>" under Key(n) for every n.
  void Fill(const std::vector<std::uint32_t>& keys) {
    for (const std::uint32_t n : keys) map->SetItem(Key(n), PlainType("A" + std::to_string(n)));
  }

  Map& Interface() { return *map; }

  CQMFPtr<RecordingMap> map;
};

TEST_F(MapViewsTest, EnumeratorsWalkEveryEntryInAscendingKeyOrder) {
  // Inserted out of order; the order is QMF_GUID::operator<, field by field and unsigned, so a
  // difference in the last byte sorts between Data1 neighbours and a high Data1 bit sorts last.
  const QMF_GUID lastByteOne(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
  constexpr std::uint32_t kHighBit = 0x80000000U;
  Interface().SetItem(Key(kHighBit), PlainType("high"));
  Interface().SetItem(Key(2), nullptr);
  Interface().SetItem(lastByteOne, PlainType("1+"));
  Interface().SetItem(Key(1), PlainType("one"));
  const std::vector<std::string> kPairs = {"1:one", "1:1+", "2:null", "2147483648:high"};
  const std::vector<std::string> kKeys = {"1", "1", "2", "2147483648"};
  const std::vector<std::string> kValues = {"one", "1+", "null", "high"};

  const auto pairs = Interface().GetEnumerator();
  const auto keys = Interface().GetKeys()->GetEnumerator();
  const auto values = Interface().GetValues()->GetEnumerator();
  // Before the first MoveNext the enumerators already stand on the first element.
  EXPECT_EQ(Label(pairs->GetCurrent()), kPairs.front());
  EXPECT_EQ(keys->GetCurrent(), Key(1));
  EXPECT_EQ(Label(values->GetCurrent()), kValues.front());
  EXPECT_EQ(Remaining(*pairs), kPairs);
  EXPECT_EQ(Remaining(*keys), kKeys);
  EXPECT_EQ(Remaining(*values), kValues);

  const auto secondKey = Interface().GetKeys()->GetEnumerator();
  secondKey->MoveNext();
  secondKey->MoveNext();
  EXPECT_EQ(secondKey->GetCurrent(), lastByteOne);
}

TEST_F(MapViewsTest, EnumeratorsAnswerHasNextAndMoveNextAtTheEdges) {
  struct TestCase {
    std::vector<std::uint32_t> keys;  // the map's entries
    const char* steps;                // H HasNext, M MoveNext, R Reset
    const char* expected;             // the answers, for each of the three enumerators
  };
  const TestCase kCases[] = {
      // An empty map: nothing to move to, before or after a reset.
      {{}, "HMHMRHM", "0 0 0 0 - 0 0"},
      // One entry: HasNext is true only before the first MoveNext, which is the only true one.
      {{1}, "HMHMM", "1 1 0 0 0"},
      // After the end a reset starts over.
      {{1}, "MMMRHMHM", "1 0 0 - 1 1 0 0"},
      // Two entries: HasNext looks one step ahead without moving.
      {{1, 2}, "HHMHMHM", "1 1 1 1 1 0 0"},
      // A reset in the middle goes back before the first element.
      {{1, 2}, "MMRMHMM", "1 1 - 1 1 1 0"},
  };
  for (const TestCase& testCase : kCases) {
    map = CQMFPtr<RecordingMap>(new RecordingMap());
    Fill(testCase.keys);
    EXPECT_EQ(Walk(*Interface().GetEnumerator(), testCase.steps), testCase.expected)
        << "pairs, " << testCase.keys.size() << " entries, " << testCase.steps;
    EXPECT_EQ(Walk(*Interface().GetKeys()->GetEnumerator(), testCase.steps), testCase.expected)
        << "keys, " << testCase.keys.size() << " entries, " << testCase.steps;
    EXPECT_EQ(Walk(*Interface().GetValues()->GetEnumerator(), testCase.steps), testCase.expected)
        << "values, " << testCase.keys.size() << " entries, " << testCase.steps;
  }
}

TEST_F(MapViewsTest, ClonedEnumeratorContinuesFromTheSamePositionAndMovesAlone) {
  Fill({1, 2, 3});
  const auto pairs = Interface().GetEnumerator();
  pairs->MoveNext();
  pairs->MoveNext();
  const CQMFPtr<IEnumerator<Pair>> clone(pairs->Clone());
  ASSERT_TRUE(clone);
  EXPECT_EQ(Label(clone->GetCurrent()), "2:A2");
  EXPECT_EQ(Remaining(*clone), (std::vector<std::string>{"3:A3"}));
  EXPECT_EQ(Label(pairs->GetCurrent()), "2:A2") << "moving the clone moved its source";

  // A clone taken before the first MoveNext keeps the before-first state.
  const auto values = Interface().GetValues()->GetEnumerator();
  const CQMFPtr<IEnumerator<TypePtr>> freshClone(values->Clone());
  EXPECT_EQ(Remaining(*freshClone), (std::vector<std::string>{"A1", "A2", "A3"}));
}

TEST_F(MapViewsTest, EnumeratorVisitsEntriesAddedAfterItsPositionButKeepsItsBegin) {
  Fill({2, 4});
  const auto keys = Interface().GetKeys()->GetEnumerator();
  keys->MoveNext();
  Interface().SetItem(Key(3), PlainType("A3"));
  Interface().SetItem(Key(1), PlainType("A1"));
  EXPECT_EQ(Remaining(*keys), (std::vector<std::string>{"3", "4"}));
  keys->Reset();
  EXPECT_EQ(Remaining(*keys), (std::vector<std::string>{"2", "3", "4"}))
      << "the begin position is the first entry when the enumerator was made";
}

TEST_F(MapViewsTest, EnumeratorWhoseEntryWasRemovedNeverReadsItAndMovesOnToTheNext) {
  Fill({1, 2, 3, 4});
  const auto pairs = Interface().GetEnumerator();
  const auto values = Interface().GetValues()->GetEnumerator();
  pairs->MoveNext();
  values->MoveNext();
  Interface().Remove(Key(1));
  ExpectNoCurrent(*pairs, "pairs on a removed entry");
  ExpectNoCurrent(*values, "values on a removed entry");
  EXPECT_TRUE(pairs->HasNext());
  ASSERT_TRUE(pairs->MoveNext());
  EXPECT_EQ(Label(pairs->GetCurrent()), "2:A2");

  Interface().Remove(Key(2));
  Interface().Remove(Key(3));
  EXPECT_EQ(Remaining(*pairs), (std::vector<std::string>{"4:A4"}));
  // The begin entry is gone too: a reset lands on the first entry after it.
  pairs->Reset();
  EXPECT_EQ(Remaining(*pairs), (std::vector<std::string>{"4:A4"}));
  EXPECT_EQ(Remaining(*values), (std::vector<std::string>{"A4"}));
}

TEST_F(MapViewsTest, ViewsAndEnumeratorsOutlivingTheMapShowItEmpty) {
  Fill({1, 2});
  const auto pairs = Interface().GetEnumerator();
  const auto keys = Interface().GetKeys();
  const auto values = Interface().GetValues();
  const auto keyWalk = keys->GetEnumerator();
  pairs->MoveNext();
  EXPECT_EQ(RefCount(map.Get()), 1U) << "views and enumerators must not hold the map";

  map = nullptr;
  ExpectNoCurrent(*pairs, "pairs after the map went");
  EXPECT_FALSE(pairs->HasNext());
  EXPECT_FALSE(pairs->MoveNext());
  EXPECT_EQ(Walk(*keyWalk, "HMRHM"), "0 0 - 0 0");
  EXPECT_EQ(keys->GetCount(), 0U);
  EXPECT_FALSE(keys->Contains(Key(1)));
  EXPECT_FALSE(values->Contains(nullptr));
  std::vector<QMF_GUID> destination;
  keys->CopyTo(destination, 0);
  EXPECT_FALSE(values->GetEnumerator()->MoveNext());
}

TEST_F(MapViewsTest, EnumeratorAtTheEndThrowsOnGetCurrent) {
  Fill({1});
  const auto pairs = Interface().GetEnumerator();
  pairs->MoveNext();
  ASSERT_FALSE(pairs->MoveNext());
  try {
    pairs->GetCurrent();
    ADD_FAILURE() << "GetCurrent at the end did not throw";
  } catch (const CQMFPtr<IException>& e) {
    EXPECT_EQ(e->GetId(), kInvalidOperationId);
    EXPECT_EQ(e->GetFunction(),
              "Tavix::QMF::CMapEnumeratorTemplate<class Tavix::QMF_GUID,class "
              "Tavix::QMF::CQMFPtr<class Tavix::QMF::IType> >::GetCurrent");
  }
  const auto keys = Interface().GetKeys()->GetEnumerator();
  EXPECT_EQ(Walk(*keys, "MM"), "1 0");
  ExpectNoCurrent(*keys, "keys at the end");
  map = CQMFPtr<RecordingMap>(new RecordingMap());
  ExpectNoCurrent(*Interface().GetValues()->GetEnumerator(), "values of an empty map");
}

/// Expects the operations that would change a map to leave it alone when called on its view.
template <class T>
void ExpectViewLeavesTheMapAlone(ICollection<T>& view, const T& element, RecordingMap& map,
                                 const char* what) {
  const std::uint32_t count = map.GetCount();
  EXPECT_TRUE(view.IsReadOnly()) << what;
  view.Add(element);
  EXPECT_FALSE(view.Remove(element)) << what;
  view.Clear();
  EXPECT_EQ(map.GetCount(), count) << what;
  EXPECT_EQ(view.GetCount(), count) << what;
  EXPECT_TRUE(map.log.empty()) << what << " ran a hook of the map";
}

TEST_F(MapViewsTest, ViewsFollowTheMapAndNeverChangeIt) {
  Fill({1, 2});
  const auto keys = Interface().GetKeys();
  const auto values = Interface().GetValues();
  EXPECT_EQ(keys->GetCount(), 2U);
  Interface().SetItem(Key(3), PlainType("A3"));
  EXPECT_EQ(keys->GetCount(), 3U) << "the key view must show the present count";
  EXPECT_EQ(values->GetCount(), 3U);
  map->log.clear();
  ExpectViewLeavesTheMapAlone(*keys, Key(1), *map, "key view");
  ExpectViewLeavesTheMapAlone(*values, Interface().GetItem(Key(1)), *map, "value view");
  EXPECT_TRUE(Interface().ContainsKey(Key(1)));

  // A clone of a view shows the same map.
  const CQMFPtr<ICollection<QMF_GUID>> keysClone(keys->Clone());
  Interface().Remove(Key(3));
  EXPECT_EQ(keysClone->GetCount(), 2U);
}

TEST_F(MapViewsTest, ViewContainsComparesKeysByValueAndValuesByObject) {
  Fill({1});
  const TypePtr comparable = ComparableType::Create("C");
  Interface().SetItem(Key(2), comparable);
  Interface().SetItem(Key(3), nullptr);
  const TypePtr stored = Interface().GetItem(Key(1));
  const auto keys = Interface().GetKeys();
  const auto values = Interface().GetValues();

  EXPECT_TRUE(keys->Contains(Key(2)));
  EXPECT_FALSE(keys->Contains(Key(9)));
  EXPECT_TRUE(values->Contains(stored));
  EXPECT_FALSE(values->Contains(TypePtr(stored->Clone()))) << "an equal clone is another object";
  EXPECT_TRUE(values->Contains(comparable));
  EXPECT_FALSE(values->Contains(ComparableType::Create("C"))) << "IComparable must not be asked";
  EXPECT_TRUE(values->Contains(nullptr));
  Interface().Remove(Key(3));
  EXPECT_FALSE(values->Contains(nullptr));
}

TEST_F(MapViewsTest, ViewCopyToFillsTheTailWithKeysAndValueClones) {
  Fill({2, 1});
  Interface().SetItem(Key(3), nullptr);
  const TypePtr sentinel = PlainType("sentinel");
  std::vector<QMF_GUID> keys(4, Key(99));
  Interface().GetKeys()->CopyTo(keys, 1);
  EXPECT_EQ(keys, (std::vector<QMF_GUID>{Key(99), Key(1), Key(2), Key(3)}));

  std::vector<TypePtr> values(4, sentinel);
  Interface().GetValues()->CopyTo(values, 1);
  EXPECT_TRUE(values[0].IsSameObject(sentinel));
  for (std::uint32_t n = 1; n <= 2; ++n) {
    const TypePtr& copied = values[n];
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->GetFullName(), "A" + std::to_string(n));
    EXPECT_FALSE(copied.IsSameObject(Interface().GetItem(Key(n)))) << "CopyTo must copy clones";
  }
  EXPECT_FALSE(values[3]);
}

TEST_F(MapViewsTest, CopyToOutsideTheDestinationThrowsAndWritesNothing) {
  Fill({1, 2});
  struct TestCase {
    std::int32_t index;  // where the copy starts
    std::size_t size;    // the destination's size, two entries to copy
    bool fits;           // whether the copy is made
  };
  const TestCase kCases[] = {
      // Negative indexes, the smallest one included.
      {-1, 5, false},
      {std::numeric_limits<std::int32_t>::min(), 5, false},
      // One element short, at the start and at the end; an index past the end.
      {0, 1, false},
      {2, 3, false},
      {4, 3, false},
      // The exact fits, as controls.
      {0, 2, true},
      {1, 3, true},
  };
  const auto keys = Interface().GetKeys();
  const auto values = Interface().GetValues();
  const TypePtr sentinel = PlainType("sentinel");
  for (const TestCase& testCase : kCases) {
    std::vector<Pair> pairDestination(testCase.size, Pair(Key(99), sentinel));
    std::vector<QMF_GUID> keyDestination(testCase.size, Key(99));
    std::vector<TypePtr> valueDestination(testCase.size, sentinel);
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"map", [&] { Interface().CopyTo(pairDestination, testCase.index); }},
        {"key view", [&] { keys->CopyTo(keyDestination, testCase.index); }},
        {"value view", [&] { values->CopyTo(valueDestination, testCase.index); }},
    };
    for (const auto& [what, call] : calls) {
      bool threw = false;
      try {
        call();
      } catch (const CQMFPtr<IException>& e) {
        threw = true;
        EXPECT_EQ(e->GetId(), kIndexOutOfRangeId) << what << " at " << testCase.index;
      }
      EXPECT_EQ(threw, !testCase.fits)
          << what << ", index " << testCase.index << ", size " << testCase.size;
    }
    if (testCase.fits) continue;
    for (std::size_t i = 0; i < testCase.size; ++i) {
      EXPECT_EQ(pairDestination[i].first, Key(99)) << "map wrote at " << i;
      EXPECT_EQ(keyDestination[i], Key(99)) << "key view wrote at " << i;
      EXPECT_TRUE(valueDestination[i].IsSameObject(sentinel)) << "value view wrote at " << i;
    }
  }
}

TEST_F(MapViewsTest, CompanionsCarryTheirTypeRecords) {
  Fill({1});
  struct TestCase {
    CQMFPtr<IObject> object;  // a companion handed out by the map
    const char* prefix;       // the start of its full type name
    const char* guid;         // its class identifier, registry form
  };
  const TestCase kCases[] = {
      {CQMFPtr<IObject>(Interface().GetEnumerator()), "MapEnumerator<",
       "{3AC00D75-8E88-4B20-A242-83B79033C724}"},
      {CQMFPtr<IObject>(Interface().GetKeys()->GetEnumerator()), "KeyEnumerator<",
       "{3AC00D76-8E88-4B20-A242-83B79033C724}"},
      {CQMFPtr<IObject>(Interface().GetValues()->GetEnumerator()), "ValueEnumerator<",
       "{3AC00D77-8E88-4B20-A242-83B79033C724}"},
      {CQMFPtr<IObject>(Interface().GetKeys()), "KeyCollection<",
       "{832C9368-2670-4404-8DB4-984371B4CC76}"},
      {CQMFPtr<IObject>(Interface().GetValues()), "ValueCollection<",
       "{832C9369-2670-4404-8DB4-984371B4CC76}"},
  };
  // The readable names of QMF_GUID and CQMFPtr<IType> as this platform's demangler gives them.
  const std::string kArguments = "Tavix::QMF_GUID, Tavix::QMF::CQMFPtr<Tavix::QMF::IType>>";
  for (const TestCase& testCase : kCases) {
    const TypePtr type = testCase.object->GetType();
    ASSERT_TRUE(type) << testCase.prefix;
    EXPECT_EQ(type->GetFullName(), testCase.prefix + kArguments);
    EXPECT_EQ(testCase.object->ToString(), testCase.prefix + kArguments);
    EXPECT_EQ(type->GetLibraryName(), "Tavix.QMF") << testCase.prefix;
    EXPECT_EQ(type->GetModuleName(), "") << testCase.prefix;
    EXPECT_EQ(type->GetVersion(), "") << testCase.prefix;
    EXPECT_EQ(QMF::GuidToString(type->GetGuid()), testCase.guid) << testCase.prefix;
    EXPECT_TRUE(type->IsCreatable()) << testCase.prefix;
    EXPECT_FALSE(type->IsCreatableWithArgs()) << testCase.prefix;
    EXPECT_FALSE(type.IsSameObject(testCase.object->GetType())) << "records are made per call";

    const CQMFPtr<IObject> created = type->CreateObject();
    ASSERT_TRUE(created) << testCase.prefix;
    EXPECT_EQ(created->GetType()->GetGuid(), type->GetGuid()) << testCase.prefix;
  }
}

TEST_F(MapViewsTest, CompanionsMadeByTheirTypeRecordsAreEmpty) {
  Fill({1});
  const auto make = [](const CQMFPtr<IObject>& companion) {
    return companion->GetType()->CreateObject();
  };
  const CQMFPtr<IEnumerator<Pair>> pairs(make(CQMFPtr<IObject>(Interface().GetEnumerator())));
  const CQMFPtr<IEnumerator<QMF_GUID>> keyWalk(
      make(CQMFPtr<IObject>(Interface().GetKeys()->GetEnumerator())));
  const CQMFPtr<IEnumerator<TypePtr>> valueWalk(
      make(CQMFPtr<IObject>(Interface().GetValues()->GetEnumerator())));
  ASSERT_TRUE(pairs && keyWalk && valueWalk);
  EXPECT_EQ(Walk(*pairs, "HMRHM"), "0 0 - 0 0");
  EXPECT_EQ(Walk(*keyWalk, "HM"), "0 0");
  EXPECT_EQ(Walk(*valueWalk, "HM"), "0 0");
  ExpectNoCurrent(*pairs, "a pair enumerator without a map");
  ExpectNoCurrent(*keyWalk, "a key enumerator without a map");
  ExpectNoCurrent(*CQMFPtr<IEnumerator<TypePtr>>(valueWalk->Clone()), "its clone");

  CQMFPtr<ICollection<QMF_GUID>> keys(make(CQMFPtr<IObject>(Interface().GetKeys())));
  const CQMFPtr<ICollection<TypePtr>> values(make(CQMFPtr<IObject>(Interface().GetValues())));
  ASSERT_TRUE(keys && values);
  EXPECT_EQ(keys->GetCount(), 0U);
  EXPECT_EQ(values->GetCount(), 0U);
  EXPECT_FALSE(keys->Contains(QMF_GUID()));
  EXPECT_FALSE(values->Contains(nullptr));
  std::vector<TypePtr> destination;
  values->CopyTo(destination, 0);
  EXPECT_FALSE(values->GetEnumerator()->MoveNext());

  // A clone of such a view shows the source's own entries; they stay safe after the source goes.
  const CQMFPtr<ICollection<QMF_GUID>> keysClone(keys->Clone());
  const auto cloneWalk = keysClone->GetEnumerator();
  keys = nullptr;
  EXPECT_EQ(keysClone->GetCount(), 0U);
  EXPECT_FALSE(cloneWalk->MoveNext());
  ExpectNoCurrent(*cloneWalk, "an enumerator of a view without a map");
}

}  // namespace
}  // namespace Tavix::Testing
