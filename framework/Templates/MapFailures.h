// How the map and its companions report failures: framework exceptions of component "QMF",
// thrown as CQMFPtr<IException> by value, and the range check every CopyTo makes first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Tavix/QMF/IException.h"

namespace Tavix::QMF::Collections::detail {

/// The component every failure of the map names.
inline constexpr const char* kMapComponent = "QMF";
/// Ids of the failures that the map and its companions add to the framework's own.
inline constexpr const char* kIndexOutOfRangeId = "Tavix.QMF.Exception.IndexOutOfRange";
inline constexpr const char* kInvalidOperationId = "Tavix.QMF.Exception.InvalidOperation";

[[noreturn]] inline void ThrowMapFailure(const char* sourceFile, std::int32_t line,
                                         const std::string& function, const char* id) {
  throw Exception::Create(kMapComponent, sourceFile, line, function, id);
}

[[noreturn]] inline void ThrowMapFailure(const char* sourceFile, std::int32_t line,
                                         const std::string& function, const char* id,
                                         const std::string& argument) {
  throw Exception::Create(kMapComponent, sourceFile, line, function, id, argument);
}

/// Whether elements index .. index + count - 1 all exist in a destination of `destinationSize`
/// elements. CopyTo asks before it writes anything, so that a failed copy changes nothing.
inline bool CopyRangeFits(std::int32_t index, std::size_t count, std::size_t destinationSize) {
  return index >= 0 && static_cast<std::size_t>(index) <= destinationSize &&
         count <= destinationSize - static_cast<std::size_t>(index);
}

/// Throws "Tavix.QMF.Exception.IndexOutOfRange" for a CopyTo range that does not fit.
[[noreturn]] inline void ThrowCopyRangeFailure(const char* sourceFile, std::int32_t line,
                                               const std::string& function, std::int32_t index,
                                               std::size_t count, std::size_t destinationSize) {
  ThrowMapFailure(sourceFile, line, function, kIndexOutOfRangeId,
                  "index " + std::to_string(index) + " and " + std::to_string(count) +
                      " elements in a destination of " + std::to_string(destinationSize));
}

}  // namespace Tavix::QMF::Collections::detail
