// The `types` command: every component type of the loaded modules' factories.
#include "host/components/TypeListing.h"

#include "Tavix/QMF/Collections.h"
#include "Tavix/QMF/IType.h"
#include "host/support/Failures.h"
#include "host/text/TextTable.h"

namespace Tavix::Host {
namespace {

/// Spaces between the columns; the table stands at the left margin.
constexpr std::size_t kColumnGap = 2;
constexpr std::size_t kNoIndent = 0;

}  // namespace

// The first factory without a map or an enumerator ends the whole listing with an exception, so no
// partial list is returned. Entries are not merged: a type offered by two factories appears twice.
std::vector<TypeEntry> ListTypes(const std::vector<QMF::CQMFPtr<QMF::IObjectFactory>>& factories) {
  std::vector<TypeEntry> entries;
  for (const QMF::CQMFPtr<QMF::IObjectFactory>& factory : factories) {
    const QMF::CQMFDynPtr<QMF::Collections::IGuidToTypeMap> map(factory);
    if (!map) throw DataError("a loaded module's factory is no identifier-to-type map");
    const auto enumerator = map->GetEnumerator();
    if (!enumerator) throw DataError("a loaded module's type map gave no enumerator");
    // The enumerator starts before the first item, so MoveNext has to succeed before each
    // GetCurrent; an empty map adds nothing.
    while (enumerator->MoveNext()) {
      const QMF::Collections::GuidTypePair item = enumerator->GetCurrent();
      TypeEntry entry;
      entry.identifier = QMF::GuidToString(item.first);
      // An identifier without a type record is still listed, with its other fields left empty.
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
  // The cells of each row below follow this column order, so a new or moved column has to change
  // in both places.
  TextTable table({{"full name", Alignment::kLeft},
                   {"identifier", Alignment::kLeft},
                   {"version", Alignment::kLeft},
                   {"library", Alignment::kLeft}});
  for (const TypeEntry& entry : entries) {
    // Only an empty version is shown as "-"; an empty name or library stays blank.
    table.AddRow({entry.fullName, entry.identifier, entry.version.empty() ? "-" : entry.version,
                  entry.library});
  }
  return table.Format(kNoIndent, kColumnGap);
}

}  // namespace Tavix::Host
