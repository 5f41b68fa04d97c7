// GetQMFConstant: the framework's message texts.
//
//   std::string text = GetQMFConstant("Tavix.QMF.Exception.ObjectInvalid1");
//   // "The object '{0}' is invalid."
#pragma once

#include <string>

#include "Tavix/QMF/Export.h"

namespace Tavix::QMF {

/// The text of `key`; a key that has no text is returned as it stands. "{0}" marks where an
/// exception's argument goes.
TAVIX_QMF_API std::string GetQMFConstant(const std::string& key);

/// Whether `key` has a text of its own.
TAVIX_QMF_API bool HasQMFConstant(const std::string& key);

}  // namespace Tavix::QMF
