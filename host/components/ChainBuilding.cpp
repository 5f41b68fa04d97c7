// Building the calibration chain of a report and reading it back.
#include "host/components/ChainBuilding.h"

#include <cassert>

#include "Tavix/CCO/ClassIds.h"
#include "Tavix/CCO/ICalibrationTransformatorDecorator.h"
#include "Tavix/QMF/BoxedValues.h"
#include "Tavix/QMF/IType.h"
#include "Tavix/QMF/ObjectCreation.h"
#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

using QMF::CQMFPtr;
using QMF::IObject;

/// Indices of the five constants c1..c5 in a constants vector.
enum ConstantIndex : std::size_t { kC1, kC2, kC3, kC4, kC5 };

// Converting to TransformatorPtr asks the object for the interface, and a null result becomes a
// DataError here, so both creation helpers return a usable pointer. `what` completes the message,
// as in "the HPC transformator created by the framework is no transformator".
TransformatorPtr AsTransformator(const CQMFPtr<IObject>& object, const char* what) {
  TransformatorPtr transformator(object);
  if (!transformator) {
    throw DataError(std::string("the ") + what + " created by the framework is no transformator");
  }
  return transformator;
}

// Each constant is boxed as a Real64 and passed by position, so {100.0, 1500.0, 0.0, 0.0, 0.0} for
// kTOF2 reaches the constructor as c1 = 100 and c2 = 1500.
TransformatorPtr CreateCalibrationFunction(TimeLawModel model,
                                           const std::vector<double>& constants) {
  assert(constants.size() == ConstantCount(model) && "one initial constant per term");
  std::vector<CQMFPtr<IObject>> arguments;
  for (const double constant : constants) arguments.emplace_back(QMF::Real64::Create(constant));
  // The last branch takes every model but the two TOF laws; a model added to the enum needs its
  // own case here, or it gets the pass-through function.
  const QMF_GUID classId = model == TimeLawModel::kTOF1   ? CCO::TOF1CalibrationFunctionClassId()
                           : model == TimeLawModel::kTOF2 ? CCO::TOF2CalibrationFunctionClassId()
                                                          : CCO::MzPassThroughFunctionClassId();
  return AsTransformator(QMF::CreateQMFObjectWithArgs(classId, CCO::kComponentVersion, arguments),
                         "calibration function");
}

// The wrapped transformator has to be the first argument, followed by a0, a1 and a2 in array
// order.
TransformatorPtr WrapInHPC(const TransformatorPtr& inner, const HPCCoefficients& coefficients) {
  std::vector<CQMFPtr<IObject>> arguments{CQMFPtr<IObject>(inner)};
  for (const double coefficient : coefficients) {
    arguments.emplace_back(QMF::Real64::Create(coefficient));
  }
  return AsTransformator(QMF::CreateQMFObjectWithArgs(CCO::HPCTransformatorClassId(),
                                                      CCO::kComponentVersion, arguments),
                         "HPC transformator");
}

}  // namespace

TransformatorPtr BuildCalibrationChain(const ChainSettings& settings,
                                       CCO::ICalibrationUtilities& utilities) {
  // Every step wraps the result of the one before, so the order of these statements is the order
  // of the levels. With all options set, the chain reads from outside: raw bounds, index bounds,
  // HPC, calibration function.
  TransformatorPtr chain = CreateCalibrationFunction(settings.model, settings.initialConstants);
  if (settings.hpc) chain = WrapInHPC(chain, *settings.hpc);
  if (settings.indexBounds) {
    chain = utilities.SetIndexBoundsReal64(chain, settings.indexBounds->lower,
                                           settings.indexBounds->upper);
  }
  if (settings.rawBounds) {
    chain = utilities.SetRawBounds(chain, settings.rawBounds->lower, settings.rawBounds->upper);
  }
  // The creation helpers have already refused null, so this catches a bounds setter that returned
  // nothing.
  if (!chain) throw DataError("the calibration utilities returned no chain");
  return chain;
}

void WriteMainConstants(CCO::ICalibrationTOFUtilities& tofUtilities, const TransformatorPtr& chain,
                        TimeLawModel model, const std::vector<double>& constants) {
  assert(constants.size() == ConstantCount(model) && "one constant per term of the law");
  if (model == TimeLawModel::kMz) return;  // the pass-through function has no constants
  if (model == TimeLawModel::kTOF1) {
    // The number of arguments picks the overload: three constants for TOF1, five for the other
    // law.
    tofUtilities.SetMainCalibConstants(chain, constants[kC1], constants[kC2], constants[kC3]);
  } else {
    tofUtilities.SetMainCalibConstants(chain, constants[kC1], constants[kC2], constants[kC3],
                                       constants[kC4], constants[kC5]);
  }
}

std::vector<double> ReadMainConstants(CCO::ICalibrationTOFUtilities& tofUtilities,
                                      const TransformatorPtr& chain, TimeLawModel model) {
  // The vector gets its full size first because the getter writes straight into its elements. For
  // kMz it is returned as it stands, without a call to the utilities.
  std::vector<double> constants(ConstantCount(model), 0.0);
  if (model == TimeLawModel::kMz) return constants;
  if (model == TimeLawModel::kTOF1) {
    tofUtilities.GetMainCalibConstants(chain, constants[kC1], constants[kC2], constants[kC3]);
  } else {
    tofUtilities.GetMainCalibConstants(chain, constants[kC1], constants[kC2], constants[kC3],
                                       constants[kC4], constants[kC5]);
  }
  return constants;
}

// A null chain gives an empty list. For a raw-bounds checker around a TOF2 function the loop runs
// twice and lists the checker first.
std::vector<std::string> ChainTypeNames(const TransformatorPtr& chain) {
  std::vector<std::string> names;
  TransformatorPtr level = chain;
  // In a cyclic chain `level` never becomes null, so the size test ends the walk, with exactly
  // kMaxChainLevels names.
  while (level && names.size() < kMaxChainLevels) {
    const CQMFPtr<QMF::IType> type = level->GetType();
    names.push_back(type ? type->GetFullName() : std::string("(no type record)"));
    const QMF::CQMFDynPtr<CCO::ICalibrationTransformatorDecorator> decorator(level);
    // A level that is no decorator is the innermost one: `level` becomes null and the loop ends
    // after its name was added.
    level = decorator ? decorator->GetDecoratedTransformator() : nullptr;
  }
  return names;
}

}  // namespace Tavix::Host
