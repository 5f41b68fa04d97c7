// Module loading and chain building for the benchmarks.
#include "bench/BenchEnvironment.h"

#include <exception>
#include <stdexcept>
#include <vector>

namespace Tavix::Bench {
namespace {

// The build passes the module files as compile definitions; a module whose target does not
// exist yet is reported as missing.
#ifdef TAVIX_BENCH_UTILITIES_MODULE
constexpr const char* kUtilitiesModulePath = TAVIX_BENCH_UTILITIES_MODULE;
#else
constexpr const char* kUtilitiesModulePath = nullptr;
#endif
#ifdef TAVIX_BENCH_TRANSFORMATION_MODULE
constexpr const char* kTransformationModulePath = TAVIX_BENCH_TRANSFORMATION_MODULE;
#else
constexpr const char* kTransformationModulePath = nullptr;
#endif

// Both failure paths return a null factory and put the reason in `error`. On success `error` is
// left as the caller passed it, so the factory pointer, not the text, tells whether the module is
// there.
QMF::CQMFPtr<QMF::IObjectFactory> Load(const char* path, const char* target, std::string& error) {
  if (path == nullptr) {
    error = std::string("the build has no target ") + target;
    return nullptr;
  }
  // Nothing may escape from here: an exception would abort the initialiser in Modules(), losing
  // the other module's result and making the next call load again.
  try {
    return QMF::LoadModule(path);
  } catch (...) {
    error = CurrentExceptionText();
    return nullptr;
  }
}

// A created object seen as a transformator; an object without the interface is a broken
// reference module, which no benchmark can use.
TransformatorPtr AsTransformator(const QMF::CQMFPtr<QMF::IObject>& object, const char* what) {
  // The conversion asks for the transformator interface and leaves the pointer null when the
  // object lacks it, so the test below must come before any use.
  TransformatorPtr transformator(object);
  if (!transformator) {
    throw std::runtime_error(std::string(what) + " is no calibration transformator");
  }
  return transformator;
}

// Turns a load failure stored by Modules() into an exception that carries its reason. The creators
// below call it first, so under Prepare a benchmark is skipped with the loader's message instead
// of a later creation error.
void RequireTransformationModule() {
  const LoadedModules& modules = Modules();
  if (!modules.transformation) {
    throw std::runtime_error("Tavix.CCO.Transformation not loaded: " + modules.transformationError);
  }
}

}  // namespace

const LoadedModules& Modules() {
  // Load reports its failures through the error strings, so the initialiser completes even when a
  // module is absent. A failed load is therefore kept for the life of the process and not tried
  // again.
  static const LoadedModules modules = [] {
    LoadedModules loaded;
    loaded.transformation =
        Load(kTransformationModulePath, "TavixCCOTransformation", loaded.transformationError);
    loaded.utilities = Load(kUtilitiesModulePath, "TavixCCOUtilities", loaded.utilitiesError);
    return loaded;
  }();
  return modules;
}

std::string CurrentExceptionText() {
  try {
    // Rethrows the exception in flight so that the handlers below can sort it by type. With no
    // exception being handled, a bare throw ends the process through std::terminate.
    throw;
  } catch (const QMF::CQMFPtr<QMF::IException>& exception) {
    // Framework exceptions are thrown as smart pointers, so they need a handler of their own, and
    // the pointer is tested before its message is read.
    return exception ? exception->GetMessage() : std::string("null framework exception");
  } catch (const std::exception& exception) {
    return exception.what();
  } catch (...) {
    return "unknown exception";
  }
}

// Needs only the utilities module. A missing module, an unknown type name and an object without
// the interface each throw their own text, so the skip reason tells which step failed.
QMF::CQMFPtr<CCO::ICalibrationUtilities> CreateUtilities() {
  const LoadedModules& modules = Modules();
  if (!modules.utilities) {
    throw std::runtime_error("Tavix.CCO.Utilities not loaded: " + modules.utilitiesError);
  }
  const QMF::CQMFPtr<QMF::IType> type = modules.utilities->FindType(kUtilitiesTypeName);
  if (!type) throw std::runtime_error(std::string(kUtilitiesTypeName) + " not found");
  QMF::CQMFPtr<CCO::ICalibrationUtilities> utilities(type->CreateObject());
  if (!utilities) throw std::runtime_error("the utilities object lacks ICalibrationUtilities");
  return utilities;
}

TransformatorPtr CreateTof1Function(const Tof1Constants& constants) {
  RequireTransformationModule();
  // The arguments are matched by position, so c1, c2, c3 must keep this order.
  return AsTransformator(QMF::CreateQMFObjectWithArgs(
                             CCO::TOF1CalibrationFunctionClassId(), CCO::kComponentVersion,
                             {QMF::Real64::Create(constants.c1), QMF::Real64::Create(constants.c2),
                              QMF::Real64::Create(constants.c3)}),
                         "the TOF1 calibration function");
}

TransformatorPtr CreateTof2Function(const Tof2Constants& constants) {
  RequireTransformationModule();
  // The constants must hold at least five coefficients; c[0] to c[4] are passed in index order.
  const double* c = constants.c;
  return AsTransformator(
      QMF::CreateQMFObjectWithArgs(
          CCO::TOF2CalibrationFunctionClassId(), CCO::kComponentVersion,
          {QMF::Real64::Create(c[0]), QMF::Real64::Create(c[1]), QMF::Real64::Create(c[2]),
           QMF::Real64::Create(c[3]), QMF::Real64::Create(c[4])}),
      "the TOF2 calibration function");
}

TransformatorPtr WrapPlainDecorator(const TransformatorPtr& inner) {
  RequireTransformationModule();
  return AsTransformator(
      QMF::CreateQMFObjectWithArgs(CCO::PlainDecoratorClassId(), CCO::kComponentVersion,
                                   {QMF::CQMFPtr<QMF::IObject>(inner)}),
      "the plain decorator");
}

TransformatorPtr WrapIndexBoundsChecker(const TransformatorPtr& inner, double lower, double upper) {
  RequireTransformationModule();
  return AsTransformator(
      QMF::CreateQMFObjectWithArgs(CCO::IndexBoundsCheckerClassId(), CCO::kComponentVersion,
                                   {QMF::CQMFPtr<QMF::IObject>(inner), QMF::Real64::Create(lower),
                                    QMF::Real64::Create(upper)}),
      "the index-bounds checker");
}

TransformatorPtr WrapRawBoundsChecker(const TransformatorPtr& inner, double lower, double upper) {
  RequireTransformationModule();
  return AsTransformator(
      QMF::CreateQMFObjectWithArgs(CCO::RawBoundsCheckerClassId(), CCO::kComponentVersion,
                                   {QMF::CQMFPtr<QMF::IObject>(inner), QMF::Real64::Create(lower),
                                    QMF::Real64::Create(upper)}),
      "the raw-bounds checker");
}

// The coefficients go in by rising power: a0 = 1, a1 = 0.002, a2 = 0 gives 1 + 0.002 · 1000 = 3
// ppm at m = 1000.
TransformatorPtr WrapHPC(const TransformatorPtr& inner, double a0, double a1, double a2) {
  RequireTransformationModule();
  return AsTransformator(
      QMF::CreateQMFObjectWithArgs(CCO::HPCTransformatorClassId(), CCO::kComponentVersion,
                                   {QMF::CQMFPtr<QMF::IObject>(inner), QMF::Real64::Create(a0),
                                    QMF::Real64::Create(a1), QMF::Real64::Create(a2)}),
      "the HPC transformator");
}

TransformatorPtr WrapInPlainDecorators(TransformatorPtr inner, int plainDecorators) {
  // Each pass wraps the previous result, so a count of 2 over TOF1 gives decorator → decorator →
  // TOF1. A count of 0 or less returns `inner` itself, without checking the module.
  for (int level = 0; level < plainDecorators; ++level) inner = WrapPlainDecorator(inner);
  return inner;
}

}  // namespace Tavix::Bench
