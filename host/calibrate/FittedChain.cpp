// The calibration a calibrate run works under, through a chain of the reference components.
#include "host/calibrate/FittedChain.h"

#include "Tavix/QMF/IException.h"
#include "host/fit/TimeLawFit.h"
#include "host/support/Failures.h"
#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

using ExceptionPtr = QMF::CQMFPtr<QMF::IException>;

/// The fit names no file: its points come from matching, not from one file.
constexpr const char* kFitSource = "the matched calibrants";

}  // namespace

// The chain is built in the body, not in the initializer list, so that a module exception can be
// caught here and leave as the DataError that callers handle. The constants go both into the chain
// and into m_constants, and the two must name the same law from here on.
FittedChain::FittedChain(TimeLawModel model, const std::vector<double>& constants,
                         const CalibrationComponents& components)
    : m_model(model), m_components(components), m_constants(constants) {
  ChainSettings settings;
  settings.model = model;
  settings.initialConstants = constants;
  try {
    m_chain = BuildCalibrationChain(settings, *m_components.utilities);
  } catch (const ExceptionPtr& exception) {
    throw DataError("cannot build the calibration chain: " + exception->GetMessage());
  }
}

// Writes to the chain first and records the constants after that. If the module refuses them, the
// DataError leaves before m_constants changes, and Constants() still reports the last set that was
// accepted.
void FittedChain::Use(const std::vector<double>& constants) {
  try {
    WriteMainConstants(*m_components.tofUtilities, m_chain, m_model, constants);
  } catch (const ExceptionPtr& exception) {
    throw DataError("the calibration chain refused the constants: " + exception->GetMessage());
  }
  m_constants = constants;
}

double FittedChain::RawToMass(double raw) {
  try {
    return m_chain->RawToMass(raw);
  } catch (const ExceptionPtr& exception) {
    throw DataError("the calibration chain refused the raw value " + FormatShortest(raw) +
                    " ns: " + exception->GetMessage());
  }
}

double FittedChain::MassToRaw(double mass) {
  try {
    return m_chain->MassToRaw(mass);
  } catch (const ExceptionPtr& exception) {
    throw DataError("the calibration chain refused the m/z " + FormatShortest(mass) +
                    " Da: " + exception->GetMessage());
  }
}

// The module fills `errors` through the chain, so the figures belong to the constants of the last
// accepted Use, not to those of the last Fit.
std::vector<double> FittedChain::ErrorsPpm(const std::vector<double>& raws,
                                           const std::vector<double>& references) {
  std::vector<double> errors;
  try {
    m_components.utilities->GetMassErrorsPpm(m_chain, raws, references, errors);
  } catch (const ExceptionPtr& exception) {
    throw DataError("GetMassErrorsPpm failed on the matched calibrants: " +
                    exception->GetMessage());
  }
  // Callers pair errors with points by position, and LeaveOneOutErrorsPpm takes front() of a
  // one-point result, so a short or long answer must stop here.
  if (errors.size() != raws.size()) {
    throw DataError("GetMassErrorsPpm returned " + std::to_string(errors.size()) + " errors for " +
                    std::to_string(raws.size()) + " calibrants");
  }
  return errors;
}

// Leaves the chain and m_constants as they are: conversions change after the caller hands the
// returned constants to Use.
std::vector<double> FittedChain::Fit(const std::vector<CalibrationPoint>& points) {
  return FitTimeLaw(m_model, points, kFitSource).constants;
}

}  // namespace Tavix::Host
