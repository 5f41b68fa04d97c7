// A seeded synthetic LC-MS run with a known drift of its m/z scale: MS1 spectra over an hour with
// lock masses (some missing, some hit by an interference) and noise-free analyte peaks whose
// true m/z is known, and MS2 spectra of analytes of their parent scan.
//
//   SyntheticRun run = MakeSyntheticRun(SyntheticRunSettings{});
//   run.spectra[0].mz[i] / (1 + run.DriftPpm(run.spectra[0].rtSeconds, run.spectra[0].trueMz[i]) *
//   1e-6)
//   // == run.spectra[0].trueMz[i]
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/recalibrate/LockMassMatching.h"

namespace Tavix::Host::Testing {

struct SyntheticRunSettings {
  std::uint64_t seed = 20270101;
  std::size_t ms1Spectra = 600;     // evenly spread over the run
  double durationSeconds = 3600.0;  // an hour
  std::size_t ms2PerMs1 = 2;        // MS2 spectra after each MS1 spectrum
  std::size_t analytesPerSpectrum = 150;
  std::size_t fragmentsPerMs2 = 20;
  double lockNoisePpm = 1.0;              // standard deviation of a lock peak's centroid
  double interferenceProbability = 0.05;  // per lock mass and spectrum
  double interferenceLowPpm = 10.0;       // an interference moves the peak by 10-20 ppm
  double interferenceHighPpm = 20.0;
  double sparseSpectrumProbability = 0.04;  // spectra that keep at most two lock masses
  double driftScale = 1.0;                  // multiplies the drift; 0 gives a run without one
  double hvacPpm = 1.5;                     // amplitude of the air conditioning's cycle
  double hvacPeriodSeconds = 720.0;         // and its period
};

/// One spectrum; peaks ascending in m/z.
struct SyntheticSpectrum {
  int msLevel = 1;
  double rtSeconds = 0.0;
  std::vector<double> mz;  // measured, with the drift
  std::vector<double> intensity;
  std::vector<double> trueMz;  // of analyte peaks; NaN for lock-mass and isotope peaks
  std::size_t parent = 0;      // MS2: index of its MS1 spectrum in `spectra`
  double precursorMz = 0.0;    // MS2: measured precursor m/z
  double precursorTrueMz = 0.0;
};

struct SyntheticRun {
  std::vector<LockMass> locks;  // the ESI tuning-mix ions from 118 to 2122 (eight)
  std::vector<SyntheticSpectrum> spectra;
  double driftScale = 1.0;
  double hvacPpm = 0.0;
  double hvacPeriodSeconds = 720.0;
  /// The drift in ppm at time t (s) and true m/z m: measured = true · (1 + drift·1e-6). Several
  /// ppm, smooth in time and m/z.
  double DriftPpm(double rtSeconds, double trueMz) const;
};

SyntheticRun MakeSyntheticRun(const SyntheticRunSettings& settings);

/// RMS in ppm of (corrected - true) / true over the analyte peaks of the spectra of `msLevel`,
/// with `corrected[s]` the corrected m/z of spectrum s (same order as its mz).
double AnalyteRmsPpm(const SyntheticRun& run, const std::vector<std::vector<double>>& corrected,
                     int msLevel);

}  // namespace Tavix::Host::Testing
