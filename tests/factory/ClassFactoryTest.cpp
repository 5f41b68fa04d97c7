// Tests of ClassFactory in process: its contents and type record, lookups by identifier and by
// qualified name, creation, RegisterType, Clone, overrides in derived factories, and
// GetClassFactory.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Tavix/CCO/ICalibrationTOFUtilities.h"
#include "Tavix/CCO/ICalibrationUtilities.h"
#include "Tavix/QMF/QMF.h"
#include "factory/FactoryTestSupport.h"
#include "framework/Factory/ClassFactory.h"
#include "support/LiveObjectTest.h"

namespace Tavix::Testing {
namespace {

using QMF::CQMFDynPtr;
using QMF::CQMFPtr;
using QMF::IException;
using QMF::IObject;
using QMF::IObjectFactory;
using QMF::IType;
using QMF::Collections::IGuidToTypeMap;
using QMF::Factory::ClassFactory;
using TypePtr = CQMFPtr<IType>;
using Arguments = std::vector<CQMFPtr<IObject>>;

// Compared as text with IException::GetId. This one is raised by the map beneath the factory, the
// next one by a type record that lacks the needed creation function.
constexpr char kKeyNotFoundId[] = "KeyNotFound";
constexpr char kNotCreatableId[] = "Tavix.QMF.Exception.NotCreatable";

// Gives each test a new factory, seen through two interfaces of one object: `factory` for lookups
// and creation, `map` for its entries. What a test registers therefore never reaches another test.
class ClassFactoryTest : public LiveObjectTest {
 protected:
  void SetUp() override {
    LiveObjectTest::SetUp();
    factory = CQMFPtr<IObjectFactory>(ClassFactory::CreateObject());
    map = CQMFDynPtr<IGuidToTypeMap>(factory);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use both pointers
    // without checking them again.
    ASSERT_TRUE(factory && map);
  }
  // Both references must go before the base class TearDown runs. As members they would otherwise
  // last until the fixture is destroyed, which is later, and the factory would still be alive at
  // that point.
  void TearDown() override {
    factory = nullptr;
    map = nullptr;
    LiveObjectTest::TearDown();
  }

