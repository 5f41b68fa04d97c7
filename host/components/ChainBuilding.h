// Building the calibration chain of a report and reading it back: the calibration function, the
// HPC transformator, the bounds checkers, and the main constants written through the chain.
//
//   ChainSettings settings{TimeLawModel::kTOF2, {100.0, 1500.0, 0.0, 0.0, 0.0}};
//   settings.rawBounds = Bounds{1000.0, 200000.0};
//   TransformatorPtr chain = BuildCalibrationChain(settings, *components.utilities);
//   // outermost first: raw-bounds checker, TOF2 calibration function
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "Tavix/CCO/ICalibrationTOFUtilities.h"
#include "Tavix/CCO/ICalibrationTransformator.h"
#include "Tavix/CCO/ICalibrationUtilities.h"
#include "Tavix/QMF/CQMFPtr.h"
#include "host/fit/TimeLaw.h"

namespace Tavix::Host {

using TransformatorPtr = QMF::CQMFPtr<CCO::ICalibrationTransformator>;

/// A closed interval [lower, upper].
struct Bounds {
  double lower = 0.0;
  double upper = 0.0;
};

/// HPC correction coefficients a0, a1, a2 (ppm, ppm/Da, ppm/Da^2).
using HPCCoefficients = std::array<double, 3>;

/// What the chain is made of.
struct ChainSettings {
  TimeLawModel model = TimeLawModel::kTOF2;
  std::vector<double> initialConstants;  // ConstantCount(model) values
  std::optional<HPCCoefficients> hpc;
  std::optional<Bounds> indexBounds;
  std::optional<Bounds> rawBounds;
};

/// Builds the chain from the inside out: the reference calibration function of `model` with the
/// initial constants; around it the reference HPC transformator when asked for (created through
/// the framework); then the index-bounds and the raw-bounds checker, each set by the module's own
/// SetIndexBoundsReal64 and SetRawBounds. The result is the outermost level. Framework
/// exceptions of the components pass through.
TransformatorPtr BuildCalibrationChain(const ChainSettings& settings,
                                       CCO::ICalibrationUtilities& utilities);

/// Writes `constants` (ConstantCount(model) values) into the chain's calibration function with
/// SetMainCalibConstants: decorators pass GetCalibrationConstants on to the function.
void WriteMainConstants(CCO::ICalibrationTOFUtilities& tofUtilities, const TransformatorPtr& chain,
                        TimeLawModel model, const std::vector<double>& constants);

/// The chain's main constants as GetMainCalibConstants reads them.
std::vector<double> ReadMainConstants(CCO::ICalibrationTOFUtilities& tofUtilities,
                                      const TransformatorPtr& chain, TimeLawModel model);

/// Full type names of the chain's levels, outermost first, walked with GetDecoratedTransformator.
/// A level without a type record shows as "(no type record)"; the walk stops after
/// kMaxChainLevels levels so that a cyclic chain cannot hang the host.
std::vector<std::string> ChainTypeNames(const TransformatorPtr& chain);

/// More levels than any real chain has; a walk that gets this deep has met a cycle.
inline constexpr std::size_t kMaxChainLevels = 64;

}  // namespace Tavix::Host
