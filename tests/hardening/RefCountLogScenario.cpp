// A small scenario run with the reference-count log switched on: both modules loaded as a host
// loads them, a chain edited and measured, a failure raised and caught, everything dropped.
// Exits 0 when the scenario itself ran as it should.
#include <cstdio>
#include <vector>

#include "Tavix/CCO/CCO.h"
#include "Tavix/QMF/QMF.h"
#include "hardening/ReferenceChain.h"
#include "support/ModulePaths.h"

namespace Tavix::Testing {
namespace {

using QMF::CQMFPtr;

int Run() {
  const CQMFPtr<QMF::IObjectFactory> factory = QMF::LoadModule(kUtilitiesModulePath);
  QMF::LoadModule(kTransformationModulePath);
  const CQMFPtr<CCO::ICalibrationUtilities> utilities(
      factory->CreateInstance(std::string("Tavix.CCO.Utilities.CalibrationUtilities")));
  const CQMFPtr<CCO::ICalibrationTOFUtilities> tof(
      factory->CreateInstance(std::string("Tavix.CCO.Utilities.CalibrationTOFUtilities")));
  if (!utilities || !tof) return 2;

  const ReferenceChain chain = MakeReferenceChain();
  const std::vector<double> raw = FlightTimes(chain.outermost);
  if (utilities->GetMassErrorStdDevPpmUnbiased(chain.outermost, raw, kReferenceMasses, 1) < 0.0) {
    return 3;
  }
  // A new checker around the bare function, taken out again.
  const CQMFPtr<CCO::ICalibrationTransformator> checked =
      utilities->SetRawBounds(chain.function, 1.0, 1.0e6);
  if (!utilities->RemoveRawBoundsChecker(checked).IsSameObject(chain.function)) return 4;
  // A splice inside the shared chain.
  utilities->RemoveTransformatorHPC(chain.outermost);
  double k[5] = {};
  tof->GetMainCalibConstants(chain.outermost, k[0], k[1], k[2], k[3], k[4]);
  tof->SetMainCalibConstants(chain.outermost, k[0], k[1], k[2]);

  // The component's own failure: a TOF2 request on a TOF1 function.
  const CQMFPtr<CCO::ICalibrationTransformator> tof1(QMF::CreateQMFObjectWithArgs(
      CCO::TOF1CalibrationFunctionClassId(), 3, QMF::Real64::Create(k[0]),
      QMF::Real64::Create(k[1]), QMF::Real64::Create(k[2])));
  try {
    tof->GetMainCalibConstants(tof1, k[0], k[1], k[2], k[3], k[4]);
    return 5;
  } catch (const CQMFPtr<QMF::IException>&) {
  }
  return 0;
}

}  // namespace
}  // namespace Tavix::Testing

int main() {
  try {
    return Tavix::Testing::Run();
  } catch (const Tavix::QMF::CQMFPtr<Tavix::QMF::IException>& e) {
    std::fprintf(stderr, "framework exception %s: %s\n", e->GetId().c_str(),
                 e->GetMessage().c_str());
    return 1;
  }
}
