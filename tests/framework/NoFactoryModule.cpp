// A loadable shared library that is no component module: it exports a function, but no
// GetClassFactory.
#include "Tavix/QMF/Export.h"

#define TAVIX_NO_FACTORY_EXPORT TAVIX_QMF_DLL_EXPORT

extern "C" TAVIX_NO_FACTORY_EXPORT int TavixTestingNotAClassFactory() { return 0; }
