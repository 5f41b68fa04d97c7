// Tests of the class factory through the built module, as a host meets it: loaded by the
// framework, or opened by hand and asked for GetClassFactory; and the module's export list.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Tavix/CCO/ICalibrationTOFUtilities.h"
#include "Tavix/CCO/ICalibrationUtilities.h"
#include "Tavix/QMF/QMF.h"
#include "factory/FactoryTestSupport.h"
#include "support/DynamicLibrary.h"
#include "support/ExportedSymbols.h"
#include "support/LiveObjectTest.h"
#include "support/ModulePaths.h"

namespace Tavix::Testing {
namespace {

using QMF::CQMFDynPtr;
using QMF::CQMFPtr;
using QMF::IObject;
using QMF::IObjectFactory;
using QMF::IType;
using QMF::Collections::IGuidToTypeMap;
using TypePtr = CQMFPtr<IType>;

/// The library the components' type records name.
constexpr char kComponentLibrary[] = "Tavix.CCO.Utilities";

/// The module's two component types and a check that an object is of the type.
struct Component {
  const char* name;                             // full type name
  const char* id;                               // class identifier
  bool (*implements)(const CQMFPtr<IObject>&);  // whether an object has its interface
};
const Component kComponents[] = {
    {kTOFUtilitiesName, kTOFUtilitiesId,
     [](const CQMFPtr<IObject>& o) {
       return static_cast<bool>(CQMFDynPtr<CCO::ICalibrationTOFUtilities>(o));
     }},
    {kUtilitiesName, kUtilitiesId,
     [](const CQMFPtr<IObject>& o) {
       return static_cast<bool>(CQMFDynPtr<CCO::ICalibrationUtilities>(o));
     }},
};

/// The factory the framework registered for the module. It lives, in the framework's registry,
/// until the process ends, so it is loaded before the first test counts live objects.
class LoadedModuleTest : public LiveObjectTest {
 protected:
  static void SetUpTestSuite() {
    s_factory = new CQMFPtr<IObjectFactory>(QMF::LoadModule(kUtilitiesModulePath));
  }
  static void TearDownTestSuite() {
    delete s_factory;
    s_factory = nullptr;
  }

  static const IObjectFactory& Factory() { return **s_factory; }
  static CQMFPtr<IObject> FactoryObject() { return CQMFPtr<IObject>(*s_factory); }

