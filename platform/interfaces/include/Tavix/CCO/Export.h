// Export macro of the Tavix.CCO.Interfaces library.
//
//   class TAVIX_CCO_API ICalibrationTransformator : public virtual QMF::IObject { ... };
//
// TAVIX_CCO_BUILDING is defined while the interfaces library itself is compiled: what carries the
// mark is exported there and imported everywhere else (default visibility on ELF platforms).
#pragma once

#include "Tavix/QMF/Export.h"

#if defined(TAVIX_CCO_BUILDING)
#define TAVIX_CCO_API TAVIX_QMF_DLL_EXPORT
#else
#define TAVIX_CCO_API TAVIX_QMF_DLL_IMPORT
#endif
