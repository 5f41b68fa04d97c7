// Tests of the framework's type-list factory: lookups by identifier, version, qualified name and
// secondary identifier, object creation, and its map with views and enumerators; and the
// factory that Tavix.CCO.Transformation hands out with it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Tavix/QMF/TypeListFactory.h"
#include "TransformationTestSupport.h"
#include "support/FakeChain.h"

namespace Tavix::Testing {
namespace {

using ::testing::HasSubstr;
using Args = std::vector<QMF::CQMFPtr<QMF::IObject>>;
using QMF::Collections::GuidTypePair;
using QMF::Collections::IGuidToTypeMap;
using TypePtr = QMF::CQMFPtr<QMF::IType>;

// Identifiers chosen so that their order (beta, gamma, alpha) is not the order of registration.
const QMF_GUID kAlphaId(0x30000000, 0x0001, 0x0001, 0x01, 0, 0, 0, 0, 0, 0, 0x01);
const QMF_GUID kBetaId(0x10000000, 0x0001, 0x0001, 0x01, 0, 0, 0, 0, 0, 0, 0x02);
const QMF_GUID kGammaId(0x20000000, 0x0001, 0x0001, 0x01, 0, 0, 0, 0, 0, 0, 0x03);
// Not put in any factory's list, so lookups with it take the absent-key paths.
const QMF_GUID kUnknownId(0x40000000, 0x0001, 0x0001, 0x01, 0, 0, 0, 0, 0, 0, 0x04);

// Makes a new fake on each call; alpha and beta use it as their creation function without
// arguments.
QMF::CQMFPtr<QMF::IObject> CreateFake() {
  return QMF::CQMFPtr<QMF::IObject>(AsTransformator(MakeFake<FakeTransformator>()));
}

/// A fake whose every mass is the number of creation arguments, so that they can be counted.
QMF::CQMFPtr<QMF::IObject> CreateFakeWithArgs(const Args& args) {
  auto fake = MakeFake<FakeTransformator>();
  // The lambda captures the count by value because it lives on in the returned fake, after args
  // may be gone. Two arguments give a mass of 2.0 for any raw value.
  const double count = static_cast<double>(args.size());
  fake->conversion = [count](double) { return count; };
  return QMF::CQMFPtr<QMF::IObject>(AsTransformator(fake));
}

/// Three records: alpha and beta of one library with versions, gamma of another without one.
struct Types {
  // Members are initialised in the order they are declared, so the records must stay above the
  // factory, and the factory above the map made from it. Alpha is the one record here that can
  // also create with arguments.
  TypePtr alpha = QMF::Type::Create("Tavix.Test.Alpha", "Tavix.Test", "", "1.0.0.0", kAlphaId,
                                    &CreateFake, &CreateFakeWithArgs);
  TypePtr beta = QMF::Type::Create("Tavix.Test.Beta", "Tavix.Test", "", "2.0.0.0", kBetaId,
                                   &CreateFake, nullptr);
  // Both creation functions are null and no version is passed, so gamma serves the lookups and
  // views, not object creation.
  TypePtr gamma =
      QMF::Type::Create("Tavix.Other.Gamma", "Other.Library", "", kGammaId, nullptr, nullptr);
  QMF::CQMFPtr<QMF::IObjectFactory> factory =
      QMF::Factory::CreateTypeListFactory({alpha, beta, gamma});
  // Another interface of the same factory object: an entry removed or replaced through the map
  // changes what the factory finds, and a type registered with the factory appears in the map.
  QMF::CQMFPtr<IGuidToTypeMap> map{QMF::CQMFDynPtr<IGuidToTypeMap>(factory)};
};

// Inherits the loading of the module, which the last two tests need; the others work on the
// hand-made records in Types.
class TypeListFactoryTest : public TransformationTest {};

TEST_F(TypeListFactoryTest, FindsTypesByIdentifierAndExactVersion) {
  const Types types;
  // IsSameObject compares identity, so the factory must hand back the stored record itself and not
  // an equal copy.
  EXPECT_TRUE(types.factory->FindType(kAlphaId).IsSameObject(types.alpha));
  EXPECT_FALSE(types.factory->FindType(kUnknownId));
  EXPECT_TRUE(types.factory->FindType(kAlphaId, "1.0.0.0").IsSameObject(types.alpha));
  EXPECT_FALSE(types.factory->FindType(kAlphaId, "2.0.0.0"));
  EXPECT_FALSE(types.factory->FindType(kAlphaId, ""));
  EXPECT_FALSE(types.factory->FindType(kUnknownId, "1.0.0.0"));
  // A record without a version matches the empty version only.
  EXPECT_TRUE(types.factory->FindType(kGammaId, "").IsSameObject(types.gamma));
  EXPECT_FALSE(types.factory->FindType(kGammaId, "1.0.0.0"));
}

TEST_F(TypeListFactoryTest, FindsTypesByQualifiedName) {
  const Types types;
  struct TestCase {
    const char* name;         // the qualified name asked for
    const TypePtr* expected;  // the record it should find, or null
  };
  // The entries point at members of types, which must therefore be declared before this table and
  // outlive it.
  const TestCase kCases[] = {
      // The full name alone, with its library, and with library and version; spaces anywhere.
      {"Tavix.Test.Alpha", &types.alpha},
      {"Tavix.Test.Alpha,Tavix.Test", &types.alpha},
      {"  Tavix.Test.Alpha , Tavix.Test , Version = 1.0.0.0 ", &types.alpha},
      {"Tavix.Other.Gamma, Other.Library", &types.gamma},
      // The version is read wherever it stands; an empty library and other parts are ignored.
      {"Tavix.Test.Alpha, Version=1.0.0.0", &types.alpha},
      {"Tavix.Test.Alpha,,Version=1.0.0.0", &types.alpha},
      {"Tavix.Test.Alpha, Tavix.Test, Version=1.0.0.0, Culture=neutral", &types.alpha},
      // A library or version that is given must match; names are case-sensitive and whole.
      {"Tavix.Test.Alpha, Other.Library", nullptr},
      {"Tavix.Test.Alpha, Tavix.Test, Version=2.0.0.0", nullptr},
      {"Tavix.Other.Gamma, Other.Library, Version=1.0.0.0", nullptr},
      {"tavix.test.alpha", nullptr},
      {"Tavix.Test", nullptr},
      {"Alpha", nullptr},
      {"", nullptr},
  };
  for (const TestCase& c : kCases) {
    const TypePtr found = types.factory->FindType(std::string(c.name));
    if (c.expected == nullptr) {
      // The name is quoted in the message so that the empty and space-padded cases can be told
      // apart in a failure.
      EXPECT_FALSE(found) << '"' << c.name << '"';
    } else {
      EXPECT_TRUE(found.IsSameObject(*c.expected)) << '"' << c.name << '"';
    }
  }
}

TEST_F(TypeListFactoryTest, FindsTypesBySecondaryIdentifier) {
  const Types types;
  // The secondary identifier is computed from the full name alone, so a caller can find beta
  // without knowing its library, version or primary identifier.
  EXPECT_TRUE(
      types.factory->FindTypeBySecondaryGuid(QMF::Type::MakeSecondaryGuid("Tavix.Test.Beta"))
          .IsSameObject(types.beta));
  EXPECT_TRUE(types.factory->FindTypeBySecondaryGuid(types.gamma->GetSecondaryGuid())
                  .IsSameObject(types.gamma));
  // A primary identifier is not a secondary one.
  EXPECT_FALSE(types.factory->FindTypeBySecondaryGuid(kAlphaId));
}

TEST_F(TypeListFactoryTest, CreatesInstancesByIdentifierVersionAndName) {
  const Types types;
  const Args two{QMF::Int32::Create(1), QMF::Int32::Create(2)};
  // Reads back how many arguments the fake was created with. The raw value 0.0 is ignored by the
  // fake, and -1.0 marks a null object or one without the interface, which no argument count can
  // equal.
  const auto massOf = [](const QMF::CQMFPtr<QMF::IObject>& object) {
    const QMF::CQMFPtr<CCO::ICalibrationTransformator> transformator(object);
    return transformator ? transformator->RawToMass(0.0) : -1.0;
  };
  EXPECT_TRUE(types.factory->CreateInstance(kAlphaId));
  // 2.0 shows both that the creation function with arguments was chosen and that it received the
  // whole list.
  EXPECT_EQ(massOf(types.factory->CreateInstance(kAlphaId, two)), 2.0);
  EXPECT_TRUE(types.factory->CreateInstance(kAlphaId, std::string("1.0.0.0")));
  EXPECT_EQ(massOf(types.factory->CreateInstance(kAlphaId, "1.0.0.0", two)), 2.0);
  EXPECT_TRUE(types.factory->CreateInstance(std::string("Tavix.Test.Alpha, Tavix.Test")));
  EXPECT_EQ(massOf(types.factory->CreateInstance(std::string("Tavix.Test.Alpha"), two)), 2.0);
  // A wrong version or an unknown name gives null.
  EXPECT_FALSE(types.factory->CreateInstance(kAlphaId, std::string("9.9.9.9")));
  // The identifier is known here and just the version is wrong, which gives null; an identifier
  // the factory does not hold throws instead, as the next test shows.
  EXPECT_FALSE(types.factory->CreateInstance(kAlphaId, "9.9.9.9", two));
  EXPECT_FALSE(types.factory->CreateInstance(std::string("Tavix.Test.Delta")));
  EXPECT_FALSE(types.factory->CreateInstance(std::string("Tavix.Test.Delta"), two));
  // A record that cannot create with arguments says so through its own exception.
  const auto failure =
      CatchFrameworkException([&] { types.factory->CreateInstance(kBetaId, two); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->GetId(), "Tavix.QMF.Exception.NotCreatable");
}

TEST_F(TypeListFactoryTest, CreateInstanceOfAnUnknownIdentifierThrowsKeyNotFound) {
  const Types types;
  // An empty list still selects the overloads that take arguments, so the calls below cover
  // creation by identifier with and without arguments, each with and without a version.
  const Args none;
  const std::function<void()> calls[] = {
      [&] { types.factory->CreateInstance(kUnknownId); },
      [&] { types.factory->CreateInstance(kUnknownId, none); },
      [&] { types.factory->CreateInstance(kUnknownId, std::string("1.0.0.0")); },
      [&] { types.factory->CreateInstance(kUnknownId, "1.0.0.0", none); },
  };
  for (const auto& call : calls) {
    const auto failure = CatchFrameworkException(call);
    // ASSERT leaves the test when nothing was thrown; without it the next lines would dereference
    // a null pointer.
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->GetId(), "KeyNotFound");
    // The exception carries the missing identifier as text, so a caller can tell which key was
    // absent.
    EXPECT_EQ(failure->GetArgument(), QMF::GuidToString(kUnknownId));
  }
}

TEST_F(TypeListFactoryTest, EnumeratesItsEntriesInIdentifierOrderThroughTheMap) {
  const Types types;
  ASSERT_TRUE(types.map);
  EXPECT_EQ(types.map->GetCount(), 3u);
  const auto enumerator = types.map->GetEnumerator();
  // The enumerator is itself a framework object and must have a type record of its own.
  EXPECT_TRUE(QMF::CQMFPtr<QMF::IObject>(enumerator)->GetType());
  // A new enumerator stands before the first entry, so there is no current pair until MoveNext has
  // returned true.
  const auto failure = CatchFrameworkException([&] { enumerator->GetCurrent(); });
  ASSERT_TRUE(failure) << "GetCurrent before the first MoveNext";
  EXPECT_EQ(failure->GetId(), "Tavix.QMF.Exception.InvalidOperation");

  // Ascending identifiers, 0x10000000, 0x20000000, 0x30000000, although the records were
  // registered as alpha, beta, gamma.
  const TypePtr* const expected[] = {&types.beta, &types.gamma, &types.alpha};
  for (int pass = 0; pass < 2; ++pass) {  // the second pass follows a Reset
    for (const TypePtr* record : expected) {
      // HasNext only looks ahead: the MoveNext after it must still reach this same record, not the
      // one after.
      EXPECT_TRUE(enumerator->HasNext()) << (*record)->GetFullName();
      ASSERT_TRUE(enumerator->MoveNext()) << (*record)->GetFullName();
      const GuidTypePair current = enumerator->GetCurrent();
      EXPECT_EQ(current.first, (*record)->GetGuid());
      EXPECT_TRUE(current.second.IsSameObject(*record)) << (*record)->GetFullName();
    }
    EXPECT_FALSE(enumerator->HasNext());
    EXPECT_FALSE(enumerator->MoveNext());
    // Asked twice on purpose: once past the end, the enumerator stays there and does not wrap
    // round to the first entry.
    EXPECT_FALSE(enumerator->MoveNext());
    EXPECT_TRUE(CatchFrameworkException([&] { enumerator->GetCurrent(); }))
        << "GetCurrent past the end";
    // Goes back to before the first entry, so the second pass must again call MoveNext before
    // GetCurrent.
    enumerator->Reset();
  }
}

TEST_F(TypeListFactoryTest, AClonedEnumeratorContinuesFromTheSamePosition) {
  const Types types;
  const auto enumerator = types.map->GetEnumerator();
  ASSERT_TRUE(enumerator->MoveNext());
  // Cloned while the original stands on beta. The clone's next step reaches gamma, and the
  // original still reports beta, so the two positions are independent from then on.
  const QMF::CQMFPtr<QMF::Collections::IEnumerator<GuidTypePair>> clone(enumerator->Clone());
  ASSERT_TRUE(clone);
  ASSERT_TRUE(clone->MoveNext());
  EXPECT_EQ(clone->GetCurrent().first, kGammaId);
  EXPECT_EQ(enumerator->GetCurrent().first, kBetaId);
}

TEST_F(TypeListFactoryTest, EnumeratorsKeepTheEntriesTheyWereMadeWith) {
  const Types types;
  const auto enumerator = types.map->GetEnumerator();
  // The key view is a temporary that is released at the end of this statement, yet its enumerator
  // must go on working.
  const auto keys = types.map->GetKeys()->GetEnumerator();
  // Cleared after the enumerators were made but before they are walked: both still yield three
  // entries, while an enumerator asked for afterwards finds none.
  types.map->Clear();
  EXPECT_EQ(types.map->GetCount(), 0u);
  int pairs = 0;
  while (enumerator->MoveNext()) ++pairs;
  int keyCount = 0;
  while (keys->MoveNext()) ++keyCount;
  EXPECT_EQ(pairs, 3);
  EXPECT_EQ(keyCount, 3);
  EXPECT_FALSE(types.map->GetEnumerator()->HasNext());
}

TEST_F(TypeListFactoryTest, KeyAndValueViewsShowThePresentContentsReadOnly) {
  const Types types;
  // Both views are taken once, before the map changes, and reused after it. Unlike enumerators,
  // they follow the map's contents.
  const auto keys = types.map->GetKeys();
  const auto values = types.map->GetValues();
  ASSERT_TRUE(keys);
  ASSERT_TRUE(values);
  EXPECT_TRUE(keys->IsReadOnly());
  EXPECT_TRUE(values->IsReadOnly());
  std::vector<QMF_GUID> keyOrder;
  for (const auto it = keys->GetEnumerator(); it->MoveNext();) keyOrder.push_back(it->GetCurrent());
  EXPECT_EQ(keyOrder, (std::vector<QMF_GUID>{kBetaId, kGammaId, kAlphaId}));
  // Four slots for three records copied from index 1: slot 0 stays null, and slots 1 to 3 receive
  // beta, gamma and alpha, the same order as the keys.
  std::vector<TypePtr> copied(4);
  values->CopyTo(copied, 1);
  EXPECT_FALSE(copied[0]);
  EXPECT_TRUE(copied[1].IsSameObject(types.beta));
  EXPECT_TRUE(copied[3].IsSameObject(types.alpha));
  EXPECT_TRUE(values->Contains(types.gamma));
  // An equal copy of a record is another object: not contained.
  EXPECT_FALSE(values->Contains(QMF::CQMFPtr<QMF::IType>(types.gamma->Clone())));

  // Removed through the map, not the views; the count of the existing key view must drop from 3 to
  // 2.
  EXPECT_TRUE(types.map->Remove(kGammaId));
  EXPECT_EQ(keys->GetCount(), 2u);
  EXPECT_FALSE(keys->Contains(kGammaId));
  EXPECT_FALSE(values->Contains(types.gamma));

  // Alpha is still in the map at this point, so the refused Remove is due to the view being
  // read-only and not to a missing key.
  const std::function<void()> changes[] = {
      [&] { keys->Add(kUnknownId); },
      [&] { keys->Clear(); },
      [&] { keys->Remove(kAlphaId); },
      [&] { values->Add(types.gamma); },
  };
  for (const auto& change : changes) {
    const auto failure = CatchFrameworkException(change);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->GetId(), "MutatingReadOnlyCollection");
  }
  // The refused calls must also have left the map as it was, with beta and alpha.
  EXPECT_EQ(types.map->GetCount(), 2u);
}

TEST_F(TypeListFactoryTest, MapOperationsKeepTheirContracts) {
  const Types types;
  // The const on types covers only the pointers it holds, so the map behind them can still be
  // changed. Each test builds its own Types, which keeps such changes from reaching another test.
  const auto& map = types.map;
  // Absent keys: GetItem throws, TryGetValue reports false and leaves its output alone.
  const auto notFound = CatchFrameworkException([&] { map->GetItem(kUnknownId); });
  ASSERT_TRUE(notFound);
  EXPECT_EQ(notFound->GetId(), "KeyNotFound");
  // Preset to beta so that any write by the failed lookup, even of null, would show.
  TypePtr out = types.beta;
  EXPECT_FALSE(map->TryGetValue(kUnknownId, out));
  EXPECT_TRUE(out.IsSameObject(types.beta));
  // Add refuses a present key and keeps the stored record; SetItem replaces it.
  const auto duplicate = CatchFrameworkException([&] { map->Add(kAlphaId, types.beta); });
  ASSERT_TRUE(duplicate);
  EXPECT_EQ(duplicate->GetId(), "ItemWithSameKeyAlreadyAdded");
  EXPECT_EQ(duplicate->GetArgument(), QMF::GuidToString(kAlphaId));
  EXPECT_TRUE(map->GetItem(kAlphaId).IsSameObject(types.alpha));
  // Stores beta under alpha's identifier: the map does not insist that a key equals the record's
  // own identifier.
  map->SetItem(kAlphaId, types.beta);
  EXPECT_TRUE(map->GetItem(kAlphaId).IsSameObject(types.beta));
  EXPECT_TRUE(map->Contains(GuidTypePair(kAlphaId, types.beta)));
  // Remove of a pair needs the very record stored under the key.
  const TypePtr copyOfBeta(types.beta->Clone());
  EXPECT_FALSE(map->Remove(GuidTypePair(kAlphaId, copyOfBeta)));
  EXPECT_TRUE(map->Remove(GuidTypePair(kAlphaId, types.beta)));
  EXPECT_FALSE(map->ContainsKey(kAlphaId));
  // A second removal of the same key reports false and does not throw.
  EXPECT_FALSE(map->Remove(kAlphaId));
  // CopyTo refuses a destination without room, writing nothing.
  std::vector<GuidTypePair> destination(2);
  // Two entries are left, under beta and gamma. Starting at index 1 they would need three slots
  // and there are two; starting at 0 they fit exactly.
  EXPECT_TRUE(CatchFrameworkException([&] { map->CopyTo(destination, 1); }));
  EXPECT_TRUE(CatchFrameworkException([&] { map->CopyTo(destination, -1); }));
  EXPECT_FALSE(destination[0].second);
  map->CopyTo(destination, 0);
  EXPECT_EQ(destination[0].first, kBetaId);
  EXPECT_EQ(destination[1].first, kGammaId);
  // RegisterType adds or replaces; a null record is ignored.
  types.factory->RegisterType(types.alpha);
  // The count goes from 2 to 3 through alpha alone; the null adds no entry and raises no
  // exception.
  types.factory->RegisterType(nullptr);
  EXPECT_EQ(map->GetCount(), 3u);
  EXPECT_TRUE(types.factory->FindType(kAlphaId).IsSameObject(types.alpha));
}

TEST_F(TypeListFactoryTest, RefusesTwoRecordsWithOneIdentifierAndSkipsNullOnes) {
  const Types types;
  // Name and object differ from alpha's, so the clash can come only from the shared identifier.
  const TypePtr secondAlpha = QMF::Type::Create("Tavix.Test.Alpha2", "Tavix.Test", "", "1.0.0.0",
                                                kAlphaId, nullptr, nullptr);
  const auto failure = CatchFrameworkException([&] {
    QMF::Factory::CreateTypeListFactory({types.alpha, secondAlpha});
  });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->GetId(), "ItemWithSameKeyAlreadyAdded");
  // Nulls before and after beta are dropped, leaving one entry; two nulls do not count as
  // duplicates of each other.
  const auto factory = QMF::Factory::CreateTypeListFactory({nullptr, types.beta, nullptr});
  EXPECT_EQ(QMF::CQMFDynPtr<IGuidToTypeMap>(factory)->GetCount(), 1u);
}