  CQMFPtr<IObjectFactory> factory;
  CQMFPtr<IGuidToTypeMap> map;
};

// Walks the map and turns each entry into "identifier name", so that a single comparison covers
// keys, types, number and order.
TEST_F(ClassFactoryTest, NewFactoryHoldsExactlyTheTwoComponentTypesInKeyOrder) {
  EXPECT_EQ(map->GetCount(), 2U);
  std::vector<std::string> entries;
  const auto pairs = map->GetEnumerator();
  // MoveNext comes before the first GetCurrent: it steps onto the next pair and returns false once
  // there is none.
  while (pairs->MoveNext()) {
    const auto pair = pairs->GetCurrent();
    entries.push_back(QMF::GuidToString(pair.first) + " " + Describe(pair.second));
    EXPECT_EQ(pair.second->GetGuid(), pair.first) << "an entry's key is its type's identifier";
  }
  // Vectors compare element by element, so the right entries in another order fail as well. The
  // TOF component is expected first.
  EXPECT_EQ(entries,
            (std::vector<std::string>{std::string(kTOFUtilitiesId) + " " + kTOFUtilitiesName,
                                      std::string(kUtilitiesId) + " " + kUtilitiesName}));
}

// Checks the record the factory gives about itself. This type is not among the types the factory
// serves, so it is reached through GetType and not through a lookup.
TEST_F(ClassFactoryTest, TypeRecordNamesTheTransformationLibraryAndNoModule) {
  const TypePtr type = factory->GetType();
  ASSERT_TRUE(type);
  EXPECT_EQ(type->GetFullName(), "Tavix.QMF.Factory.ClassFactory");
  EXPECT_EQ(type->GetLibraryName(), "Tavix.CCO.Transformation");
  EXPECT_EQ(type->GetModuleName(), "");
  EXPECT_EQ(type->GetVersion(), kVersion);
  EXPECT_EQ(QMF::GuidToString(type->GetGuid()), "{F5F4EFC5-B1E0-4D7C-A97B-CAC7C4F6D878}");
  EXPECT_FALSE(type->IsCreatableWithArgs());
  // `type` is still held here, so a new record cannot be given the same address by chance and the
  // identity check is meaningful.
  EXPECT_FALSE(type.IsSameObject(factory->GetType())) << "a new record on every call";
  EXPECT_EQ(factory->ToString(), "Tavix.QMF.Factory.ClassFactory");

  // The record creates without arguments even though IsCreatableWithArgs is false. The result is
  // another factory, filled with its own two entries.
  const CQMFPtr<IGuidToTypeMap> created(type->CreateObject());
  ASSERT_TRUE(created);
  EXPECT_FALSE(created.IsSameObject(map));
  EXPECT_EQ(created->GetCount(), 2U);
}

TEST_F(ClassFactoryTest, FindTypeReadsEveryFormOfQualifiedName) {
  struct TestCase {
    const char* name;      // the qualified type name asked for
    const char* expected;  // the full name of the type found, or "null"
  };
  const TestCase kCases[] = {
      // The bare full type name, of either component; exact and case-sensitive.
      {"Tavix.CCO.Utilities.CalibrationUtilities", kUtilitiesName},
      {"Tavix.CCO.Utilities.CalibrationTOFUtilities", kTOFUtilitiesName},
      {"tavix.cco.utilities.calibrationutilities", "null"},
      {"Tavix.CCO.Utilities.CalibrationUtility", "null"},
      {"", "null"},
      // The factory does not register its own type.
      {"Tavix.QMF.Factory.ClassFactory", "null"},
      // Spaces (character 32) are removed everywhere first; other white space stays.
      {" Tavix.CCO.Utilities.CalibrationUtilities , Tavix.CCO.Transformation , Version=2.1.73.0 ",
       kUtilitiesName},
      {"Tavix.CCO. Utilities.CalibrationUtilities,Tavix.CCO.Transformation,Ver sion = 2.1.73.0",
       kUtilitiesName},
      {"Tavix.CCO.Utilities.CalibrationUtilities\t", "null"},
      {"Tavix.CCO.Utilities.CalibrationUtilities,Tavix.CCO.Transformation\t,Version=2.1.73.0",
       "null"},
      // The library between two commas must be the factory's own, or empty.
      {"Tavix.CCO.Utilities.CalibrationUtilities,Tavix.CCO.Transformation,Version=2.1.73.0",
       kUtilitiesName},
      {"Tavix.CCO.Utilities.CalibrationUtilities,Tavix.CCO.Utilities,Version=2.1.73.0", "null"},
      {"Tavix.CCO.Utilities.CalibrationUtilities,Tavix.CCO.Utilities,", "null"},
      {"Tavix.CCO.Utilities.CalibrationUtilities,,Version=2.1.73.0", kUtilitiesName},
      // Without a second comma the text after the first one is not read at all.
      {"Tavix.CCO.Utilities.CalibrationUtilities,Tavix.CCO.Utilities", kUtilitiesName},
      {"Tavix.CCO.Utilities.CalibrationUtilities,Version=9.9.9.9", kUtilitiesName},
      {"Tavix.CCO.Utilities.CalibrationUtilities,", kUtilitiesName},
      // The version follows "Version=" anywhere after the second comma, up to the next comma;
      // it must be exactly the factory's, or empty, or absent.
      {"Tavix.CCO.Utilities.CalibrationUtilities,,Version=2.1.74.0", "null"},
      {"Tavix.CCO.Utilities.CalibrationUtilities,,Version=2.1.73", "null"},
      {"Tavix.CCO.Utilities.CalibrationUtilities,,Version=2.1.73.0.0", "null"},
      {"Tavix.CCO.Utilities.CalibrationUtilities,,Version=", kUtilitiesName},
      {"Tavix.CCO.Utilities.CalibrationUtilities,,Version=2.1.73.0,Culture=neutral",
       kUtilitiesName},
      {"Tavix.CCO.Utilities.CalibrationUtilities,,Culture=neutral,Version=2.1.73.0",
       kUtilitiesName},
      {"Tavix.CCO.Utilities.CalibrationUtilities,,Culture=neutral,Version=1.0", "null"},
      {"Tavix.CCO.Utilities.CalibrationUtilities,Tavix.CCO.Transformation,2.1.74.0",
       kUtilitiesName},
      {"Tavix.CCO.Utilities.CalibrationUtilities,,,", kUtilitiesName},
      {"Tavix.CCO.Utilities.CalibrationUtilities,,version=2.1.74.0", kUtilitiesName},
      // A "Version=" before the second comma is part of the library.
      {"Tavix.CCO.Utilities.CalibrationUtilities,Version=2.1.73.0,Tavix.CCO.Transformation",
       "null"},
  };
  for (const TestCase& testCase : kCases) {
    // The explicit std::string selects the overload that takes a name, not the one that takes an
    // identifier. Describe turns a null result into "null", so hits and misses share one
    // comparison. The quotes in the message make leading spaces and tabs visible.
    EXPECT_EQ(Describe(factory->FindType(std::string(testCase.name))), testCase.expected)
        << '"' << testCase.name << '"';
  }
}

// Runs the overloads of CreateInstance through the interface. A row expects either a returned
// object, with `expected` set and `failureId` null, or an exception, the other way round; the loop
// below relies on exactly one of the two being set.
TEST_F(ClassFactoryTest, CreateInstanceMakesNewComponentsOrFailsAsDocumented) {
  struct TestCase {
    const char* what;                                               // the call
    std::function<CQMFPtr<IObject>(const IObjectFactory&)> create;  // it
    const char* expected;   // Describe of the result when it returns
    const char* failureId;  // the id of the exception it throws instead, or null
    const char* argument;   // that exception's argument, or null when not checked
  };
  // The lambdas in the table capture these locals by reference, so they must be declared before it
  // and outlive the loop that calls them.
  const QMF_GUID utilities = Guid(kUtilitiesId);
  const QMF_GUID tof = Guid(kTOFUtilitiesId);
  const QMF_GUID absent = Guid(kAbsentId);
  // The value does not matter: the components cannot be created with arguments, so no row gets as
  // far as reading it.
  const Arguments args{QMF::Int32::Create(1)};
  // The rows pair up to fix the order of the checks. An absent identifier throws with the right
  // version but gives null with a wrong one, which shows that the version is compared before the
  // map is asked.
  const TestCase kCases[] = {
      // By identifier, with and without the version.
      {"id", [&](const IObjectFactory& f) { return f.CreateInstance(utilities); }, kUtilitiesName,
       nullptr, nullptr},
      {"TOF id", [&](const IObjectFactory& f) { return f.CreateInstance(tof); }, kTOFUtilitiesName,
       nullptr, nullptr},
      {"id, version", [&](const IObjectFactory& f) { return f.CreateInstance(tof, kVersion); },
       kTOFUtilitiesName, nullptr, nullptr},
      // A wrong version gives null without looking the identifier up, so not even an absent
      // one throws.
      {"id, wrong version",
       [&](const IObjectFactory& f) { return f.CreateInstance(utilities, "2.1.73"); }, "null",
       nullptr, nullptr},
      {"absent id, wrong version",
       [&](const IObjectFactory& f) { return f.CreateInstance(absent, ""); }, "null", nullptr,
       nullptr},
      {"absent id, wrong version, args",
       [&](const IObjectFactory& f) { return f.CreateInstance(absent, "1.0", args); }, "null",
       nullptr, nullptr},
      // An absent identifier throws the map's "KeyNotFound" with the identifier's text.
      {"absent id", [&](const IObjectFactory& f) { return f.CreateInstance(absent); }, nullptr,
       kKeyNotFoundId, kAbsentId},
      {"absent id, version",
       [&](const IObjectFactory& f) { return f.CreateInstance(absent, kVersion); }, nullptr,
       kKeyNotFoundId, kAbsentId},
      {"absent id, args", [&](const IObjectFactory& f) { return f.CreateInstance(absent, args); },
       nullptr, kKeyNotFoundId, kAbsentId},
      // The components have no creation function with arguments; the record's failure passes
      // through.
      {"id, args", [&](const IObjectFactory& f) { return f.CreateInstance(utilities, args); },
       nullptr, kNotCreatableId, nullptr},
      {"id, version, args",
       [&](const IObjectFactory& f) { return f.CreateInstance(utilities, kVersion, args); },
       nullptr, kNotCreatableId, nullptr},
      // By qualified name: null for a name that finds nothing, with or without arguments.
      {"name",
       [&](const IObjectFactory& f) { return f.CreateInstance(std::string(kUtilitiesName)); },
       kUtilitiesName, nullptr, nullptr},
      {"qualified name",
       [&](const IObjectFactory& f) {
         // The spaces after the commas are stripped before the name is split, so this is the fully
         // qualified form with matching library and version.
         return f.CreateInstance(std::string(kTOFUtilitiesName) +
                                 ", Tavix.CCO.Transformation, Version=2.1.73.0");
       },
       kTOFUtilitiesName, nullptr, nullptr},
      {"name, args",
       [&](const IObjectFactory& f) { return f.CreateInstance(std::string(kUtilitiesName), args); },
       nullptr, kNotCreatableId, nullptr},
      {"unknown name",
       [&](const IObjectFactory& f) { return f.CreateInstance(std::string("Tavix.Nothing")); },
       "null", nullptr, nullptr},
      {"name with a wrong version, args",
       [&](const IObjectFactory& f) {
         // The version "1" is not the factory's, so the name finds no type and the call returns
         // null. The arguments are never considered; otherwise the row would end in NotCreatable
         // like "name, args".
         return f.CreateInstance(std::string(kUtilitiesName) + ",,Version=1", args);
       },
       "null", nullptr, nullptr},
  };
  // The checks for a returned object are non-fatal, so one wrong row does not hide the results of
  // those after it.
  for (const TestCase& testCase : kCases) {
    try {
      const CQMFPtr<IObject> object = testCase.create(*factory);
      // Reaching this line means that the call returned, which is wrong for a row that names an
      // exception.
      EXPECT_EQ(testCase.failureId, nullptr) << testCase.what << " did not throw";
      // Rows that expect an exception have no description, and a string must not be compared with
      // a null pointer. The guard matters when such a row fails to throw.
      if (testCase.expected != nullptr) {
        EXPECT_EQ(Describe(object), testCase.expected) << testCase.what;
      }
    } catch (const CQMFPtr<IException>& e) {
      // Framework exceptions are thrown as smart pointers and are caught as such. The assertion is
      // fatal because the next line reads failureId as text, which must not be null. The message
      // names the unexpected exception.
      ASSERT_NE(testCase.failureId, nullptr) << testCase.what << " threw " << e->GetMessage();
      EXPECT_EQ(e->GetId(), testCase.failureId) << testCase.what;
      // The NotCreatable rows leave the argument open; the KeyNotFound rows require the text of
      // the missing identifier.
      if (testCase.argument != nullptr) {
        EXPECT_EQ(e->GetArgument(), testCase.argument) << testCase.what;
      }
    }
  }
}

// Looks at the objects themselves, where the table above compares only their descriptions: the
// interface they offer, their identity and who owns them.
TEST_F(ClassFactoryTest, CreatedComponentsAreNewObjectsOfTheirInterfaces) {
  const CQMFPtr<IObject> first = factory->CreateInstance(Guid(kUtilitiesId));
  const CQMFPtr<IObject> second = factory->CreateInstance(Guid(kUtilitiesId));
  EXPECT_TRUE(CQMFDynPtr<CCO::ICalibrationUtilities>(first));
  // Both objects are alive at once, so different addresses prove that nothing was cached or
  // shared.
  EXPECT_FALSE(first.IsSameObject(second));
  // The CQMFDynPtr used above was a temporary and has already released its reference. A count
  // above 1 would mean that the factory or the type record kept the new component, which would
  // then outlive its user.
  EXPECT_EQ(RefCount(first.Get()), 1U) << "the caller holds the only reference";
  EXPECT_TRUE(CQMFDynPtr<CCO::ICalibrationTOFUtilities>(
      factory->CreateInstance(std::string(kTOFUtilitiesName))));
}

// The counterpart to creation: an identifier that makes CreateInstance throw KeyNotFound gives a
// null type here, so a caller can ask for a type without handling an exception.
TEST_F(ClassFactoryTest, LookupsByIdentifierGiveNullInsteadOfThrowing) {
  struct TestCase {
    const char* what;                                    // the lookup
    std::function<TypePtr(const IObjectFactory&)> find;  // it
    const char* expected;                                // Describe of its result
  };
  const QMF_GUID utilities = Guid(kUtilitiesId);
  const QMF_GUID absent = Guid(kAbsentId);
  const TestCase kCases[] = {
      // By identifier, with and without a version.
      {"id", [&](const IObjectFactory& f) { return f.FindType(Guid(kTOFUtilitiesId)); },
       kTOFUtilitiesName},
      {"absent id", [&](const IObjectFactory& f) { return f.FindType(absent); }, "null"},
      {"id, version", [&](const IObjectFactory& f) { return f.FindType(utilities, kVersion); },
       kUtilitiesName},
      {"id, wrong version", [&](const IObjectFactory& f) { return f.FindType(utilities, ""); },
       "null"},
      {"absent id, version", [&](const IObjectFactory& f) { return f.FindType(absent, kVersion); },
       "null"},
      // By the name-based secondary identifier of each type.
      {"secondary id",
       [&](const IObjectFactory& f) {
         // The secondary identifier is computed from the full type name, so the test needs no
         // second table of constants. The factory maps it to the primary identifier and then looks
         // that up.
         return f.FindTypeBySecondaryGuid(QMF::Type::MakeSecondaryGuid(kUtilitiesName));
       },
       kUtilitiesName},
      {"TOF secondary id",
       [&](const IObjectFactory& f) {
         return f.FindTypeBySecondaryGuid(QMF::Type::MakeSecondaryGuid(kTOFUtilitiesName));
       },
       kTOFUtilitiesName},
      // A primary identifier is no secondary one.
      {"primary id as secondary",
       [&](const IObjectFactory& f) { return f.FindTypeBySecondaryGuid(utilities); }, "null"},
  };
  // No try block is needed: an exception leaves the test body and fails the test, which is what
  // the test name promises.
  for (const TestCase& testCase : kCases) {
    EXPECT_EQ(Describe(testCase.find(*factory)), testCase.expected) << testCase.what;
  }
}

/// A factory that records the map's hooks and can be made read-only.
class HookedFactory : public ClassFactory {
 public:
  using ClassFactory::SetReadOnly;
  // Names of the hooks in the order they ran. It stays empty as long as entries are stored without
  // going through the map's checked operations.
  std::vector<std::string> hooks;

