// `tavix-calib recalibrate`: its options and its run.
#include "host/recalibrate/RecalibrateCommand.h"

#include <optional>
#include <utility>
#include <vector>

#include "host/CommandLine.h"
#include "host/CommonOptions.h"
#include "host/calibrate/CalibrantTable.h"
#include "host/calibrate/CalibrantTableLocation.h"
#include "host/components/ComponentModules.h"
#include "host/io/CommandOutputs.h"
#include "host/io/InputFile.h"
#include "host/io/OutputFile.h"
#include "host/io/mzml/MzmlReader.h"
#include "host/io/mzml/MzmlSpectrumScan.h"
#include "host/io/mzml/MzmlWriter.h"
#include "host/platform/FileIdentity.h"
#include "host/recalibrate/RecalibratePlot.h"
#include "host/recalibrate/RecalibrateReport.h"
#include "host/recalibrate/Recalibration.h"
#include "host/support/Failures.h"
#include "host/support/OutOfMemory.h"
#include "host/support/ProgressLine.h"
#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

/// The --rt-window that asks for the windows to be chosen.
constexpr const char* kAutoWindow = "auto";
/// The largest --rt-window: a day, far beyond any run.
constexpr double kLargestRtWindowSeconds = 86400.0;
/// The most lock masses --min-locks may ask a spectrum for.
constexpr double kLargestMinLocks = 1000.0;

// Returns the single number of an option's value. It checks no range; each caller tests the result
// before storing it.
double ParseOne(const char* option, const std::string& value, const char* form) {
  return ParseNumberList(option, value, 1, form).front();
}

// Keeps the table's row order, since a lock mass is known elsewhere by its index in this list. A
// table without rows gives an empty list, which RunRecalibrateCommand turns into a DataError.
std::vector<LockMass> ReadLockMasses(const std::string& path) {
  std::vector<LockMass> locks;
  for (const ChargedCalibrant& row : ReadChargedCalibrantTable(path)) {
    locks.push_back(LockMass{row.calibrant.name, row.calibrant.referenceMass, row.charge});
  }
  return locks;
}

/// The spectrum's name in messages, as the reader's messages give it.
std::string SpectrumName(const std::string& runName, const MzmlRecord& spectrum) {
  return runName + ": spectrum '" + spectrum.id + "' (index " + std::to_string(spectrum.index) +
         ")";
}

/// A spectrum that states no MS level is taken for an MS1 spectrum.
bool IsMs1(const MzmlRecord& spectrum) { return spectrum.msLevel <= 1; }

/// What pass 1 takes from one spectrum into `survey`.
void SurveySpectrum(const std::string& runName, const MzmlRecord& spectrum, LockMassSurvey& survey,
                    std::size_t& msnSpectra) {
  // A named constant vector lets the conditional below yield a reference on both sides, so the m/z
  // values are not copied for each spectrum.
  static const std::vector<double> kNone;
  // MSn spectra give no lock masses and are only counted. The count, added to the number of MS1
  // spectra, is the total that pass 2 must find again.
  if (!IsMs1(spectrum)) {
    ++msnSpectra;
    return;
  }
  // Tested before the time is dereferenced below, and for an MS1 spectrum without peaks as well.
  if (!spectrum.retentionTimeSeconds) {
    throw DataError(SpectrumName(runName, spectrum) +
                    ": the MS1 spectrum has no retention time (scan start time); recalibrating "
                    "over retention time needs one for every MS1 spectrum");
  }
  // A spectrum without an m/z array is still added, with no peaks. Pass 2 numbers every MS1
  // spectrum in file order, so leaving one out here would shift the models of all that follow.
  const MzmlBinaryArray* mz = spectrum.FindArray(MzmlArrayKind::kMz);
  survey.AddSpectrum(spectrum.id, *spectrum.retentionTimeSeconds, mz ? mz->values : kNone);
}