TEST_F(TypeListFactoryTest, ACloneHoldsTheSameTypesAndChangesApart) {
  const Types types;
  const QMF::CQMFPtr<IGuidToTypeMap> clone(types.factory->Clone());
  ASSERT_TRUE(clone);
  // The clone has its own table but shares the records: the entry is the same object as alpha,
  // while clearing the clone leaves the original's three entries in place.
  EXPECT_TRUE(clone->GetItem(kAlphaId).IsSameObject(types.alpha));
  clone->Clear();
  EXPECT_EQ(types.map->GetCount(), 3u);
  EXPECT_EQ(types.factory->GetType()->GetFullName(), "Tavix.QMF.Factory.TypeListFactory");
}

/// The eight reference components and their full type names.
struct Component {
  // A function and not a value, so building the table calls none of them; the tests ask for the
  // identifier when they need it.
  QMF_GUID (*classId)();
  const char* fullName;
};
// The order matters: the last test compares entry i with the object at position i of its own list.
// A new component must go to the same place in both, and the counts of 9 must follow.
const Component kComponents[] = {
    {&CCO::TOF1CalibrationFunctionClassId, "Tavix.CCO.Transformation.TOF1CalibrationFunction"},
    {&CCO::TOF2CalibrationFunctionClassId, "Tavix.CCO.Transformation.TOF2CalibrationFunction"},
    {&CCO::TOF1ConstantsClassId, "Tavix.CCO.Transformation.TOF1Constants"},
    {&CCO::TOF2ConstantsClassId, "Tavix.CCO.Transformation.TOF2Constants"},
    {&CCO::RawBoundsCheckerClassId, "Tavix.CCO.Transformation.RawBoundsChecker"},
    {&CCO::IndexBoundsCheckerClassId, "Tavix.CCO.Transformation.IndexBoundsChecker"},
    {&CCO::HPCTransformatorClassId, "Tavix.CCO.Transformation.HPCTransformator"},
    {&CCO::PlainDecoratorClassId, "Tavix.CCO.Transformation.PlainDecorator"},
    {&CCO::MzPassThroughFunctionClassId, "Tavix.CCO.Transformation.MzPassThroughFunction"},
};

