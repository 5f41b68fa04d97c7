// tavix-consumer: what a host program does with the calibration modules. It loads both modules,
// builds a TOF2 calibration chain with an HPC correction and a raw-bounds checker through the
// framework and the utilities component, writes and reads back the chain's constants, computes
// every calibration point's mass error in ppm and the three deviation figures, and shows the
// framework exception a component throws for a value it refuses.
//
//   tavix-consumer [MODULE_DIR]   # exit 0 when every step behaved as described, else 1
#include <Tavix/CCO/CCO.h>
#include <Tavix/QMF/QMF.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <iomanip>
#include <iostream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Tavix::QMF::CQMFPtr;
using Tavix::QMF::IObject;
using TransformatorPtr = CQMFPtr<Tavix::CCO::ICalibrationTransformator>;
namespace CCO = Tavix::CCO;
namespace QMF = Tavix::QMF;

/// File names of the two modules in the module folder (.so, or .dll on Windows: the build says).
constexpr const char* kUtilitiesModule = "Tavix.CCO.Utilities" TAVIX_MODULE_SUFFIX;
constexpr const char* kTransformationModule = "Tavix.CCO.Transformation" TAVIX_MODULE_SUFFIX;

/// A calibration point: a measured flight time and the known m/z of the ion.
struct CalibrationPoint {
  double flightTime;     // ns
  double referenceMass;  // m/z in Da
};

/// The ten ESI tuning-mix points of the project's sample (examples/esi-tuning-mix.csv).
const std::vector<CalibrationPoint> kPoints{
    {16402.615543, 118.08625505},  {27025.544626, 322.048122758}, {37524.689458, 622.028960711},
    {45667.961139, 922.009798664}, {52563.873558, 1221.99063662}, {58654.598959, 1521.97147457},
    {64170.053275, 1821.95231252}, {69247.978325, 2121.93315047}, {73978.539544, 2421.91398843},
    {78424.798372, 2721.89482638},
};

/// TOF2 constants c1..c5 of t = c1 + c2·√m + c3·m + c4·m^1.5 + c5·m² (c1 in ns, cj in
/// ns/Da^((j−1)/2)): the least-squares fit of the law to the points above, as
/// `tavix-calib report --fit` gives it for the sample.
constexpr double kConstants[5] = {99.94980399556434, 1500.0109872553362, 0.019247991813059855,
                                  0.00011988929731044158, -3.818792785346815e-07};
/// The five constants were fitted to the points: the unbiased figure divides by n − 5.
constexpr std::uint32_t kFittedConstantCount = 5;
/// HPC correction p = a0 + a1·m + a2·m² in ppm: every mass m becomes m / (1 + p·1e-6). A constant
/// 0.5 ppm here, which shifts every error by about −0.5 ppm.
constexpr double kHPCCoefficients[3] = {0.5, 0.0, 0.0};
/// The flight times the raw-bounds checker lets through, in ns.
constexpr double kLowestFlightTime = 10000.0;
constexpr double kHighestFlightTime = 90000.0;

/// A step that did not behave as the interfaces promise.
class ConsumerFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void Require(bool condition, const char* what) {
  if (!condition) throw ConsumerFailure(what);
}

void PrintException(std::ostream& out, const QMF::IException& exception) {
  out << "framework exception " << exception.GetId() << " from " << exception.GetFunction() << " ("
      << exception.GetSourceFile() << ":" << exception.GetLine() << "): " << exception.GetMessage()
      << "\n";
}

/// The components of the utilities module, created through its factory by type name.
struct Components {
  CQMFPtr<CCO::ICalibrationUtilities> utilities;
  CQMFPtr<CCO::ICalibrationTOFUtilities> tof;
};

/// Loads both modules (the transformation module registers the calibration functions, checkers
/// and HPC transformator with the framework) and creates the two utilities components.
Components LoadModules(const std::string& folder) {
  const CQMFPtr<QMF::IObjectFactory> factory = QMF::LoadModule(folder + "/" + kUtilitiesModule);
  QMF::LoadModule(folder + "/" + kTransformationModule);
  Components components;
  components.utilities = CQMFPtr<CCO::ICalibrationUtilities>(
      factory->CreateInstance(std::string("Tavix.CCO.Utilities.CalibrationUtilities")));
  components.tof = CQMFPtr<CCO::ICalibrationTOFUtilities>(
      factory->CreateInstance(std::string("Tavix.CCO.Utilities.CalibrationTOFUtilities")));
  Require(components.utilities && components.tof, "the utilities module lacks a component");
  return components;
}

/// raw-bounds checker(HPC transformator(TOF2 calibration function)), with kConstants written
/// into the function through the whole chain.
TransformatorPtr BuildChain(const Components& components, TransformatorPtr& function) {
  // The calibration function, created by class identifier; its constants start at zero and are
  // replaced below, as a host writes constants it has fitted.
  function = TransformatorPtr(QMF::CreateQMFObjectWithArgs(
      CCO::TOF2CalibrationFunctionClassId(), 5, QMF::Real64::Create(0.0), QMF::Real64::Create(0.0),
      QMF::Real64::Create(0.0), QMF::Real64::Create(0.0), QMF::Real64::Create(0.0)));
  Require(static_cast<bool>(function), "the TOF2 calibration function is no transformator");
  const TransformatorPtr hpc(QMF::CreateQMFObjectWithArgs(
      CCO::HPCTransformatorClassId(), CCO::kComponentVersion,
      {CQMFPtr<IObject>(function), CQMFPtr<IObject>(QMF::Real64::Create(kHPCCoefficients[0])),
       CQMFPtr<IObject>(QMF::Real64::Create(kHPCCoefficients[1])),
       CQMFPtr<IObject>(QMF::Real64::Create(kHPCCoefficients[2]))}));
  Require(static_cast<bool>(hpc), "the HPC transformator is no transformator");
  // The chain has no raw-bounds checker yet, so the utilities have the framework create one
  // around the whole chain and return it: the new outermost level.
  const TransformatorPtr chain =
      components.utilities->SetRawBounds(hpc, kLowestFlightTime, kHighestFlightTime);
  // Decorators pass the constants object on, so the constants reach the function.
  components.tof->SetMainCalibConstants(chain, kConstants[0], kConstants[1], kConstants[2],
                                        kConstants[3], kConstants[4]);
  return chain;
}