 protected:
  // Only records the call and does not pass it to the base class, so the hooks observe and change
  // nothing.
  void OnInsert(const QMF_GUID&, const TypePtr&) override { hooks.push_back("OnInsert"); }
  void OnSet(const QMF_GUID&, const TypePtr&, const TypePtr&) override { hooks.push_back("OnSet"); }
};

// Registers null, a new identifier and a present one in a read-only factory and follows the count:
// 2 stays 2, then 3, then 3 again.
TEST_F(ClassFactoryTest, RegisterTypeStoresDirectlyWithoutChecksOrHooks) {
  const CQMFPtr<HookedFactory> hooked(new HookedFactory());
  // Set before the first registration, so that a RegisterType built on a map operation that
  // honours the flag would be refused and the counts below would not be reached.
  hooked->SetReadOnly(true);
  // Two views of the same object. Registration belongs to the factory interface and the count to
  // the map interface, so each call goes through the type that declares it.
  IObjectFactory& target = *hooked;
  const IGuidToTypeMap& targetMap = *hooked;

  // A null type is ignored: no exception and no new entry.
  target.RegisterType(nullptr);
  EXPECT_EQ(targetMap.GetCount(), 2U);

  // This identifier belongs to neither built-in component, so the registration below adds an entry
  // instead of replacing one.
  const QMF_GUID extraId = Guid(kAbsentId);
  constexpr char kExtraName[] = "Tavix.Testing.Extra";
  // Without creation functions the record can be looked up but makes no objects, which is enough
  // here.
  const TypePtr extra =
      QMF::Type::Create(kExtraName, "Tavix.Testing", "", kVersion, extraId, nullptr, nullptr);
  target.RegisterType(extra);
  EXPECT_EQ(targetMap.GetCount(), 3U);
  // The map keeps the very record it was given, in contrast to Clone, which copies the records.
  EXPECT_TRUE(target.FindType(extraId).IsSameObject(extra));
  // The lookup by name finds the new type although the lookup by secondary identifier below does
  // not, so the two do not share an index.
  EXPECT_EQ(Describe(target.FindType(std::string(kExtraName))), kExtraName);
  EXPECT_FALSE(target.FindTypeBySecondaryGuid(QMF::Type::MakeSecondaryGuid(kExtraName)))
      << "RegisterType must not touch the secondary map";

  // A record under a present identifier replaces the entry.
  const TypePtr replacement = QMF::Type::Create("Tavix.Testing.Replacement", "Tavix.Testing", "",
                                                kVersion, Guid(kUtilitiesId), nullptr, nullptr);
  // The record carries the identifier of the built-in utilities. The old entry is overwritten
  // without OnSet being called, and the count stays at 3.
  target.RegisterType(replacement);
  EXPECT_EQ(targetMap.GetCount(), 3U);
  EXPECT_TRUE(target.FindType(Guid(kUtilitiesId)).IsSameObject(replacement));
  // The replaced record was the one with this name, so the name is gone together with the entry.
  EXPECT_FALSE(target.FindType(std::string(kUtilitiesName)));
  // front() is safe to use in the message because the message is built only when the check fails,
  // that is, when at least one hook was recorded.
  EXPECT_TRUE(hooked->hooks.empty()) << "RegisterType ran " << hooked->hooks.front();
}

// A clone answers by identifier like its source but knows no secondary identifiers. Code that
// clones a factory cannot rely on FindTypeBySecondaryGuid afterwards.
TEST_F(ClassFactoryTest, CloneCopiesTheTypesAsClonesButNotTheSecondaryMap) {
  const CQMFPtr<IObjectFactory> clone(factory->Clone());
  const CQMFDynPtr<IGuidToTypeMap> cloneMap(clone);
  ASSERT_TRUE(clone && cloneMap);
  EXPECT_FALSE(clone.IsSameObject(factory));
  EXPECT_EQ(cloneMap->GetCount(), 2U);
  for (const char* id : {kUtilitiesId, kTOFUtilitiesId}) {
    // Both pointers are kept through the iteration, so the identity check compares two live
    // records.
    const TypePtr original = factory->FindType(Guid(id));
    const TypePtr copied = clone->FindType(Guid(id));
    // Fatal, because the lines below dereference the copied record.
    ASSERT_TRUE(copied) << id;
    EXPECT_FALSE(copied.IsSameObject(original)) << id << ": the record must be a clone";
    EXPECT_EQ(copied->GetFullName(), original->GetFullName()) << id;
    // The type is present in the clone, as the lookup above showed. What is missing is the step
    // from the secondary to the primary identifier.
    EXPECT_FALSE(clone->FindTypeBySecondaryGuid(copied->GetSecondaryGuid())) << id;
    // The same question to the source still succeeds, so the miss above comes from cloning and not
    // from a wrong identifier.
    EXPECT_TRUE(factory->FindTypeBySecondaryGuid(original->GetSecondaryGuid())) << id;
  }
  // The cloned record kept its creation function, so the clone is a working factory and not just a
  // list of names.
  EXPECT_EQ(Describe(clone->CreateInstance(Guid(kUtilitiesId))), kUtilitiesName);
  EXPECT_EQ(Describe(clone->GetType()), "Tavix.QMF.Factory.ClassFactory");

  clone->RegisterType(
      QMF::Type::Create("Tavix.Testing.Extra", "", "", Guid(kAbsentId), nullptr, nullptr));
  // `map` is the source. A map shared between the two would count 3 here.
  EXPECT_EQ(map->GetCount(), 2U) << "registering in the clone changed the source";
}

// A boxed string takes the place of a component: Describe shows it as "string:marker", which no
// real component would give.
CQMFPtr<IObject> CreateMarker() { return CQMFPtr<IObject>(QMF::String::Create("marker")); }
// The number of arguments goes into the text, so "marker/2" proves that both arguments travelled
// from the caller to the creation function.
CQMFPtr<IObject> CreateMarkerWithArgs(const Arguments& args) {
  return CQMFPtr<IObject>(QMF::String::Create("marker/" + std::to_string(args.size())));
}

/// A factory whose overrides of the callees answer with a substitute when switched on, and pass
/// on to ClassFactory otherwise. The substitute record creates boxed strings.
class SubstitutingFactory : public ClassFactory {
 public:
  using ClassFactory::CreateInstance;
  using ClassFactory::FindType;

