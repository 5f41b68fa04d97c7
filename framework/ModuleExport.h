// Export macro of the Tavix.CCO.Utilities module: the module is built with hidden visibility and
// exports only what carries this mark.
#pragma once

#define TAVIX_MODULE_EXPORT __attribute__((visibility("default")))