/// Pass 1 from the spectra cut from the file's bytes, which spares parsing the MSn spectra;
/// nothing where the file does not allow it or a record cannot be read alone (the reading front
/// to back then gives the result, or the file's own fault, as it always did).
std::optional<LockMassSurvey> SurveyCutRun(InputFile& file, const std::vector<LockMass>& locks,
                                           double matchPpm, std::size_t& msnSpectra) {
  try {
    MzmlSpectrumScan scan(file, file.Name());
    LockMassSurvey survey(locks, matchPpm);
    ProgressLine progress("recalibrate: finding lock masses");
    MzmlRecord spectrum;
    std::size_t read = 0;
    // Counted apart from `msnSpectra` and added only once the scan has ended. If the scan throws
    // after 40 MSn spectra, none of them reach the caller's total, and the front-to-back reading
    // does not count them twice.
    std::size_t msn = 0;
    while (scan.Next(spectrum)) {
      progress.Update(++read, 0);
      SurveySpectrum(file.Name(), spectrum, survey, msn);
    }
    msnSpectra += msn;
    return survey;
  } catch (const DataError&) {
    // Only a DataError leads to the second way of reading; any other exception passes through to
    // the caller.
    return std::nullopt;
  }
}

/// Pass 1: the lock masses of every MS1 spectrum.
LockMassSurvey SurveyRun(const std::string& path, std::vector<LockMass> locks, double matchPpm,
                         std::size_t& msnSpectra, std::string& runName) {
  InputFile file(path);
  runName = file.Name();
  // Only a file that can go back to its start is tried the quick way first.
  if (file.SeekTo(0)) {
    // The lock masses go in by const reference because they may be needed again: only the
    // front-to-back survey below may move them.
    if (std::optional<LockMassSurvey> survey = SurveyCutRun(file, locks, matchPpm, msnSpectra)) {
      return std::move(*survey);
    }
    // The failed attempt has moved the read position, so the file must go back to its start before
    // the reader is built on it. Without this the survey would miss the spectra already passed.
    if (!file.SeekTo(0)) {
      throw DataError(file.Name() + ": the file cannot be read again from its start");
    }
  }
  MzmlReader reader(file, file.Name());
  LockMassSurvey survey(std::move(locks), matchPpm);
  ProgressLine progress("recalibrate: finding lock masses");
  MzmlRecord spectrum;
  std::size_t read = 0;
  while (reader.NextSpectrum(spectrum)) {
    progress.Update(++read, 0);
    SurveySpectrum(file.Name(), spectrum, survey, msnSpectra);
  }
  return survey;
}

/// What pass 2 did.
struct WriteCounts {
  // Counts corrected selected-ion m/z values, not precursor entries: a precursor with two selected
  // ions adds 2, and its isolation target adds nothing.
  std::size_t precursors = 0;
  // Values the chain refused, from m/z arrays, isolation targets and selected ions together.
  std::size_t refused = 0;
};

// Sends one value through the same chain as the arrays, as a list of length one, so precursors and
// peaks get the same correction. The chain must already hold the right coefficients from
// chain.Use. `scratch` belongs to the caller, so that its memory is reused from call to call.
void CorrectValue(CorrectionChain& chain, MzmlValue& value, std::vector<double>& scratch,
                  std::size_t& refused) {
  std::vector<double> corrected;
  scratch.assign(1, value.value);
  chain.Correct(scratch, corrected, refused);
  value.value = corrected.front();
}