/// The full type names of the chain's levels, outermost first.
void PrintChain(const TransformatorPtr& chain) {
  std::cout << "chain (outermost first):\n";
  for (TransformatorPtr level = chain; level;) {
    const CQMFPtr<QMF::IType> type = level->GetType();
    std::cout << "  " << (type ? type->GetFullName() : std::string("(no type record)")) << "\n";
    const QMF::CQMFDynPtr<CCO::ICalibrationTransformatorDecorator> decorator(level);
    level = decorator ? decorator->GetDecoratedTransformator() : nullptr;
  }
}

void CheckChain(const Components& components, const TransformatorPtr& chain,
                const TransformatorPtr& function) {
  Require(components.utilities->GetInnermostTransformator(chain).IsSameObject(function),
          "the innermost level is not the calibration function");
  Require(components.utilities->HasTransformatorHPC(chain), "the chain lost its HPC level");
  double lower = 0.0;
  double upper = 0.0;
  Require(components.utilities->GetRawBounds(chain, lower, upper) && lower == kLowestFlightTime &&
              upper == kHighestFlightTime,
          "the raw bounds are not those set");
  double read[5] = {};
  components.tof->GetMainCalibConstants(chain, read[0], read[1], read[2], read[3], read[4]);
  for (std::size_t j = 0; j < 5; ++j) {
    Require(read[j] == kConstants[j], "the chain does not keep the constants written into it");
  }
  std::cout << "raw bounds: [" << lower << ", " << upper << "] ns; constants read back intact\n";
}

/// Every point's calibrated m/z and error, and the three deviation figures.
void ReportErrors(const Components& components, const TransformatorPtr& chain) {
  std::vector<double> flightTimes;
  std::vector<double> referenceMasses;
  for (const CalibrationPoint& point : kPoints) {
    flightTimes.push_back(point.flightTime);
    referenceMasses.push_back(point.referenceMass);
  }
  std::vector<double> masses;
  chain->RawToMassVector(flightTimes, masses);
  std::vector<double> errorsPpm;
  components.utilities->GetMassErrorsPpm(chain, flightTimes, referenceMasses, errorsPpm);
  Require(masses.size() == kPoints.size() && errorsPpm.size() == kPoints.size(),
          "a result is missing for a point");

  std::cout << "  flight time [ns]   reference m/z   calibrated m/z   error [ppm]\n" << std::fixed;
  for (std::size_t i = 0; i < kPoints.size(); ++i) {
    std::cout << std::setprecision(6) << std::setw(18) << flightTimes[i] << std::setw(16)
              << referenceMasses[i] << std::setw(17) << masses[i] << std::setprecision(3)
              << std::showpos << std::setw(14) << errorsPpm[i] << std::noshowpos << "\n";
  }
  const double stdDev =
      components.utilities->GetMassErrorStdDev(chain, flightTimes, referenceMasses);
  const double stdDevPpm =
      components.utilities->GetMassErrorStdDevPpm(chain, flightTimes, referenceMasses);
  const double stdDevPpmUnbiased = components.utilities->GetMassErrorStdDevPpmUnbiased(
      chain, flightTimes, referenceMasses, kFittedConstantCount);
  // A conversion failure would give 0.0, too few points −1.0: neither may happen here.
  Require(stdDev > 0.0 && stdDevPpm > 0.0 && stdDevPpmUnbiased > 0.0,
          "a deviation figure reports a failure");
  std::cout << std::setprecision(6) << "stdDev = " << stdDev << " Da\n"
            << std::setprecision(3) << "stdDevPpm = " << stdDevPpm << " ppm\n"
            << "stdDevPpmUnbiased = " << stdDevPpmUnbiased << " ppm (k = " << kFittedConstantCount
            << ")\n"
            << std::defaultfloat;
}

/// A flight time beyond the raw bounds: the checker refuses it with a framework exception,
/// which the host catches and reports.
void ShowRefusal(const TransformatorPtr& chain) {
  try {
    chain->RawToMass(2.0 * kHighestFlightTime);
  } catch (const CQMFPtr<QMF::IException>& exception) {
    std::cout << "refused as expected: ";
    PrintException(std::cout, *exception);
    return;
  }
  throw ConsumerFailure("the raw-bounds checker let a flight time beyond its bounds through");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string moduleFolder = argc > 1 ? argv[1] : TAVIX_MODULE_DIR;
  try {
    std::cout << "modules: " << moduleFolder << "\n";
    const Components components = LoadModules(moduleFolder);
    TransformatorPtr function;
    const TransformatorPtr chain = BuildChain(components, function);
    PrintChain(chain);
    CheckChain(components, chain, function);
    ReportErrors(components, chain);
    ShowRefusal(chain);
    return 0;
  } catch (const CQMFPtr<QMF::IException>& exception) {
    // Every failure of the framework and its components arrives this way: a module that cannot
    // be loaded, a value a component refuses.
    std::cerr << "tavix-consumer: ";
    PrintException(std::cerr, *exception);
  } catch (const std::exception& error) {
    std::cerr << "tavix-consumer: " << error.what() << "\n";
  }
  return 1;
}
