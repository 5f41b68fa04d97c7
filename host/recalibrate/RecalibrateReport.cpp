// What `tavix-calib recalibrate` prints and writes besides the run.
#include "host/recalibrate/RecalibrateReport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "host/text/BufferedOutput.h"
#include "host/text/JsonWriter.h"
#include "host/text/NumberText.h"
#include "host/text/TerminalText.h"
#include "host/text/TextTable.h"

namespace Tavix::Host {
namespace {

// Turns a finished RecalibrateSummary into three strings: a report for the terminal, a JSON
// document and a CSV table with one row per spectrum. The fit and its error figures arrive ready
// from Recalibrate; little more than the counts and medians per lock mass is derived here.
// LockRows derives them by regrouping the flat list of points, and the text and JSON reports both
// call it, so their tables agree. The summary's vectors are read side by side by index: points,
// weights and errors after must stay parallel, and so must spectra, ids and times.
constexpr int kPpmDecimals = 3;
constexpr int kMzDecimals = 6;

std::string Ppm(double value) { return FormatFixed(value, kPpmDecimals); }

/// Per lock mass: spectra it was found in, used in, and its median error before and after.
struct LockRow {
  // Counts rejected points too, so found minus used is the number of rejections of this lock mass.
  std::size_t found = 0;
  std::size_t used = 0;
  // Signed ppm errors of the used points alone. Both vectors gain one entry per used point, so
  // they stay empty for a lock mass whose points were all rejected.
  std::vector<double> before;
  std::vector<double> after;
};

// Makes one row per entry of summary.locks, in the same order, so a caller can index the rows by
// lock. A lock mass that was not found keeps a row of zeros.
std::vector<LockRow> LockRows(const RecalibrateSummary& summary) {
  const Recalibration& r = summary.recalibration;
  std::vector<LockRow> rows(summary.locks.size());
  for (std::size_t i = 0; i < r.points.size(); ++i) {
    // The point's lock is an unchecked index, so summary.locks must be the list the survey was
    // made with, in the same order.
    LockRow& row = rows[r.points[i].lock];
    ++row.found;
    // Weight 0 marks a point the robust fit rejected. The negated comparison skips a NaN weight as
    // well.
    if (!(r.weights[i] > 0.0)) continue;
    ++row.used;
    row.before.push_back(r.points[i].errorPpm);
    row.after.push_back(r.errorsAfterPpm[i]);
  }
  return rows;
}

// NaN stands for "no used points"; the text report tests the used count first and prints a dash
// instead.
double Median(const std::vector<double>& values) {
  return values.empty() ? std::nan("") : ComputeRobustSpread(values).median;
}

// Describes how the spectra share their fit, from the settings the fit ended with. The penalty is
// tested first because the windows play no part in the description of penalized smoothing.
std::string WindowText(const Recalibration& r) {
  const DriftFitSettings& settings = r.settings;
  if (settings.penalty) {
    // Limits the loop to the coefficients the model has, since cutoffPeriodSeconds has room for
    // three whatever the model. A model with two coefficients names the offset and the m/z slope.
    const std::size_t k = CoefficientCount(settings.model);
    static const char* const kNames[] = {"offset", "m/z slope", "m/z curvature"};
    std::string text =
        "penalized smoothing over retention time (each coefficient's third differences), "
        "cut-off periods: ";
    for (std::size_t c = 0; c < k; ++c) {
      text += std::string(c > 0 ? ", " : "") + kNames[c] + " " +
              FormatFixed(r.cutoffPeriodSeconds[c], 0) + " s";
    }
    if (r.windowChosen) text += "; chosen by restricted maximum likelihood";
    return text;
  }
  // Reached without a penalty only. A window of zero or less means that no neighbouring spectra
  // are shared, so there are no window lengths to describe.
  if (!(settings.rtWindowSeconds > 0.0)) return "each spectrum fitted alone (--rt-window 0)";
  std::string text = "robust local fit over retention time, ";
  if (settings.offsetWindowSeconds) {
    text += "the m/z dependence over " + FormatShortest(settings.rtWindowSeconds) +
            " s, the offset over " + FormatShortest(*settings.offsetWindowSeconds) + " s";
  } else {
    text += "over " + FormatShortest(settings.rtWindowSeconds) + " s";
  }
  // The || binds tighter than the ?:, so the offset is called quadratic either with a window of
  // its own or in a constant model. Windows of 600 s and 60 s give "the m/z dependence over 600 s,
  // the offset over 60 s (tricube-weighted; the offset quadratic in time, the m/z dependence
  // linear)".
  text += settings.offsetWindowSeconds || settings.model == PpmModel::kConstant
              ? " (tricube-weighted; the offset quadratic in time"
              : " (tricube-weighted; linear in time";
  text += settings.offsetWindowSeconds ? ", the m/z dependence linear)" : ")";
  if (r.windowChosen) {
    // Starts at infinity so that the first choice replaces it; the text then quotes the smallest
    // cross-validation error among the choices tried.
    double best = std::numeric_limits<double>::infinity();
    for (const WindowError& choice : r.windowErrors) best = std::min(best, choice.errorPpm);
    text +=
        "; windows chosen by cross-validation (lock masses predicted without their own "
        "spectrum: " +
        Ppm(best) + " ppm RMS)";
  }
  return text;
}

/// The id as a CSV field: quoted where it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    // A quote inside a quoted field is doubled, so the id a"b becomes "a""b" and a CSV reader gets
    // the single quote back.
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

// Builds the report top to bottom in one stream: outcome, model, matching, counts, table per lock
// mass, overall errors, failed gates. Names and paths from outside go through EscapeForTerminal,
// so control characters in them do not reach the terminal raw.
std::string FormatRecalibrateText(const RecalibrateSummary& summary) {
  const Recalibration& r = summary.recalibration;
  std::ostringstream text;
  const std::size_t ms1 = summary.times.size();
  text << "Recalibration of " << EscapeForTerminal(summary.runName) << " with the lock masses of "
       << EscapeForTerminal(summary.lockTableName) << " (" << summary.locks.size()
       << " lock masses, " << r.locksInRange << " within the run's m/z range)\n";
  // The outcome follows from the gates and the force flag, not from looking at the output file,
  // and the JSON "written" field uses the same rule. Both branches leave their parenthesis open;
  // the line after them closes it.
  if (!r.failedGates.empty() && !summary.forced) {
    text << "Not written: " << EscapeForTerminal(summary.outPath)
         << " (a quality gate failed, below; --force writes it anyway";
  } else {
    text << "Written: " << EscapeForTerminal(summary.outPath) << " (" << ms1 << " MS1 spectra, "
         << summary.msnSpectra << " MSn spectra and " << summary.precursors
         << " precursor m/z corrected with their parent scan's model";
    if (summary.refusedValues > 0) {
      text << "; " << summary.refusedValues << " m/z values refused by the chain, kept as read";
    }
  }
  text << ")\n\n";
  // Worked example of the printed formula: with a0 = 5 and a1 = a2 = 0, a measured 500.0025
  // becomes 500.0025 / 1.000005 = 500.0000.
  text << "Model:    " << PpmModelName(r.settings.model)
       << " ppm polynomial p(m) = a0 + a1*m + a2*m^2 per spectrum, corrected m/z = m / (1 + "
          "p*1e-6), through an HPC transformator around the m/z pass-through function\n";
  text << "Sharing:  " << WindowText(r) << "\n";
  text << "Matching: nearest peak within +-" << FormatShortest(summary.matchPpm)
       << " ppm, 13C isotope peaks of other ions passed over\n";
  text << "Robust:   Tukey biweight at " << FormatShortest(kBiweightTuning)
       << " robust SDs of the residuals (robust SD " << Ppm(r.scalePpm) << " ppm)\n\n";
  // Averages over all MS1 spectra, including those without a lock mass: 30 points in 12 spectra
  // give 2.50. The test keeps an empty run from dividing by zero.
  const double perSpectrum =
      ms1 > 0 ? static_cast<double>(r.points.size()) / static_cast<double>(ms1) : 0.0;
  text << "Lock masses found: " << r.points.size() << " in " << ms1 << " MS1 spectra ("
       << FormatFixed(perSpectrum, 2) << " a spectrum); used " << r.usedPoints << ", rejected "
       << r.rejectedPoints << " (interferences and wrong peaks)\n";
  text << "Models: " << r.ownModels << " spectra with " << r.settings.minLocks
       << " or more lock masses of their own, " << r.neighbourhoodModels
       << " took their neighbourhood's model (fewer of their own), " << r.nearestModels
       << " took the nearest spectrum's model\n\n";

  TextTable locks({{"lock mass", Alignment::kLeft},
                   {"m/z [Da]", Alignment::kRight},
                   {"found", Alignment::kRight},
                   {"used", Alignment::kRight},
                   {"median before [ppm]", Alignment::kRight},
                   {"median after [ppm]", Alignment::kRight}});
  const std::vector<LockRow> rows = LockRows(summary);
  for (std::size_t lock = 0; lock < summary.locks.size(); ++lock) {
    const LockRow& row = rows[lock];
    // The medians cover used points, so a lock mass that was found but always rejected shows its
    // found count, 0 used and two dashes.
    locks.AddRow({summary.locks[lock].name.empty() ? "(unnamed)" : summary.locks[lock].name,
                  FormatFixed(summary.locks[lock].mz, kMzDecimals), std::to_string(row.found),
                  std::to_string(row.used), row.used ? Ppm(Median(row.before)) : "-",
                  row.used ? Ppm(Median(row.after)) : "-"});
  }
  text << locks.Format(2, 3) << "\n";

  text << "Lock-mass errors of the " << r.usedPoints
       << " used (ppm; MAD scaled by 1.4826 to estimate a standard deviation):\n";
  TextTable figures(
      {{"", Alignment::kLeft}, {"before", Alignment::kRight}, {"after", Alignment::kRight}});
  figures.AddRow({"median", Ppm(r.before.spread.median), Ppm(r.after.spread.median)});
  figures.AddRow(
      {"MAD x 1.4826", Ppm(r.before.spread.ScaledMad()), Ppm(r.after.spread.ScaledMad())});
  figures.AddRow(
      {"median |error|", Ppm(r.before.medianAbsolutePpm), Ppm(r.after.medianAbsolutePpm)});
  text << figures.Format(2, 3) << "\n";
  text << "Leave-one-lock-mass-out error: ";
  // The count decides, because leaveOneOutPpm is NaN when no point contributed.
  if (r.leaveOneOutPoints > 0) {
    text << Ppm(r.leaveOneOutPpm) << " ppm (RMS of each interior lock mass's error under the fit "
         << "of the others, " << r.leaveOneOutPoints << " points)\n";
  } else {
    text << "none (fewer than three lock masses found)\n";
  }
  if (!r.failedGates.empty()) {
    text << "\nQuality gates failed" << (summary.forced ? " (written anyway: --force)" : "")
         << ":\n";
    for (const QualityGate& gate : r.failedGates) text << "  " << gate.reason << "\n";
  }
  return text.str();
}

// Writes the same figures as the text report under fixed keys, with the numbers unrounded by Ppm.
// Each Open needs its matching Close, and each array entry is announced with Element before its
// value.
std::string FormatRecalibrateJson(const RecalibrateSummary& summary) {
  const Recalibration& r = summary.recalibration;
  BufferedOutput output;
  JsonWriter json(output);
  // These helpers write the key and then its value in one call, so the two cannot get out of step.
  // Lengths and counts go through the unsigned one.
  auto number = [&json](const char* key, double value) {
    json.Field(key);
    json.Number(value);
  };
  auto count = [&json](const char* key, std::size_t value) {
    json.Field(key);
    json.Unsigned(value);
  };
  // Captures by reference because it calls the two helpers above as well as the writer. The key
  // madPpm carries the scaled MAD, the same value as the "MAD x 1.4826" row of the text.
  auto figures = [&](const char* key, const ErrorFigures& f) {
    json.Field(key);
    json.Open('{');
    count("count", f.count);
    number("medianPpm", f.spread.median);
    number("madPpm", f.spread.ScaledMad());
    number("medianAbsolutePpm", f.medianAbsolutePpm);
    json.Close('}');
  };
  json.Open('{');
  json.Field("run");
  json.String(summary.runName);
  json.Field("lockMasses");
  json.String(summary.lockTableName);
  json.Field("out");
  json.String(summary.outPath);
  json.Field("ppmModel");
  json.String(PpmModelName(r.settings.model));
  number("rtWindowSeconds", r.settings.rtWindowSeconds);
  // Without a separate offset window the offset shares the retention time window, so that length
  // is written and the key is present in either case.
  number("offsetWindowSeconds",
         r.settings.offsetWindowSeconds.value_or(r.settings.rtWindowSeconds));
  json.Field("smoothing");
  if (r.settings.penalty) {
    json.Open('{');
    // Both arrays are cut to the model's coefficient count, so their entries pair up by index and
    // no unused slot is written.
    const std::size_t k = CoefficientCount(r.settings.model);
    json.Field("cutoffPeriodSeconds");
    json.NumberArray(
        std::vector<double>(r.cutoffPeriodSeconds.begin(),
                            r.cutoffPeriodSeconds.begin() + static_cast<std::ptrdiff_t>(k)));
    json.Field("penaltyWeights");
    json.NumberArray(std::vector<double>(
        r.settings.penalty->begin(), r.settings.penalty->begin() + static_cast<std::ptrdiff_t>(k)));
    json.Close('}');
  } else {
    json.Null();
  }
  json.Field("windowsChosen");
  json.Boolean(r.windowChosen);
  json.Field("windowChoices");
  json.Open('[');
  for (const WindowError& choice : r.windowErrors) {
    json.Element();
    json.Open('{');
    number("windowSeconds", choice.windowSeconds);
    number("offsetWindowSeconds", choice.offsetWindowSeconds);
    number("crossValidationPpm", choice.errorPpm);
    json.Close('}');
  }
  json.Close(']');
  number("matchPpm", summary.matchPpm);
  count("minLocks", r.settings.minLocks);
  count("ms1Spectra", summary.times.size());
  count("msnSpectra", summary.msnSpectra);
  count("precursors", summary.precursors);
  count("refusedValues", summary.refusedValues);
  count("locksInRange", r.locksInRange);
  count("locksFound", r.points.size());
  count("locksUsed", r.usedPoints);
  count("locksRejected", r.rejectedPoints);
  count("ownModels", r.ownModels);
  count("neighbourhoodModels", r.neighbourhoodModels);
  count("nearestModels", r.nearestModels);
  number("robustScalePpm", r.scalePpm);
  figures("before", r.before);
  figures("after", r.after);
  number("leaveOneOutPpm", r.leaveOneOutPpm);
  count("leaveOneOutPoints", r.leaveOneOutPoints);
  json.Field("perLockMass");
  json.Open('[');
  const std::vector<LockRow> rows = LockRows(summary);
  for (std::size_t lock = 0; lock < summary.locks.size(); ++lock) {
    json.Element();
    json.Open('{');
    json.Field("name");
    // An empty name is written as it is; the "(unnamed)" placeholder belongs to the text table.
    json.String(summary.locks[lock].name);
    number("mz", summary.locks[lock].mz);
    json.Field("charge");
    json.Number(summary.locks[lock].charge);
    count("found", rows[lock].found);
    count("used", rows[lock].used);
    number("medianBeforePpm", Median(rows[lock].before));
    number("medianAfterPpm", Median(rows[lock].after));
    json.Close('}');
  }
  json.Close(']');
  json.Field("failedGates");
  json.Open('[');
  for (const QualityGate& gate : r.failedGates) {
    json.Element();
    json.String(gate.reason);
  }
  json.Close(']');
  json.Field("forced");
  json.Boolean(summary.forced);
  json.Field("written");
  json.Boolean(r.failedGates.empty() || summary.forced);
  json.Close('}');
  output.Append("\n");
  // Copies the text into a string of its own, since output ends with this function.
  return std::string(output.Text());
}

// Writes the header and then one row per spectrum, numbered from 0 in file order. The column order
// is fixed by the header string, so a new column has to be added in both places.
std::string FormatRecalibrateQc(const RecalibrateSummary& summary) {
  const Recalibration& r = summary.recalibration;
  std::string csv =
      "spectrum,id,rtSeconds,locksFound,locksUsed,model,a0,a1,a2,medianBeforePpm,"
      "medianAfterPpm\n";
  for (std::size_t s = 0; s < r.spectra.size(); ++s) {
    const SpectrumRecalibration& spectrum = r.spectra[s];
    // A spectrum without used lock masses has NaN medians; they become empty fields, so the row
    // keeps its number of columns.
    auto shortest = [](double value) {
      return std::isfinite(value) ? FormatShortest(value) : std::string();
    };
    csv += std::to_string(s) + "," + CsvField(summary.spectrumIds[s]) + "," +
           FormatShortest(summary.times[s]) + "," + std::to_string(spectrum.drift.locksFound) +
           "," + std::to_string(spectrum.drift.locksUsed) + "," +
           ModelSourceName(spectrum.drift.source) + "," +
           FormatShortest(spectrum.drift.coefficients[0]) + "," +
           FormatShortest(spectrum.drift.coefficients[1]) + "," +
           FormatShortest(spectrum.drift.coefficients[2]) + "," +
           shortest(spectrum.medianBeforePpm) + "," + shortest(spectrum.medianAfterPpm) + "\n";
  }
  return csv;
}

}  // namespace Tavix::Host