/// Pass 2: every spectrum again, corrected, into `out`; `ms1Ids` and `spectra` are what pass 1
/// found, which pass 2 must find again.
WriteCounts WriteCorrectedRun(const std::string& path, const Recalibration& recalibration,
                              CorrectionChain& chain, MzmlProcessing processing, OutputFile& out,
                              const std::vector<std::string>& ms1Ids, std::size_t spectra) {
  InputFile file(path);
  MzmlReader reader(file, file.Name());
  MzmlWriter writer(reader, out.Stream(), std::move(processing));
  ProgressLine progress("recalibrate: writing");
  WriteCounts counts;
  MzmlRecord record;
  std::vector<double> corrected;
  std::vector<double> scratch;
  std::size_t ms1 = 0;
  std::size_t written = 0;
  std::size_t model = 0;  // MSn spectra before the first MS1 spectrum take its model
  while (reader.Next(record)) {
    // Records of other kinds are neither corrected nor counted here, so `written` stays a count of
    // spectra that can be compared with pass 1's total.
    if (record.kind != MzmlRecordKind::kSpectrum) continue;
    progress.Update(++written, spectra);
    // An MS1 spectrum takes the next model and the MSn spectra after it keep that one. The
    // sequence MS1, MSn, MSn, MS1, MSn therefore uses models 0, 0, 0, 1, 1.
    if (IsMs1(record)) model = ms1++;
    // The two bounds are tested first because the id test indexes ms1Ids[model]. An MS1 id that
    // differs from pass 1, or one spectrum too many, means that the models no longer belong to
    // these spectra, so the run stops before the record is written.
    if (model >= recalibration.spectra.size() || model >= ms1Ids.size() ||
        (IsMs1(record) && record.id != ms1Ids[model]) || written > spectra) {
      throw DataError(SpectrumName(file.Name(), record) + ": the file changed while it was read");
    }
    // Must come before any Correct call for this record: the arrays and the precursors below are
    // all corrected with the coefficients set here.
    chain.Use(recalibration.spectra[model].drift.coefficients);
    for (MzmlBinaryArray& array : record.arrays) {
      // Intensities and other arrays stay as they were read.
      if (array.kind != MzmlArrayKind::kMz) continue;
      chain.Correct(array.values, corrected, counts.refused);
      // The swap puts the corrected values into the record and leaves the old buffer in
      // `corrected`, whose memory can serve the next array.
      array.values.swap(corrected);
      array.replaced = true;
    }
    for (MzmlPrecursor& precursor : record.precursors) {
      if (precursor.isolationTarget) {
        CorrectValue(chain, *precursor.isolationTarget, scratch, counts.refused);
      }
      for (MzmlValue& ion : precursor.selectedIonMz) {
        CorrectValue(chain, ion, scratch, counts.refused);
        ++counts.precursors;
      }
    }
    writer.Write(record);
  }
  // The loop notices surplus spectra but not missing ones. A file that now ends early, say after
  // 990 of 1000 spectra, is caught here, before the output is finished.
  if (written != spectra) {
    throw DataError(file.Name() + ": the file changed while it was read (" +
                    std::to_string(written) + " spectra, " + std::to_string(spectra) + " before)");
  }
  writer.Finish();
  return counts;
}

/// The smoothing's cut-off periods, one per coefficient: "302 1711 1711".
std::string CutoffText(const Recalibration& recalibration) {
  std::string text;
  // Reads one period per coefficient of the model, so cutoffPeriodSeconds must hold at least that
  // many. Periods are rounded to whole seconds, and a space goes before each but the first.
  for (std::size_t c = 0; c < CoefficientCount(recalibration.settings.model); ++c) {
    text += (c > 0 ? " " : "") + FormatFixed(recalibration.cutoffPeriodSeconds[c], 0);
  }
  return text;
}

