// Turns running out of memory during one step of the host into its one-line error.
//
//   const ComponentModules modules = WhileDoing("loading the modules", [&] { return Load(...); });
#pragma once

#include <new>
#include <string>
#include <utility>

#include "host/support/Failures.h"

namespace Tavix::Host {

/// The error for running out of memory while doing `activity` ("loading the modules").
inline DataError OutOfMemoryWhile(const char* activity) {
  return DataError(std::string("out of memory while ") + activity);
}

/// Runs `work` and returns what it returns; a std::bad_alloc out of it becomes the DataError
/// "out of memory while <activity>". The memory `work` held is given back by the time the
/// message is made.
template <class Work>
decltype(auto) WhileDoing(const char* activity, Work&& work) {
  try {
    return std::forward<Work>(work)();
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryWhile(activity);
  }
}

}  // namespace Tavix::Host