TEST_F(TypeListFactoryTest, TheModuleFactoryServesTheNineReferenceComponents) {
  // Already loaded by the fixture: this returns the factory registered then.
  const auto factory = QMF::LoadModule(kTransformationModulePath);
  // This factory stays registered for the whole process, so the test only reads through the map; a
  // change here would reach later tests.
  const QMF::CQMFDynPtr<IGuidToTypeMap> map(factory);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->GetCount(), 9u);
  for (const Component& component : kComponents) {
    const TypePtr type = factory->FindType(component.classId(), CCO::kComponentVersion);
    ASSERT_TRUE(type) << component.fullName;
    EXPECT_EQ(type->GetFullName(), component.fullName);
    EXPECT_EQ(type->GetLibraryName(), "Tavix.CCO.Transformation") << component.fullName;
    // Written out and not taken from kComponentVersion, so that a change of that constant is
    // noticed here.
    EXPECT_EQ(type->GetVersion(), "2.1.73.0") << component.fullName;
    EXPECT_TRUE(type->IsCreatableWithArgs()) << component.fullName;
    // A round trip: the qualified name a record reports must lead back to that very record.
    EXPECT_TRUE(factory->FindType(type->GetQualifiedName()).IsSameObject(type))
        << type->GetQualifiedName();
    EXPECT_TRUE(factory->FindTypeBySecondaryGuid(type->GetSecondaryGuid()).IsSameObject(type))
        << component.fullName;
  }
  // Enumeration yields each identifier once, in ascending order.
  std::set<std::string> names;
  QMF_GUID previous;
  bool first = true;
  for (const auto it = map->GetEnumerator(); it->MoveNext();) {
    const GuidTypePair entry = it->GetCurrent();
    // On the first entry the left side is true and previous is not compared, so its initial value
    // does not matter. The strict comparison rules out repeated identifiers as well as wrong
    // order.
    EXPECT_TRUE(first || previous < entry.first) << QMF::GuidToString(entry.first);
    previous = entry.first;
    first = false;
    names.insert(entry.second->GetFullName());
  }
  // The set merges equal names, so nine elements mean nine different full names.
  EXPECT_EQ(names.size(), 9u);
}

