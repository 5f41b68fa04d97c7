// Loads the installed utilities module, creates its CalibrationUtilities component through the
// factory and uses it once: proof that the installed headers, libraries and modules fit.
#include <Tavix/CCO/CCO.h>
#include <Tavix/QMF/QMF.h>

#include <iostream>
#include <string>

int main() {
  using namespace Tavix;
  try {
    const QMF::CQMFPtr<QMF::IObjectFactory> factory =
        QMF::LoadModule(std::string(TAVIX_MODULE_DIR) + "/Tavix.CCO.Utilities" TAVIX_MODULE_SUFFIX);
    const QMF::CQMFPtr<QMF::IType> type =
        factory->FindType("Tavix.CCO.Utilities.CalibrationUtilities");
    if (!type) {
      std::cerr << "the module has no CalibrationUtilities type\n";
      return 1;
    }
    const QMF::CQMFPtr<CCO::ICalibrationUtilities> utilities(
        factory->CreateInstance(type->GetGuid()));
    if (!utilities) {
      std::cerr << "the component is no ICalibrationUtilities\n";
      return 1;
    }
    // A null chain is an empty chain: no innermost transformator.
    if (utilities->GetInnermostTransformator(nullptr)) {
      std::cerr << "an empty chain has an innermost transformator\n";
      return 1;
    }
    std::cout << type->GetQualifiedName() << "\n";
    return 0;
  } catch (const QMF::CQMFPtr<QMF::IException>& exception) {
    std::cerr << "framework exception: " << exception->GetMessage() << "\n";
    return 1;
  }
}
