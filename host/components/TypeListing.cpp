// The `types` command: every component type of the loaded modules' factories.
#include "host/components/TypeListing.h"

#include <algorithm>
#include <array>

#include "Tavix/QMF/Collections.h"
#include "Tavix/QMF/IType.h"
#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

constexpr std::size_t kColumns = 4;
constexpr std::size_t kColumnGap = 2;

std::string PadRight(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

}  // namespace

std::vector<TypeEntry> ListTypes(const std::vector<QMF::CQMFPtr<QMF::IObjectFactory>>& factories) {
  std::vector<TypeEntry> entries;
  for (const QMF::CQMFPtr<QMF::IObjectFactory>& factory : factories) {
    const QMF::CQMFDynPtr<QMF::Collections::IGuidToTypeMap> map(factory);
    if (!map) throw DataError("a loaded module's factory is no identifier-to-type map");
    const auto enumerator = map->GetEnumerator();
    if (!enumerator) throw DataError("a loaded module's type map gave no enumerator");
    while (enumerator->MoveNext()) {
      const QMF::Collections::GuidTypePair item = enumerator->GetCurrent();
      TypeEntry entry;
      entry.identifier = QMF::GuidToString(item.first);
      if (item.second) {
        entry.fullName = item.second->GetFullName();
        entry.version = item.second->GetVersion();
        entry.library = item.second->GetLibraryName();
      }
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

std::string FormatTypeTable(const std::vector<TypeEntry>& entries) {
  using Row = std::array<std::string, kColumns>;
  std::vector<Row> rows{{"full name", "identifier", "version", "library"}};
  for (const TypeEntry& entry : entries) {
    rows.push_back({entry.fullName, entry.identifier, entry.version.empty() ? "-" : entry.version,
                    entry.library});
  }
  std::array<std::size_t, kColumns> widths{};
  for (const Row& row : rows) {
    for (std::size_t c = 0; c < kColumns; ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  std::string text;
  for (const Row& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < kColumns; ++c) {
      line += c + 1 < kColumns ? PadRight(row[c], widths[c] + kColumnGap) : row[c];
    }
    text += line + '\n';
  }
  return text;
}

}  // namespace Tavix::Host
