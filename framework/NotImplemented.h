// A framework exception for operations that are not built yet.
#pragma once

#include "Tavix/QMF/IException.h"

namespace Tavix::CCO::Utilities::detail {

[[noreturn]] inline void ThrowNotImplemented(const char* function) {
  throw QMF::Exception::Create("QMF", __FILE__, __LINE__, function,
                               "Tavix.QMF.Exception.NotImplemented", function);
}

}  // namespace Tavix::CCO::Utilities::detail
