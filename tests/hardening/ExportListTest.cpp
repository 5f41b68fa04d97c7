// The export lists of both modules (dynamic symbol tables, PE export tables): each defines exactly
// what a host binds to and nothing else, so that no implementation detail of one module can
// interpose on another's.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/ExportedSymbols.h"
#include "support/ModulePaths.h"

namespace Tavix::Testing {
namespace {

struct TestCase {
  const char* path;               // the module file
  std::set<std::string> exports;  // every symbol it must define, mangled
};

TEST(ExportListTest, EachModuleDefinesExactlyItsExports) {
  const TestCase kCases[] = {
      // The utilities module: its entry and its own copies of the framework value types'
      // members (QMF_GUID::operator=, _Bool::operator=, _Bool::operator bool() and its const
      // form).
      {kUtilitiesModulePath,
       {"GetClassFactory", "_ZN5Tavix8QMF_GUIDaSERKS0_", "_ZN5Tavix5_BoolaSERKS0_",
        "_ZN5Tavix5_BoolcvbEv", "_ZNK5Tavix5_BoolcvbEv"}},
      // The reference module: its entry only.
      {kTransformationModulePath, {"GetClassFactory"}},
  };
  for (const TestCase& c : kCases) {
    const std::set<std::string> symbols = ExportedSymbols(c.path);
    for (const std::string& name : c.exports) {
      EXPECT_EQ(symbols.count(name), 1U) << c.path << " does not export " << name;
    }
    for (const std::string& name : symbols) {
      EXPECT_EQ(c.exports.count(name), 1U) << c.path << " also exports " << name;
    }
  }
}

}  // namespace
}  // namespace Tavix::Testing
