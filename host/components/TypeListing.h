// The `types` command: every component type of the loaded modules' factories.
#pragma once

#include <string>
#include <vector>

#include "Tavix/QMF/CQMFPtr.h"
#include "Tavix/QMF/IObjectFactory.h"

namespace Tavix::Host {

/// One type record as listed.
struct TypeEntry {
  std::string fullName;
  std::string identifier;  // registry form with braces
  std::string version;     // empty for records without one
  std::string library;
};

/// The types of every factory, in factory order and, within a factory, in the order of its
/// identifier-to-type map: enumerated through the map's IGuidToTypeMap and its enumerator.
/// A factory that is no IGuidToTypeMap throws DataError.
std::vector<TypeEntry> ListTypes(const std::vector<QMF::CQMFPtr<QMF::IObjectFactory>>& factories);

/// The entries as an aligned table with a header line, lines ending in '\n'.
std::string FormatTypeTable(const std::vector<TypeEntry>& entries);

}  // namespace Tavix::Host