TEST_F(TypeListFactoryTest, EveryReferenceObjectReportsItsOwnTypeRecord) {
  const auto function = CreateTOF1Function(50.0, 2500.0, 0.01);
  // One boxed number serves as every numeric argument below, since the test looks at the type of
  // the objects and not at their results.
  const QMF::CQMFPtr<QMF::IObject> real(QMF::Real64::Create(1.0));
  // Listed in the order of kComponents. The constants objects come from their functions, not from
  // their own class identifiers, so this also covers objects made inside the module. The second
  // TOF2 function is a temporary, and its constants must outlive it.
  const std::vector<QMF::CQMFPtr<QMF::IObject>> objects{
      function,
      CreateTOF2Function(50.0, 2500.0, 0.0, 0.0, 0.0),
      function->GetCalibrationConstants(),
      CreateTOF2Function(50.0, 2500.0, 0.0, 0.0, 0.0)->GetCalibrationConstants(),
      CreateComponent<QMF::IObject>(CCO::RawBoundsCheckerClassId(), function, real, real),
      CreateComponent<QMF::IObject>(CCO::IndexBoundsCheckerClassId(), function, real, real),
      CreateComponent<QMF::IObject>(CCO::HPCTransformatorClassId(), function, real, real, real),
      CreateComponent<QMF::IObject>(CCO::PlainDecoratorClassId(), function),
      CreateComponent<QMF::IObject>(CCO::MzPassThroughFunctionClassId()),
  };
  // Guards the loop, which uses one index for both lists.
  ASSERT_EQ(objects.size(), std::size(kComponents));
  for (std::size_t i = 0; i < objects.size(); ++i) {
    ASSERT_TRUE(objects[i]) << kComponents[i].fullName;
    const TypePtr type = objects[i]->GetType();
    ASSERT_TRUE(type) << kComponents[i].fullName;
    EXPECT_EQ(type->GetGuid(), kComponents[i].classId()) << kComponents[i].fullName;
    // For these objects ToString gives the full type name, which ties the text form to the same
    // table entry as the identifier.
    EXPECT_EQ(objects[i]->ToString(), kComponents[i].fullName);
  }
}

}  // namespace
}  // namespace Tavix::Testing
