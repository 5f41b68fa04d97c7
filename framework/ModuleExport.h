// Export macro of the Tavix.CCO.Utilities module: the module is built with hidden visibility and
// exports only what carries this mark (and, on ELF platforms, what framework/Exports.map lists).
#pragma once

#include "Tavix/QMF/Export.h"

#define TAVIX_MODULE_EXPORT TAVIX_QMF_DLL_EXPORT