  // The substitute has both creation functions, so it serves creation with and without arguments.
  // It is never registered and can be reached through the overrides alone.
  SubstitutingFactory()
      : substitute(QMF::Type::Create("Tavix.Testing.Substitute", "Tavix.Testing", "", kVersion,
                                     QMF_GUID(), &CreateMarker, &CreateMarkerWithArgs)) {}

  // An override hides the inherited overloads of the same name, which is why the using
  // declarations above bring them back for calls on this class.
  CQMFPtr<IObject> CreateInstance(const QMF_GUID& id) const override {
    if (Use("CreateInstance(id)")) return QMF::String::Create("substituted instance");
    return ClassFactory::CreateInstance(id);
  }
  CQMFPtr<IObject> CreateInstance(const QMF_GUID& id, const Arguments& args) const override {
    if (Use("CreateInstance(id, args)")) return QMF::String::Create("substituted instance/args");
    return ClassFactory::CreateInstance(id, args);
  }
  // Use runs on each call, so calls are counted whether or not this override substitutes.
  TypePtr FindType(const std::string& qualifiedTypeName) const override {
    return Use("FindType(name)") ? substitute : ClassFactory::FindType(qualifiedTypeName);
  }
  TypePtr FindType(const QMF_GUID& id) const override {
    return Use("FindType(id)") ? substitute : ClassFactory::FindType(id);
  }
  // Answers even for an absent key, where ClassFactory::GetItem would throw.
  TypePtr GetItem(const QMF_GUID& key) const override {
    return Use("GetItem") ? substitute : ClassFactory::GetItem(key);
  }
  // Reports success for any key and hands out the substitute, so a lookup of an absent identifier
  // succeeds when it is built on this method.
  _Bool TryGetValue(const QMF_GUID& key, TypePtr& value) const override {
    if (!Use("TryGetValue")) return ClassFactory::TryGetValue(key, value);
    value = substitute;
    return true;
  }

