// Tests of the module file as a host sees it: opened with the platform's loader, it exports its
// own copies of the four value-type members, which behave when called through their addresses,
// and no class of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "DynamicSymbols.h"
#include "Tavix/QMF/QMF.h"
#include "support/DynamicLibrary.h"
#include "support/ModulePaths.h"

namespace Tavix::Testing {
namespace {

// The decorated names of the exported members, as the Itanium C++ ABI mangles them.
constexpr const char* kGuidAssign = "_ZN5Tavix8QMF_GUIDaSERKS0_";  // QMF_GUID::operator=
constexpr const char* kBoolAssign = "_ZN5Tavix5_BoolaSERKS0_";     // _Bool::operator=
constexpr const char* kBoolToBool = "_ZN5Tavix5_BoolcvbEv";        // _Bool::operator bool()
constexpr const char* kConstBoolToBool = "_ZNK5Tavix5_BoolcvbEv";  // ... operator bool() const
// The module's entry, exported by plain name.
constexpr const char* kEntry = "GetClassFactory";

// Under the Itanium C++ ABI a member function is called as a function whose first parameter is
// the object: the form in which a host reaches a member by its decorated name.
using GuidAssign = QMF_GUID& (*)(QMF_GUID* self, const QMF_GUID& other);
using BoolAssign = _Bool& (*)(_Bool* self, const _Bool& other);
using BoolToBool = bool (*)(_Bool* self);
using ConstBoolToBool = bool (*)(const _Bool* self);

class ModuleExportsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_handle = OpenLibrary(kUtilitiesModulePath, &s_loadError); }
  // The module stays loaded, as the framework keeps every module it loads.

  void SetUp() override { ASSERT_NE(s_handle, nullptr) << s_loadError; }

  template <class Function>
  static Function Member(const char* mangled) {
    void* symbol = FindLibrarySymbol(s_handle, mangled);
    return reinterpret_cast<Function>(symbol);
  }

  static void* s_handle;
  static std::string s_loadError;
};

void* ModuleExportsTest::s_handle = nullptr;
std::string ModuleExportsTest::s_loadError;

TEST_F(ModuleExportsTest, ModuleExportsItsOwnCopiesOfTheValueTypeMembers) {
  const std::filesystem::path modulePath = std::filesystem::canonical(kUtilitiesModulePath);
  for (const char* name : {kGuidAssign, kBoolAssign, kBoolToBool, kConstBoolToBool}) {
    void* symbol = FindLibrarySymbol(s_handle, name);
    ASSERT_NE(symbol, nullptr) << Demangle(name) << " is not exported";
    // The framework library defines the same members; the module's must be its own.
    const std::string file = LibraryFileOf(symbol);
    ASSERT_FALSE(file.empty()) << Demangle(name);
    EXPECT_EQ(std::filesystem::canonical(file), modulePath)
        << Demangle(name) << " resolves to " << file;
  }
}

TEST_F(ModuleExportsTest, ExportedGuidAssignmentCopiesAllSixteenBytes) {
  const auto assign = Member<GuidAssign>(kGuidAssign);
  ASSERT_NE(assign, nullptr);
  const QMF_GUID kSources[] = {
      // A component identifier, and the two extremes of every byte.
      QMF_GUID(0xF8685400, 0x4C27, 0x424A, 0x9D, 0x4E, 0x9F, 0x02, 0xD2, 0xEE, 0x53, 0xCA),
      QMF_GUID(),
      QMF_GUID(0xFFFFFFFF, 0xFFFF, 0xFFFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF),
  };
  for (const QMF_GUID& source : kSources) {
    QMF_GUID target(0x01020304, 0x0506, 0x0708, 9, 10, 11, 12, 13, 14, 15, 16);
    QMF_GUID& result = assign(&target, source);
    EXPECT_EQ(&result, &target) << QMF::GuidToString(source) << ": returns the left operand";
    EXPECT_TRUE(target == source) << QMF::GuidToString(source);
  }
}

TEST_F(ModuleExportsTest, ExportedBoolMembersCopyAndReadTheStoredValue) {
  const auto assign = Member<BoolAssign>(kBoolAssign);
  const auto toBool = Member<BoolToBool>(kBoolToBool);
  const auto constToBool = Member<ConstBoolToBool>(kConstBoolToBool);
  ASSERT_TRUE(assign != nullptr && toBool != nullptr && constToBool != nullptr);
  for (const bool value : {true, false}) {
    _Bool target(!value);
    const _Bool source(value);
    _Bool& result = assign(&target, source);
    EXPECT_EQ(&result, &target) << value << ": returns the left operand";
    EXPECT_EQ(target.m_value, source.m_value) << value;
    EXPECT_EQ(toBool(&target), value) << "operator bool()";
    EXPECT_EQ(constToBool(&source), value) << "operator bool() const";
  }
}

TEST_F(ModuleExportsTest, ModuleExportsNoClassOfItsOwn) {
  const std::vector<std::string> symbols = ReadDefinedDynamicSymbols(kUtilitiesModulePath);
  // The symbol reader must see the members the module is known to export.
  for (const char* member : {kGuidAssign, kBoolAssign, kBoolToBool, kConstBoolToBool}) {
    EXPECT_NE(std::find(symbols.begin(), symbols.end(), member), symbols.end())
        << Demangle(member) << " missing from the dynamic symbol table";
  }
  const std::vector<std::string> allowed{kGuidAssign, kBoolAssign, kBoolToBool, kConstBoolToBool,
                                         kEntry};
  for (const std::string& symbol : symbols) {
    // Standard-library templates instantiated in the module keep the default visibility that
    // the standard library gives them; they name no class of the module.
    const bool isAllowed = std::find(allowed.begin(), allowed.end(), symbol) != allowed.end() ||
                           IsStandardLibrarySymbol(symbol);
    EXPECT_TRUE(isAllowed) << "the module exports " << Demangle(symbol) << " (" << symbol << ")";
  }
}

TEST(DynamicSymbolsTest, StandardLibraryNamesAreToldFromTheModulesOwn) {
  struct TestCase {
    const char* mangled;
    bool isStandard;
  };
  const TestCase kCases[] = {
      // Members, virtual tables and type information of the module's classes are not.
      {"_ZTVN5Tavix3CCO9Utilities20CalibrationUtilitiesE", false},
      {"_ZTIN5Tavix3CCO9Utilities20CalibrationUtilitiesE", false},
      {"_ZN5Tavix3CCO9Utilities20CalibrationUtilities12CreateObjectEv", false},
      {"_ZNK5Tavix3CCO9Utilities20CalibrationUtilities5CloneEv", false},
      {"_ZZN5Tavix3CCO9Utilities20CalibrationUtilities13GetStaticTypeEvE6values", false},
      {kGuidAssign, false},
      {kEntry, false},
      // Standard-library instantiations the module was seen to export, and other std forms.
      {"_ZNSt6vectorIdSaIdEE7reserveEm", true},
      {"_ZNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEE12_M_constructIPKcEEvT_S8_St20forward_"
       "iterator_tag",
       true},
      {"_ZNKSt6vectorIdSaIdEE4sizeEv", true},
      {"_ZTVSt9exception", true},
      {"_ZSt4swapIiEvRT_S1_", true},
  };
  for (const TestCase& c : kCases) {
    EXPECT_EQ(IsStandardLibrarySymbol(c.mangled), c.isStandard) << Demangle(c.mangled);
  }
}

}  // namespace
}  // namespace Tavix::Testing