// Builds the record of how the run was corrected. The windows and the penalty come from
// recalibration.settings, the settings the fit ended with, because they may have been chosen
// during the fit. The model, match window and minimum lock masses are what the user asked for.
MzmlProcessing ProcessingOf(const RecalibrateRequest& request, const std::string& lockTable,
                            const Recalibration& recalibration) {
  const DriftFitSettings& fit = recalibration.settings;
  MzmlProcessing processing;
  processing.softwareVersion = kVersionText;
  // By the formula recorded here, a fitted error of 5 ppm at m/z 1000 gives 1000 / 1.000005, about
  // 999.995: a positive error lowers the m/z. Where the offset has no window of its own, the
  // general window is recorded for it too.
  processing.userParams = {
      {"tavix-calib command", "recalibrate"},
      {"lock masses", lockTable},
      {"ppm model", PpmModelName(request.fit.model)},
      {"correction",
       "m/z / (1 + (a0 + a1*m/z + a2*m/z^2) * 1e-6) per MS1 spectrum; MSn spectra "
       "and precursors by their parent scan's"},
      {"sharing over retention time",
       fit.penalty ? "penalized smoothing of each coefficient's third differences, cut-off "
                     "periods [s] " +
                         CutoffText(recalibration)
                   : "local fits"},
      {"retention-time window [s]", FormatShortest(fit.rtWindowSeconds)},
      {"offset's retention-time window [s]",
       FormatShortest(fit.offsetWindowSeconds.value_or(fit.rtWindowSeconds))},
      {"chosen from the lock masses", recalibration.windowChosen ? "yes" : "no"},
      {"match window [ppm]", FormatShortest(request.matchPpm)},
      {"minimum lock masses", std::to_string(request.fit.minLocks)},
  };
  return processing;
}

}  // namespace

