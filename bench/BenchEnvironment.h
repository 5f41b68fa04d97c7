// The loaded modules and the calibration objects the benchmarks build from them.
//
//   if (!Prepare(state, [&] { chain = WrapPlainDecorator(CreateTof1Function(kBenchTof1)); })) {
//     return;  // skipped, with the reason in the report
//   }
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "Tavix/CCO/CCO.h"
#include "Tavix/QMF/QMF.h"
#include "bench/TofData.h"

namespace Tavix::Bench {

using TransformatorPtr = CCO::ICalibrationUtilities::TransformatorPtr;

/// Full type name of the product module's utilities component.
inline constexpr const char* kUtilitiesTypeName = "Tavix.CCO.Utilities.CalibrationUtilities";
/// The same type as a qualified name: type, library and version. The factory accepts only the
/// library of its own type record, Tavix.CCO.Transformation, in a qualified name.
inline constexpr const char* kUtilitiesQualifiedName =
    "Tavix.CCO.Utilities.CalibrationUtilities, Tavix.CCO.Transformation, Version=2.1.73.0";

/// The factories of the two modules, loaded once per process (both stay loaded). A module that
/// could not be loaded has a null factory and the loader's message.
struct LoadedModules {
  QMF::CQMFPtr<QMF::IObjectFactory> utilities;
  std::string utilitiesError;
  QMF::CQMFPtr<QMF::IObjectFactory> transformation;
  std::string transformationError;
};
const LoadedModules& Modules();

/// The text of the exception being handled: a framework exception's message, a standard
/// exception's what(), or a fixed text for anything else. Call only inside a catch block.
std::string CurrentExceptionText();

/// Runs `setup`; if it throws (a module that is not built, an operation not implemented yet),
/// skips the benchmark with the reason and returns false.
template <class Setup>
bool Prepare(benchmark::State& state, Setup&& setup) {
  try {
    std::forward<Setup>(setup)();
    return true;
  } catch (...) {
    state.SkipWithError(CurrentExceptionText().c_str());
    return false;
  }
}

/// A new CalibrationUtilities object of the loaded product module. Throws when it is missing.
QMF::CQMFPtr<CCO::ICalibrationUtilities> CreateUtilities();

/// A reference TOF1 calibration function with `constants`.
TransformatorPtr CreateTof1Function(const Tof1Constants& constants);
/// A reference TOF2 calibration function with `constants`.
TransformatorPtr CreateTof2Function(const Tof2Constants& constants);
/// The reference plain decorator around `inner`.
TransformatorPtr WrapPlainDecorator(const TransformatorPtr& inner);
/// The reference index-bounds checker around `inner`.
TransformatorPtr WrapIndexBoundsChecker(const TransformatorPtr& inner, double lower, double upper);
/// The reference raw-bounds checker around `inner`.
TransformatorPtr WrapRawBoundsChecker(const TransformatorPtr& inner, double lower, double upper);
/// The reference HPC transformator around `inner`, with ppm polynomial a0 + a1·m + a2·m².
TransformatorPtr WrapHPC(const TransformatorPtr& inner, double a0, double a1, double a2);

/// `plainDecorators` plain decorators over `inner`, the outermost returned.
TransformatorPtr WrapInPlainDecorators(TransformatorPtr inner, int plainDecorators);

}  // namespace Tavix::Bench
