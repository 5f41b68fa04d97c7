// _Bool: the framework's one-byte boolean of interface results.
//
//   Tavix::_Bool found = utilities->HasRawBoundsChecker(chain);
//   if (found) { ... }
#pragma once

#include <cstdint>

#include "Tavix/QMF/Export.h"

// GCC's <stdbool.h> (and clang's in its GNU modes) defines _Bool as a macro for bool in C++; the
// framework's _Bool is a class of its own, so the macro must not be in force where the framework
// is used. The header is included here first so that its include guard is set and a host that
// includes it after the framework's headers gets no macro, then a macro already defined (by a
// host that included it before) is undone.
#include <stdbool.h>  // NOLINT(modernize-deprecated-headers): included for its guard
#ifdef _Bool
#undef _Bool
#endif

namespace Tavix {

/// One byte holding 0 or 1. Converts from and to bool; the conversions and the assignment are out
/// of line because component modules export their own copies of them.
struct TAVIX_QMF_VALUE_API _Bool {
  _Bool() noexcept : m_value(0) {}
  _Bool(bool value) noexcept : m_value(value ? 1 : 0) {}  // NOLINT: implicit by design
  _Bool(const _Bool& other) noexcept = default;

  _Bool& operator=(const _Bool& other);
  operator bool();        // NOLINT: implicit by design
  operator bool() const;  // NOLINT: implicit by design

  std::uint8_t m_value;
};

static_assert(sizeof(_Bool) == 1, "_Bool must stay one byte");

}  // namespace Tavix