// The option callbacks keep a reference to `request` and fill it while the command line is parsed,
// so it must outlive the returned spec. Each numeric callback checks its value before assigning,
// so a rejected value never reaches the request.
CommandSpec DeclareRecalibrateCommand(RecalibrateRequest& request, std::function<void()> chosen) {
  CommandSpec spec;
  spec.name = "recalibrate";
  spec.summary =
      "Correct the m/z drift of an mzML run over retention time with lock masses: per MS1 "
      "spectrum an HPC ppm polynomial, fitted robustly over its neighbourhood in time. A "
      "recalibration the lock masses do not support is refused by a quality gate: exit status "
      "3, the summary printed, no file written.";
  spec.options.push_back(
      ValueOption("--in", "RUN.mzML", "The run to recalibrate (mzML, read twice).",
                  [&request](const std::string& value) { request.inPath = value; })
          .Required()
          .NonEmpty("file name"));
  spec.options.push_back(
      ValueOption("--lock-masses", "LOCK",
                  "The lock masses: CSV with the header name,mz or mz, optionally with a charge "
                  "column (name,mz,charge). A value with a '/' or naming an existing file is a "
                  "path; any other names an installed table, such as esi-tuning-mix.",
                  [&request](const std::string& value) { request.lockMasses = value; })
          .Required()
          .NonEmpty("table name"));
  spec.options.push_back(
      ValueOption("--out", "OUT.mzML",
                  "The corrected run: every m/z array and precursor m/z corrected, everything "
                  "else copied, the processing recorded.",
                  [&request](const std::string& value) { request.outPath = value; })
          .Required()
          .NonEmpty("file name"));
  spec.options.push_back(
      ValueOption("--ppm-model", "constant|linear|quadratic",
                  "The order of the ppm polynomial p(m) = a0 + a1*m + a2*m^2 (default quadratic).",
                  [&request](const std::string& value) {
                    const std::optional<PpmModel> model = ParsePpmModelName(value);
                    if (!model) {
                      throw UsageError("--ppm-model: " + QuoteForMessage(value) +
                                       " is no model (expected constant, linear or quadratic)");
                    }
                    request.fit.model = *model;
                  }));
  spec.options.push_back(ValueOption(
      "--rt-window", "SECONDS|auto",
      "The width of the retention-time neighbourhood each spectrum's model is fitted to; 0 fits "
      "every spectrum alone. Default auto: no window, a penalized smoothing of every spectrum's "
      "coefficients over time, each coefficient's smoothness chosen from the lock masses by "
      "restricted maximum likelihood.",
      [&request](const std::string& value) {
        // Compared before parsing, because the word is not a number. The window's stored seconds
        // are left as they are.
        if (value == kAutoWindow) {
          request.fit.chooseWindow = true;
          return;
        }
        const double window = ParseOne("--rt-window", value, "seconds or auto");
        // Written as a negated range so that NaN is refused too, since every comparison with NaN
        // is false. Zero is allowed and means that each spectrum is fitted alone.
        if (!(window >= 0.0 && window <= kLargestRtWindowSeconds)) {
          throw UsageError("--rt-window: " + QuoteForMessage(value) + " is outside [0, " +
                           FormatShortest(kLargestRtWindowSeconds) + "] s");
        }
        // The request starts with chooseWindow set, so an explicit width has to switch it off;
        // otherwise the fit would still be asked to choose.
        request.fit.chooseWindow = false;
        request.fit.rtWindowSeconds = window;
      }));
  spec.options.push_back(ValueOption(
      "--match-ppm", "W",
      "The half-width of the window a lock mass's peak is looked for in, ppm of m/z (default 25).",
      [&request](const std::string& value) {
        const double window = ParseOne("--match-ppm", value, "a window in ppm");
        // Unlike the retention-time window, zero is refused here. The negated form also refuses
        // NaN.
        if (!(window > 0.0 && window <= kLargestLockMatchPpm)) {
          throw UsageError("--match-ppm: " + QuoteForMessage(value) + " is outside (0, " +
                           FormatShortest(kLargestLockMatchPpm) + "] ppm");
        }
        request.matchPpm = window;
      }));
  spec.options.push_back(ValueOption(
      "--min-locks", "N",
      "The lock masses a spectrum needs of its own; one with fewer takes its neighbourhood's "
      "model, and is counted (default 3).",
      [&request](const std::string& value) {
        const double count = ParseOne("--min-locks", value, "a count");
        // The range is tested first because converting a negative, huge or NaN double to an
        // integer is undefined. The round trip then finds fractions: 2.5 becomes 2, which differs
        // from 2.5, while 3 comes back as 3.
        if (!(count >= 1.0 && count <= kLargestMinLocks &&
              count == static_cast<double>(static_cast<std::size_t>(count)))) {
          throw UsageError("--min-locks: " + QuoteForMessage(value) +
                           " is no whole number from 1 to " + FormatShortest(kLargestMinLocks));
        }
        request.fit.minLocks = static_cast<std::size_t>(count);
      }));
  spec.options.push_back(JsonOption(request.json));
  spec.options.push_back(
      ValueOption("--qc", "QC.csv",
                  "Write one CSV line per MS1 spectrum: time, lock masses found and used, model, "
                  "coefficients, median error before and after.",
                  [&request](const std::string& value) { request.qcPath = value; })
          .NonEmpty("file name"));
  spec.options.push_back(
      ValueOption("--plot", "QC.svg",
                  "Write the lock-mass errors against retention time before and after, with the "
                  "fitted drift, as an SVG image.",
                  [&request](const std::string& value) { request.plotPath = value; })
          .NonEmpty("file name"));
  spec.options.push_back(FlagOption(
      "--force", "Write the corrected run even when a quality gate fails (the summary says so).",
      [&request] { request.force = true; }));
  spec.options.push_back(ModuleDirectoryOption(request.moduleDirectory));
  spec.finish = [chosen = std::move(chosen)] { chosen(); };
  return spec;
}

