// The calibration a calibrate run works under: one chain whose constants are replaced as the fit
// moves, and the module's components that convert and measure through it.
//
//   FittedChain calibration(TimeLawModel::kTOF2, startingConstants, components);
//   double mass = calibration.RawToMass(37524.69);
//   calibration.Use(calibration.Fit(points));  // the least-squares constants of the points
//   std::vector<double> errors = calibration.ErrorsPpm(raws, references);
#pragma once

#include <vector>

#include "host/components/ChainBuilding.h"
#include "host/components/ComponentModules.h"
#include "host/fit/CalibrationPoint.h"
#include "host/fit/TimeLaw.h"

namespace Tavix::Host {

/// The peak matching, the robust rule and the leave-one-out figure see the calibration only
/// through this: conversions both ways, the module's ppm errors, and the least-squares fit of
/// the law. One object is used by one thread.
class CalibrationUnderFit {
 public:
  virtual ~CalibrationUnderFit() = default;
  virtual TimeLawModel Model() const = 0;
  /// Makes `constants` (ConstantCount(Model()) values) the current calibration.
  virtual void Use(const std::vector<double>& constants) = 0;
  virtual const std::vector<double>& Constants() const = 0;
  /// m/z of a flight time under the current constants; throws DataError when it is refused.
  virtual double RawToMass(double raw) = 0;
  /// Flight time of an m/z under the current constants; throws DataError when it is refused.
  virtual double MassToRaw(double mass) = 0;
  /// One ppm error per point under the current constants.
  virtual std::vector<double> ErrorsPpm(const std::vector<double>& raws,
                                        const std::vector<double>& references) = 0;
  /// The least-squares constants of the law for `points` (FitTimeLaw): throws DataError for too
  /// few points or points that do not determine the constants.
  virtual std::vector<double> Fit(const std::vector<CalibrationPoint>& points) = 0;
};

/// CalibrationUnderFit through a chain of the reference calibration function: conversions are
/// the chain's, ppm errors the utilities component's GetMassErrorsPpm, constants are written with
/// SetMainCalibConstants.
class FittedChain final : public CalibrationUnderFit {
 public:
  FittedChain(TimeLawModel model, const std::vector<double>& constants,
              const CalibrationComponents& components);

  TimeLawModel Model() const override { return m_model; }
  void Use(const std::vector<double>& constants) override;
  const std::vector<double>& Constants() const override { return m_constants; }
  double RawToMass(double raw) override;
  double MassToRaw(double mass) override;
  std::vector<double> ErrorsPpm(const std::vector<double>& raws,
                                const std::vector<double>& references) override;
  std::vector<double> Fit(const std::vector<CalibrationPoint>& points) override;

  const TransformatorPtr& Chain() const { return m_chain; }
  const CalibrationComponents& Components() const { return m_components; }

 private:
  TimeLawModel m_model;
  CalibrationComponents m_components;
  TransformatorPtr m_chain;
  std::vector<double> m_constants;
};

}  // namespace Tavix::Host
