// ExportedSymbols on ELF platforms: the defined dynamic symbols as nm lists them.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>

#include "support/ExportedSymbols.h"

namespace Tavix::Testing {
namespace {

/// What the static linker may define in any shared object on its own (start and end of sections,
/// the old-style initialisers); none of them is code of the module.
const std::set<std::string> kToolchainSymbols{"_init", "_fini", "_edata", "_end", "__bss_start"};

/// Room for one line of nm's output: an address, a kind letter and a mangled name, far below
/// this for every symbol of the modules.
constexpr int kNmLineLength = 4096;

}  // namespace

std::set<std::string> ExportedSymbols(const std::string& path) {
  const std::string command = std::string(TAVIX_NM) + " -D --defined-only '" + path + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  std::set<std::string> symbols;
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return symbols;
  }
  char line[kNmLineLength];
  while (std::fgets(line, kNmLineLength, pipe.get()) != nullptr) {
    std::istringstream fields(line);  // "<address> <kind> <name>"
    std::string address;
    std::string kind;
    std::string name;
    if (fields >> address >> kind >> name && kToolchainSymbols.count(name) == 0) {
      symbols.insert(name);
    }
  }
  EXPECT_EQ(pclose(pipe.release()), 0) << command << " failed";
  return symbols;
}

}  // namespace Tavix::Testing