int RunRecalibrateCommand(const RecalibrateRequest& request, std::ostream& out,
                          const WarningSink& warn) {
  if (request.inPath == Platform::kStandardStreamPath) {
    throw UsageError(
        "--in: the run is read twice (the lock masses first, then the correction), so it "
        "cannot come from standard input");
  }
  const CalibrantTableLocation table = LocateCalibrantTable(request.lockMasses);
  // Every input and output is named here before RefuseConflicts, so that an output that would
  // overwrite an input is found before the run is read. The lock masses are given by the located
  // path, as the option may hold only a table's name.
  CommandOutputs files(warn);
  files.Reads("--in", request.inPath);
  files.Reads("--lock-masses", table.path);
  files.Writes("--out", request.outPath);
  if (request.qcPath) files.Writes("--qc", *request.qcPath);
  if (request.plotPath) files.Writes("--plot", *request.plotPath);
  files.RefuseConflicts();
  std::vector<LockMass> locks = ReadLockMasses(table.path);
  if (locks.empty()) throw DataError(table.displayName + ": the table has no lock masses");
  const CalibrationComponents components = LoadCalibrationComponents(request.moduleDirectory);
  // The same chain serves the fit and the writing. WriteCorrectedRun sets its coefficients anew
  // for each spectrum.
  CorrectionChain chain(components);

  RecalibrateSummary summary;
  summary.lockTableName = table.displayName;
  summary.outPath = request.outPath;
  summary.matchPpm = request.matchPpm;
  // Copied while `locks` is still filled: the survey below moves it away, and the summary and the
  // plot need the lock masses later.
  summary.locks = locks;
  summary.forced = request.force;
  const LockMassSurvey survey = WhileDoing("finding the lock masses", [&] {
    return SurveyRun(request.inPath, std::move(locks), request.matchPpm, summary.msnSpectra,
                     summary.runName);
  });
  // The ids and times share one index, the MS1 spectrum's place in the run. Pass 2 checks the ids
  // against the file and the plot places its points by the times.
  summary.spectrumIds = survey.Ids();
  summary.times = survey.Times();
  summary.recalibration = WhileDoing("fitting the drift", [&] {
    return Recalibrate(survey, request.fit, chain, *components.utilities, summary.runName,
                       table.displayName);
  });
  const Recalibration& recalibration = summary.recalibration;
  // A refused recalibration writes no file, unless forced; its gates are then warnings.
  const bool refused = !recalibration.failedGates.empty() && !request.force;
  if (!refused) {
    WhileDoing("writing the corrected run", [&] {
      // The last argument is the total that pass 2 must meet: 200 MS1 and 800 MSn spectra in pass
      // 1 make 1000 expected here.
      const WriteCounts counts = WriteCorrectedRun(
          request.inPath, recalibration, chain,
          ProcessingOf(request, table.displayName, recalibration), files.Open("--out"),
          summary.spectrumIds, summary.times.size() + summary.msnSpectra);
      // Stored before the summary is formatted below, so that the printed text carries pass 2's
      // counts.
      summary.precursors = counts.precursors;
      summary.refusedValues = counts.refused;
    });
    WhileDoing("writing the QC files", [&] {
      // The QC files are inside the same condition as the corrected run, so a refused
      // recalibration writes neither.
      if (request.qcPath) files.WriteWhole("--qc", FormatRecalibrateQc(summary));
      if (request.plotPath) files.WriteWhole("--plot", RenderRecalibratePlot(summary));
    });
  }
  WhileDoing("writing the summary", [&] {
    // Printed for a refused run as well, because the summary is where the user finds all the
    // failed gates.
    out << (request.json ? FormatRecalibrateJson(summary) : FormatRecalibrateText(summary));
  });
  // Reached only when the writing and the summary have not thrown, so a failure in either leaves
  // before the outputs are committed.
  files.CommitAfter(out);
  if (request.force) {
    for (const QualityGate& gate : recalibration.failedGates) warn("forced past: " + gate.reason);
  }
  if (summary.refusedValues > 0) {
    warn(std::to_string(summary.refusedValues) +
         " m/z values were refused by the correction chain (not finite or not positive) and "
         "written as they were read");
  }
  if (refused) {
    // front() is valid because `refused` implies at least one failed gate. With three failed gates
    // the message gives the first reason and mentions 2 more.
    std::string message = "recalibration refused: " + recalibration.failedGates.front().reason;
    if (recalibration.failedGates.size() > 1) {
      message += " (and " + std::to_string(recalibration.failedGates.size() - 1) +
                 " more gates, listed in the summary)";
    }
    // Thrown last, after the summary and the warnings, so that the exit status does not cost the
    // user the explanation.
    throw QualityGateError(message + "; --force writes the corrected run anyway");
  }
  return kExitSuccess;
}

}  // namespace Tavix::Host
