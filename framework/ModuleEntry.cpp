// The module's exported members of the framework value types. The module carries its own copies
// of them, so that hosts bound to these names find them in the module itself.
//
// Nothing runs when the module is loaded: there are no global objects with constructors. Where
// the loader notifies a library of every thread's start and end, DllMain.cpp turns that off.
#include <cstring>

// This file defines the value types' members, so the module exports them rather than importing
// the framework's.
#define TAVIX_MODULE_DEFINES_VALUE_TYPES

#include "Tavix/QMF/Bool.h"
#include "Tavix/QMF/QMF_GUID.h"

namespace Tavix {

QMF_GUID& QMF_GUID::operator=(const QMF_GUID& other) {
  std::uint32_t words[4];
  std::memcpy(words, &other, sizeof words);
  std::memcpy(this, words, sizeof words);
  return *this;
}

_Bool& _Bool::operator=(const _Bool& other) {
  m_value = other.m_value;
  return *this;
}

_Bool::operator bool() const { return m_value != 0; }

// Both forms read the stored byte; the non-const one shares the const one's body.
_Bool::operator bool() { return static_cast<const _Bool&>(*this).operator bool(); }

}  // namespace Tavix
