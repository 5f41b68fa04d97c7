// Where the hardening tests take their component objects from.
#include "hardening/ComponentSource.h"

#include <gtest/gtest.h>

#include "calibration/CalibrationTOFUtilities.h"
#include "calibration/CalibrationUtilities.h"
#include "support/ModulePaths.h"

namespace Tavix::Testing {

namespace {

// The components' class identifiers, as their type records give them.
QMF_GUID UtilitiesClassId() {
  return CCO::Utilities::CalibrationUtilities::GetStaticType()->GetGuid();
}
QMF_GUID TOFUtilitiesClassId() {
  return CCO::Utilities::CalibrationTOFUtilities::GetStaticType()->GetGuid();
}

// Loading the module again returns the factory registered the first time, so repeated calls add no
// second registration.
QMF::CQMFPtr<QMF::IObjectFactory> ModuleFactory() { return QMF::LoadModule(kUtilitiesModulePath); }

}  // namespace

const char* ComponentSourceName(ComponentSource source) {
  return source == ComponentSource::kInProcess ? "InProcess" : "LoadedModule";
}

void PrepareComponentSource(ComponentSource source) {
  // The returned pointer is dropped at once; the call is made for its side effect of registering
  // the factory.
  if (source == ComponentSource::kLoadedModule) ModuleFactory();
}

Components MakeComponents(ComponentSource source) {
  Components components;
  if (source == ComponentSource::kInProcess) {
    components.utilities = QMF::CQMFPtr<CCO::ICalibrationUtilities>(
        CCO::Utilities::CalibrationUtilities::CreateObject());
    components.tof = QMF::CQMFPtr<CCO::ICalibrationTOFUtilities>(
        CCO::Utilities::CalibrationTOFUtilities::CreateObject());
  } else {
    // The identifiers passed below come from the classes linked into this executable, so creation
    // works only while the module registers its types under the same ones.
    const QMF::CQMFPtr<QMF::IObjectFactory> factory = ModuleFactory();
    components.utilities =
        QMF::CQMFPtr<CCO::ICalibrationUtilities>(factory->CreateInstance(UtilitiesClassId()));
    components.tof =
        QMF::CQMFPtr<CCO::ICalibrationTOFUtilities>(factory->CreateInstance(TOFUtilitiesClassId()));
  }
  // EXPECT rather than ASSERT, which needs a void function: the test goes on after a failure, so
  // callers must check both pointers before using them.
  EXPECT_TRUE(components.utilities) << ComponentSourceName(source);
  EXPECT_TRUE(components.tof) << ComponentSourceName(source);
  return components;
}

}  // namespace Tavix::Testing
