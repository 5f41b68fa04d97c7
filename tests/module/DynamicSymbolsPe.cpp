// ReadDefinedDynamicSymbols on Windows: the names of the DLL's PE export table.
#include "DynamicSymbols.h"
#include "support/ExportedSymbols.h"

namespace Tavix::Testing {

std::vector<std::string> ReadDefinedDynamicSymbols(const std::string& path) {
  const std::set<std::string> names = ExportedSymbols(path);
  return std::vector<std::string>(names.begin(), names.end());
}

}  // namespace Tavix::Testing
