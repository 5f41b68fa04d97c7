// Where the hardening tests take their component objects from: built in-process from the
// module's sources (TavixUtilitiesCore), or created by the factory of the loaded module file.
#pragma once

#include "Tavix/CCO/CCO.h"
#include "Tavix/QMF/QMF.h"

namespace Tavix::Testing {

enum class ComponentSource { kInProcess, kLoadedModule };

/// A CalibrationUtilities and a CalibrationTOFUtilities object.
struct Components {
  QMF::CQMFPtr<CCO::ICalibrationUtilities> utilities;
  QMF::CQMFPtr<CCO::ICalibrationTOFUtilities> tof;
};

/// "InProcess" or "LoadedModule", for test names.
const char* ComponentSourceName(ComponentSource source);

/// Loads the module for kLoadedModule (its factory stays registered until the process ends, so
/// call this from SetUpTestSuite, before objects are counted); nothing for kInProcess.
void PrepareComponentSource(ComponentSource source);

/// New component objects from `source`; a failure to create one fails the test and leaves the
/// pointer null.
Components MakeComponents(ComponentSource source);

}  // namespace Tavix::Testing