 private:
  static CQMFPtr<IObjectFactory>* s_factory;
};

CQMFPtr<IObjectFactory>* LoadedModuleTest::s_factory = nullptr;

TEST_F(LoadedModuleTest, FactoryFindsBothTypesEveryWay) {
  for (const Component& component : kComponents) {
    const QMF_GUID id = Guid(component.id);
    const std::string qualified =
        std::string(component.name) + ", Tavix.CCO.Transformation, Version=" + kVersion;
    const TypePtr found[] = {
        Factory().FindType(id),
        Factory().FindType(id, kVersion),
        Factory().FindType(std::string(component.name)),
        Factory().FindType(qualified),
        Factory().FindTypeBySecondaryGuid(QMF::Type::MakeSecondaryGuid(component.name)),
    };
    for (const TypePtr& type : found) {
      ASSERT_TRUE(type) << component.name;
      EXPECT_EQ(type->GetFullName(), component.name);
      EXPECT_EQ(QMF::GuidToString(type->GetGuid()), component.id) << component.name;
      EXPECT_EQ(type->GetLibraryName(), kComponentLibrary) << component.name;
    }
  }
}

TEST_F(LoadedModuleTest, FactoryCreatesBothComponents) {
  for (const Component& component : kComponents) {
    const CQMFPtr<IObject> created[] = {
        Factory().CreateInstance(Guid(component.id)),
        Factory().CreateInstance(Guid(component.id), kVersion),
        Factory().CreateInstance(std::string(component.name)),
    };
    for (const CQMFPtr<IObject>& object : created) {
      ASSERT_TRUE(object) << component.name;
      EXPECT_TRUE(component.implements(object)) << component.name;
      EXPECT_EQ(RefCount(object.Get()), 1U) << component.name;
    }
    EXPECT_FALSE(created[0].IsSameObject(created[1])) << component.name;
  }
}

/// Walks a factory's map through its IGuidToTypeMap: pairs, keys and values, each by its
/// enumerator, and the views' counts and copies, expecting the two components in key order.
void ExpectMapShowsTheComponents(const CQMFPtr<IObject>& factory) {
  const CQMFDynPtr<IGuidToTypeMap> map(factory);
  ASSERT_TRUE(map);
  ASSERT_EQ(map->GetCount(), 2U);
  std::vector<std::string> pairs;
  const auto pairWalk = map->GetEnumerator();
  while (pairWalk->MoveNext()) {
    const auto pair = pairWalk->GetCurrent();
    pairs.push_back(QMF::GuidToString(pair.first) + " " + Describe(pair.second));
  }
  EXPECT_EQ(pairs, (std::vector<std::string>{std::string(kTOFUtilitiesId) + " " + kTOFUtilitiesName,
                                             std::string(kUtilitiesId) + " " + kUtilitiesName}));

  const auto keys = map->GetKeys();
  const auto values = map->GetValues();
  EXPECT_EQ(keys->GetCount(), 2U);
  std::vector<std::string> keyTexts;
  const auto keyWalk = keys->GetEnumerator();
  while (keyWalk->MoveNext()) keyTexts.push_back(QMF::GuidToString(keyWalk->GetCurrent()));
  EXPECT_EQ(keyTexts, (std::vector<std::string>{kTOFUtilitiesId, kUtilitiesId}));
  std::vector<std::string> names;
  const auto valueWalk = values->GetEnumerator();
  while (valueWalk->MoveNext()) {
    const TypePtr type = valueWalk->GetCurrent();
    names.push_back(Describe(type));
    EXPECT_TRUE(values->Contains(type));
  }
  EXPECT_EQ(names, (std::vector<std::string>{kTOFUtilitiesName, kUtilitiesName}));

  std::vector<QMF_GUID> copiedKeys(2);
  keys->CopyTo(copiedKeys, 0);
  EXPECT_EQ(QMF::GuidToString(copiedKeys[1]), kUtilitiesId);
  EXPECT_TRUE(keys->Contains(Guid(kTOFUtilitiesId)));
}

TEST_F(LoadedModuleTest, FactoryMapIsWalkedThroughItsInterface) {
  ExpectMapShowsTheComponents(FactoryObject());
}

/// The module's entry, opened as a host opens it, without the framework. The handle is never
/// closed: the module stays loaded for the rest of the process, as the framework keeps modules.
using GetClassFactoryFunction = CQMFPtr<IObject>* (*)();
GetClassFactoryFunction OpenGetClassFactory() {
  std::string error;
  void* handle = OpenLibrary(kUtilitiesModulePath, &error);
  if (handle == nullptr) {
    ADD_FAILURE() << "cannot open the module: " << error;
    return nullptr;
  }
  void* symbol = FindLibrarySymbol(handle, "GetClassFactory");
  if (symbol == nullptr) ADD_FAILURE() << "no GetClassFactory";
  return reinterpret_cast<GetClassFactoryFunction>(symbol);
}

class OpenedModuleTest : public LiveObjectTest {};

TEST_F(OpenedModuleTest, DeletingTheHeapPointerOfGetClassFactoryReleasesItsFactory) {
  const GetClassFactoryFunction getClassFactory = OpenGetClassFactory();
  ASSERT_TRUE(getClassFactory != nullptr);
  const std::size_t liveBefore = QMF::GetLiveObjectCount();
  CQMFPtr<IObject>* first = getClassFactory();
  CQMFPtr<IObject>* second = getClassFactory();
  ASSERT_TRUE(first != nullptr && second != nullptr);
  EXPECT_NE(first, second);
  ASSERT_TRUE(*first && *second);
  EXPECT_FALSE(first->IsSameObject(*second));
  EXPECT_EQ(RefCount(first->Get()), 1U);
  {
    const CQMFPtr<IObjectFactory> factory(*first);
    ASSERT_TRUE(factory);
    for (const Component& component : kComponents) {
      EXPECT_TRUE(component.implements(factory->CreateInstance(Guid(component.id))))
          << component.name;
    }
    ExpectMapShowsTheComponents(*first);
  }
  delete first;
  delete second;
  EXPECT_EQ(QMF::GetLiveObjectCount(), liveBefore) << "deleting the heap pointers left objects";
}

TEST(ModuleExportTest, ModuleExportsOnlyItsEntryAndTheValueTypeMembers) {
  // GetClassFactory, then QMF_GUID::operator=, _Bool::operator=, _Bool::operator bool() and
  // _Bool::operator bool() const, mangled.
  const std::set<std::string> kExports{"GetClassFactory", "_ZN5Tavix8QMF_GUIDaSERKS0_",
                                       "_ZN5Tavix5_BoolaSERKS0_", "_ZN5Tavix5_BoolcvbEv",
                                       "_ZNK5Tavix5_BoolcvbEv"};
  EXPECT_EQ(ExportedSymbols(kUtilitiesModulePath), kExports);
}

}  // namespace
}  // namespace Tavix::Testing