  // Must be spelled exactly like the name the override passes to Use. With another spelling
  // nothing is substituted, and the count the test reads under that name stays 0.
  std::string substituting;                  // the override that substitutes
  // Mutable because the overrides are const and still have to count.
  mutable std::map<std::string, int> calls;  // calls of each override
  TypePtr substitute;

 private:
  // Counts first and then decides, so an override that passes on to ClassFactory leaves a trace
  // too.
  bool Use(const std::string& name) const {
    ++calls[name];
    return name == substituting;
  }
};

// Shows which operation is built on which. One callee per row is replaced, a different operation
// is called through the interface, and the result must be what the substitute leads to. A factory
// that bypassed its own virtual method would give the ordinary answer instead.
TEST_F(ClassFactoryTest, DerivedFactoryOverridesChangeTheOperationsBuiltOnThem) {
  struct TestCase {
    const char* override;                                    // the callee that substitutes
    const char* what;                                        // the caller
    std::function<std::string(const IObjectFactory&)> call;  // calls it, describing the result
    const char* expected;                                    // that description
  };
  const QMF_GUID utilities = Guid(kUtilitiesId);
  const QMF_GUID absent = Guid(kAbsentId);
  // Two arguments, so that the expected "marker/2" cannot come from an empty or shortened list.
  const Arguments args{QMF::Int32::Create(1), QMF::Int32::Create(2)};
  // Several rows ask for the absent identifier or the unknown name "x", which a plain factory
  // cannot serve. For CreateInstance(absent, args), GetItem returns the substitute instead of
  // throwing, its creation function receives two arguments, and the description is
  // "string:marker/2".
  const TestCase kCases[] = {
      // Lookups built on FindType by identifier.
      {"FindType(id)", "FindType(id, version)",
       [&](const IObjectFactory& f) { return Describe(f.FindType(utilities, kVersion)); },
       "Tavix.Testing.Substitute"},
      {"FindType(id)", "FindTypeBySecondaryGuid",
       [&](const IObjectFactory& f) {
         // The secondary identifier has to be a real one: the factory must first translate it
         // before it gets to FindType by identifier, the overridden step.
         return Describe(f.FindTypeBySecondaryGuid(QMF::Type::MakeSecondaryGuid(kUtilitiesName)));
       },
       "Tavix.Testing.Substitute"},
      // FindType by identifier is built on the map's TryGetValue.
      {"TryGetValue", "FindType(id)",
       [&](const IObjectFactory& f) { return Describe(f.FindType(absent)); },
       "Tavix.Testing.Substitute"},
      // Creation by identifier is built on the map's GetItem, with the version on the overloads
      // without it.
      {"GetItem", "CreateInstance(id)",
       [&](const IObjectFactory& f) { return Describe(f.CreateInstance(absent)); },
       "string:marker"},
      {"GetItem", "CreateInstance(id, args)",
       [&](const IObjectFactory& f) { return Describe(f.CreateInstance(absent, args)); },
       "string:marker/2"},
      {"CreateInstance(id)", "CreateInstance(id, version)",
       [&](const IObjectFactory& f) { return Describe(f.CreateInstance(utilities, kVersion)); },
       "string:substituted instance"},
      {"CreateInstance(id, args)", "CreateInstance(id, version, args)",
       [&](const IObjectFactory& f) {
         return Describe(f.CreateInstance(utilities, kVersion, args));
       },
       "string:substituted instance/args"},
      // Creation by name is built on FindType by name.
      {"FindType(name)", "CreateInstance(name)",
       [&](const IObjectFactory& f) { return Describe(f.CreateInstance(std::string("x"))); },
       "string:marker"},
      {"FindType(name)", "CreateInstance(name, args)",
       [&](const IObjectFactory& f) { return Describe(f.CreateInstance(std::string("x"), args)); },
       "string:marker/2"},
  };
  for (const TestCase& testCase : kCases) {
    // A new factory for each row starts the call counts at zero.
    const CQMFPtr<SubstitutingFactory> derived(new SubstitutingFactory());
    derived->substituting = testCase.override;
    EXPECT_EQ(testCase.call(*derived), testCase.expected)
        << testCase.what << " with " << testCase.override << " overridden";
    // The result alone would not reveal a callee that is asked twice. Indexing a name that was
    // never counted yields 0, so a bypassed override fails here as well.
    EXPECT_EQ(derived->calls[testCase.override], 1)
        << testCase.what << " must call " << testCase.override << " once";
  }
}

// The function returns a raw pointer to a smart pointer on the heap. The caller owns both levels:
// unique_ptr deletes the holder, and the holder's destructor releases the factory.
TEST_F(ClassFactoryTest, GetClassFactoryHandsOutANewFactoryInANewHeapPointerEachCall) {
  std::unique_ptr<CQMFPtr<IObject>> first(GetClassFactory());
  std::unique_ptr<CQMFPtr<IObject>> second(GetClassFactory());
  // Checks the outer pointers; the assertion two lines below checks the objects inside them. Both
  // are fatal because the lines after them dereference.
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.get(), second.get());
  ASSERT_TRUE(*first && *second);
  EXPECT_FALSE(first->IsSameObject(*second));
  // Must come before `asFactory` is made, since that pointer adds a second reference to the same
  // object.
  EXPECT_EQ(RefCount(first->Get()), 1U) << "the heap pointer must hold the only reference";
  // The holder is typed as IObject, so the factory interface has to be asked for; the assertion
  // that follows covers an object that does not offer it.
  const CQMFPtr<IObjectFactory> asFactory(*first);
  ASSERT_TRUE(asFactory);
  EXPECT_EQ(Describe(asFactory->FindType(Guid(kUtilitiesId))), kUtilitiesName);
}

}  // namespace
}  // namespace Tavix::Testing
