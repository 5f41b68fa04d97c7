// Members of the _Bool value type.
#include "Tavix/QMF/Bool.h"

namespace Tavix {

_Bool& _Bool::operator=(const _Bool& other) {
  m_value = other.m_value;
  return *this;
}

_Bool::operator bool() { return m_value != 0; }

_Bool::operator bool() const { return m_value != 0; }

}  // namespace Tavix
