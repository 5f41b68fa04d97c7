// Tests of `tavix-calib recalibrate` as a user runs it: a synthetic mzML run corrected end to end
// (MS1 spectra by their own model, MS2 spectra and precursors by their parent scan's), the QC
// files, the quality gates and --force, and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "SyntheticRun.h"
#include "SyntheticRunMzml.h"
#include "calibrate/CalibrateTestSupport.h"
#include "host/HostTestSupport.h"
#include "host/io/InputFile.h"
#include "host/io/mzml/MzmlReader.h"
#include "host/recalibrate/DriftFit.h"
#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

using Testing::HostRun;
using Testing::MakeSyntheticRun;
using Testing::RunInProcess;
using Testing::ScopedTempDir;
using Testing::SyntheticRun;
using Testing::SyntheticRunMzml;
using Testing::SyntheticRunSettings;

// A shorter run for the command tests: 150 MS1 spectra over 900 s, or one about every 6 s. The
// end-to-end test relies on the 150 when it matches the command's report and counts the rows of
// the QC table.
SyntheticRunSettings Small() {
  SyntheticRunSettings settings;
  settings.ms1Spectra = 150;
  settings.durationSeconds = 900.0;
  return settings;
}

// Builds the lock mass table that the command reads, from the same lock masses the run was made
// with, so matching and truth agree. Names go in unquoted, so none may contain a comma.
std::string LockTable(const SyntheticRun& run) {
  std::string table = "name,mz\n";
  for (const LockMass& lock : run.locks) {
    std::ostringstream line;
    // Seventeen significant digits let a double survive the trip through text unchanged; the
    // stream's default of six would turn 622.02896 into 622.029, an error of about 0.06 ppm.
    line.precision(17);
    line << lock.name << "," << lock.mz << "\n";
    table += line.str();
  }
  return table;
}

/// Every spectrum of an mzML file: its m/z array and its precursors' selected-ion m/z.
struct ReadSpectrum {
  std::string id;
  int msLevel = 0;
  std::vector<double> mz;
  // The selected ions of a spectrum's precursors in one flat list, so a size of 1 means one ion in
  // total.
  std::vector<double> precursors;
};

std::vector<ReadSpectrum> ReadRun(const std::string& path) {
  InputFile file(path);
  MzmlReader reader(file, file.Name());
  MzmlRecord record;
  std::vector<ReadSpectrum> spectra;
  while (reader.NextSpectrum(record)) {
    ReadSpectrum spectrum;
    spectrum.id = record.id;
    spectrum.msLevel = record.msLevel;
    // A spectrum without an m/z array keeps an empty `mz`, which the size check against the
    // synthetic run then reports.
    if (const MzmlBinaryArray* mz = record.FindArray(MzmlArrayKind::kMz)) spectrum.mz = mz->values;
    for (const MzmlPrecursor& precursor : record.precursors) {
      for (const MzmlValue& ion : precursor.selectedIonMz) spectrum.precursors.push_back(ion.value);
    }
    spectra.push_back(spectrum);
  }
  return spectra;
}

/// Per MS1 spectrum of the QC table, its coefficients a0, a1, a2.
std::vector<PpmCoefficients> QcCoefficients(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);  // header
  std::vector<PpmCoefficients> coefficients;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, ',')) fields.push_back(cell);
    // Columns are counted from zero, so a0, a1 and a2 are the seventh to ninth cells. A row needs
    // at least nine cells, and `stod` throws on a cell that does not start with a number.
    coefficients.push_back({std::stod(fields[6]), std::stod(fields[7]), std::stod(fields[8])});
  }
  return coefficients;
}

// The correction the tests expect, computed apart from the command. The error is evaluated at the
// measured m/z, not the true one: a peak at 500 with a modelled error of +4 ppm becomes 500 /
// 1.000004 = 499.998.
double Corrected(const PpmCoefficients& a, double mz) {
  return mz / (1.0 + EvaluatePpm(a, mz) * 1e-6);
}

// Checks the written run against the coefficients in its own QC table first, then against the
// synthetic truth. The first shows that the right model was applied to each spectrum, the second
// that the models are good.
TEST(RecalibrateCommandTest, CorrectsEverySpectrumAndPrecursorWithItsOwnOrItsParentsModel) {
  ScopedTempDir folder;
  const SyntheticRun run = MakeSyntheticRun(Small());
  const std::string in = folder.Write("run.mzML", SyntheticRunMzml(run));
  const std::string locks = folder.Write("locks.csv", LockTable(run));
  const std::string out = (folder.Path() / "out.mzML").string();
  const std::string qc = (folder.Path() / "qc.csv").string();
  const std::string plot = (folder.Path() / "qc.svg").string();
  const HostRun result = RunInProcess({"recalibrate", "--in", in, "--lock-masses", locks, "--out",
                                       out, "--qc", qc, "--plot", plot});
  ASSERT_EQ(result.code, kExitSuccess) << result.err;
  // Nothing on standard error means that no quality gate was forced past and no warning was given.
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("Written: " + out +
                            " (150 MS1 spectra, 300 MSn spectra and 300 "
                            "precursor m/z corrected"),
            std::string::npos)
      << result.out;

  const std::vector<ReadSpectrum> spectra = ReadRun(out);
  const std::vector<PpmCoefficients> models = QcCoefficients(Testing::ReadWholeFile(qc));
  // Both counts must hold before the loop, which indexes `run.spectra` and `models` by position.
  ASSERT_EQ(spectra.size(), run.spectra.size());
  ASSERT_EQ(models.size(), 150U);
  std::vector<std::vector<double>> corrected;
  // Counts the MS1 spectra passed so far. For the order MS1, MS2, MS2, MS1 the models used are 0,
  // 0, 0, 1: an MS1 spectrum takes the count and raises it, an MS2 spectrum takes the count less
  // one. The run must therefore start with an MS1 spectrum, or the subtraction would wrap around.
  std::size_t ms1 = 0;
  for (std::size_t s = 0; s < spectra.size(); ++s) {
    const Testing::SyntheticSpectrum& truth = run.spectra[s];
    EXPECT_EQ(spectra[s].id, Testing::SyntheticSpectrumId(s));
    ASSERT_EQ(spectra[s].mz.size(), truth.mz.size());
    // MS1 spectra by their own model, MS2 spectra by the last MS1 spectrum's before them.
    const PpmCoefficients& model = models[truth.msLevel == 1 ? ms1++ : ms1 - 1];
    for (std::size_t i = 0; i < truth.mz.size(); ++i) {
      // At m/z 1000 a tolerance of 1e-9 is a millionth of a ppm, so the QC table has to print its
      // coefficients with enough digits to reproduce the correction.
      EXPECT_NEAR(spectra[s].mz[i], Corrected(model, truth.mz[i]), 1e-9) << s << " " << i;
    }
    if (truth.msLevel == 2) {
      ASSERT_EQ(spectra[s].precursors.size(), 1U);
      // The precursor was measured in the parent scan, so its m/z is corrected with that scan's
      // model, evaluated at the precursor's own m/z.
      EXPECT_NEAR(spectra[s].precursors[0], Corrected(model, truth.precursorMz), 1e-9);
    }
    corrected.push_back(spectra[s].mz);
  }
  // The drift of 1 to 9 ppm is gone to a few tenths of a ppm.
  EXPECT_GT(Testing::AnalyteRmsPpm(
                run,
                [&] {
                  std::vector<std::vector<double>> measured;
                  for (const auto& spectrum : run.spectra) measured.push_back(spectrum.mz);
                  return measured;
                }(),
                1),
            3.0);
  // The bound of 3 ppm before correction keeps these two from passing on a run that had no error
  // to begin with. The last argument is the MS level whose analytes are measured.
  EXPECT_LT(Testing::AnalyteRmsPpm(run, corrected, 1), 0.4);
  EXPECT_LT(Testing::AnalyteRmsPpm(run, corrected, 2), 0.4);

  const std::string written = Testing::ReadWholeFile(out);
  EXPECT_NE(written.find("MS:1001485"), std::string::npos);  // m/z calibration recorded
  EXPECT_NE(written.find("tavix-calib"), std::string::npos);
  // `rfind` with position 0 can match at the start alone, so this asks whether the plot begins
  // with an XML declaration.
  EXPECT_EQ(Testing::ReadWholeFile(plot).rfind("<?xml", 0), 0U);
}

TEST(RecalibrateCommandTest, ARefusedRecalibrationWritesNothingUnlessForced) {
  ScopedTempDir folder;
  SyntheticRunSettings settings = Small();
  // Without drift and without the cycling offset there is next to nothing to correct, so the run
  // fails the gate on the lock masses' median error.
  settings.driftScale = 0.0;
  settings.hvacPpm = 0.0;
  const SyntheticRun run = MakeSyntheticRun(settings);
  const std::string in = folder.Write("run.mzML", SyntheticRunMzml(run));
  const std::string locks = folder.Write("locks.csv", LockTable(run));
  const std::string out = (folder.Path() / "out.mzML").string();
  const std::string qc = (folder.Path() / "qc.csv").string();
  const std::vector<std::string> arguments = {
      "recalibrate", "--in", in, "--lock-masses", locks, "--out", out, "--qc", qc, "--json"};
  const HostRun refused = RunInProcess(arguments);
  EXPECT_EQ(refused.code, kExitQualityGate);
  // Compared as a prefix, because the measured figures that follow depend on the synthetic run.
  EXPECT_EQ(refused.err.rfind("tavix-calib: error: recalibration refused: the lock masses' "
                              "median |error| after",
                              0),
            0U)
      << refused.err;
  EXPECT_NE(refused.err.find("; --force writes the corrected run anyway\n"), std::string::npos);
  // A refusal still prints the JSON summary on standard output, while the reason goes to standard
  // error.
  const nlohmann::json summary = nlohmann::json::parse(refused.out);
  EXPECT_FALSE(summary["written"].get<bool>());
  EXPECT_EQ(summary["failedGates"].size(), 1U);
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_FALSE(std::filesystem::exists(qc));

  // The same arguments plus --force, so any difference in outcome comes from that flag. The gate
  // still fails, but is now reported as a warning, and both files are written.
  std::vector<std::string> forced = arguments;
  forced.push_back("--force");
  const HostRun written = RunInProcess(forced);
  EXPECT_EQ(written.code, kExitSuccess) << written.err;
  EXPECT_EQ(written.err.rfind("tavix-calib: warning: forced past: the lock masses' median", 0), 0U)
      << written.err;
  EXPECT_TRUE(nlohmann::json::parse(written.out)["written"].get<bool>());
  EXPECT_TRUE(std::filesystem::exists(out));
  EXPECT_TRUE(std::filesystem::exists(qc));
}

TEST(RecalibrateCommandTest, BadInputGetsOneClearMessageAndWritesNothing) {
  ScopedTempDir folder;
  SyntheticRunSettings settings = Small();
  settings.ms1Spectra = 10;
  SyntheticRun run = MakeSyntheticRun(settings);
  const std::string locks = folder.Write("locks.csv", LockTable(run));
  const std::string farLocks = folder.Write("far.csv", "name,mz\nfar,5000\n");
  const std::string good = folder.Write("run.mzML", SyntheticRunMzml(run));
  const std::string noTimes = folder.Write("no-times.mzML", SyntheticRunMzml(run, false));
  SyntheticRun onlyMs2 = run;
  // The peaks stay as they were and the level alone changes, so the missing MS1 spectra are the
  // one thing wrong with this input.
  for (Testing::SyntheticSpectrum& spectrum : onlyMs2.spectra) spectrum.msLevel = 2;
  const std::string noMs1 = folder.Write("ms2.mzML", SyntheticRunMzml(onlyMs2));
  // Shared by the cases and checked after each one, so a file left behind by one case would fail
  // the later ones too.
  const std::string out = (folder.Path() / "out.mzML").string();
  struct TestCase {
    std::vector<std::string> arguments;  // after "recalibrate"
    int code;
    std::string message;  // the whole standard error
  };
  const TestCase kCases[] = {
      {{"--in", noTimes, "--lock-masses", locks, "--out", out},
       kExitDataError,
       "tavix-calib: error: " + noTimes +
           ": spectrum 'scan=1' (index 0): the MS1 spectrum has no retention time (scan start "
           "time); recalibrating over retention time needs one for every MS1 spectrum\n"},
      {{"--in", noMs1, "--lock-masses", locks, "--out", out},
       kExitDataError,
       "tavix-calib: error: " + noMs1 + ": the run has no MS1 spectra\n"},
      {{"--in", good, "--lock-masses", farLocks, "--out", out},
       kExitDataError,
       "tavix-calib: error: " + farLocks +
           ": no lock mass lies within the m/z range of the run's MS1 spectra"},
      {{"--in", "-", "--lock-masses", locks, "--out", out},
       kExitUsageError,
       "tavix-calib: error: --in: the run is read twice (the lock masses first, then the "
       "correction), so it cannot come from standard input\n"},
      {{"--in", good, "--lock-masses", locks, "--out", good}, kExitUsageError, ""},
      {{"--in", good, "--lock-masses", locks, "--out", out, "--ppm-model", "cubic"},
       kExitUsageError,
       "tavix-calib: error: --ppm-model: 'cubic' is no model (expected constant, linear or "
       "quadratic)\n"},
      {{"--in", good, "--lock-masses", locks, "--out", out, "--min-locks", "2.5"},
       kExitUsageError,
       "tavix-calib: error: --min-locks: '2.5' is no whole number from 1 to 1000\n"},
  };
  for (const TestCase& test : kCases) {
    std::vector<std::string> arguments = {"recalibrate"};
    arguments.insert(arguments.end(), test.arguments.begin(), test.arguments.end());
    const HostRun result = RunInProcess(arguments);
    EXPECT_EQ(result.code, test.code) << result.err;
    // The message is compared as a prefix. The case that names its input as the output has an
    // empty message, which matches any text, so there the exit code and the empty standard output
    // decide.
    EXPECT_EQ(result.err.rfind(test.message, 0), 0U) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(std::filesystem::exists(out)) << result.err;
  }
}

/// The error reading `path` front to back with MzmlReader gives; empty when it gives none.
std::string ReaderFailure(const std::string& path) {
  // Opening the file is inside the try block as well, so a `DataError` from there is returned too.
  // Exceptions of other types pass through and fail the calling test.
  try {
    InputFile file(path);
    MzmlReader reader(file, file.Name());
    MzmlRecord record;
    // The records are thrown away: reading to the end is what brings a damaged one to light.
    while (reader.Next(record)) {
    }
  } catch (const DataError& error) {
    return error.what();
  }
  return "";
}

TEST(RecalibrateCommandTest, ARunIsRecalibratedAlikeWhetherItsSpectraCanBeCutFromItsBytesOrNot) {
  // The first pass cuts the spectra at their start tags where the file allows it, and reads
  // the file front to back where it does not (here: a comment, which the output copies).
  ScopedTempDir folder;
  const SyntheticRun run = MakeSyntheticRun(Small());
  const std::string text = SyntheticRunMzml(run);
  const std::string comment = "<!-- a comment the cut cannot see past -->";
  std::string commented = text;
  // The trailing space in the search text skips `<spectrumList`, so the comment lands directly
  // before the first spectrum.
  commented.insert(commented.find("<spectrum "), comment);
  const std::string locks = folder.Write("locks.csv", LockTable(run));
  std::string outputs[2];
  std::string qcs[2];
  const std::string ins[2] = {folder.Write("cut.mzML", text),
                              folder.Write("commented.mzML", commented)};
  for (int i = 0; i < 2; ++i) {
    const std::string out = (folder.Path() / ("out" + std::to_string(i) + ".mzML")).string();
    const std::string qc = (folder.Path() / ("qc" + std::to_string(i) + ".csv")).string();
    const HostRun result = RunInProcess(
        {"recalibrate", "--in", ins[i], "--lock-masses", locks, "--out", out, "--qc", qc});
    ASSERT_EQ(result.code, kExitSuccess) << result.err;
    outputs[i] = Testing::ReadWholeFile(out);
    qcs[i] = Testing::ReadWholeFile(qc);
  }
  // The two inputs have different names, so equal text also requires that the QC table does not
  // depend on the name of the run's file.
  EXPECT_EQ(qcs[0], qcs[1]);
  const std::size_t at = outputs[1].find(comment);
  ASSERT_NE(at, std::string::npos);
  // `erase` changes the string in place and returns it. With the comment cut out, the second
  // output must equal the first byte for byte.
  EXPECT_EQ(outputs[1].erase(at, comment.size()), outputs[0]);
}

TEST(RecalibrateCommandTest, ADamagedMsnSpectrumTheFirstPassDoesNotReadWholeStillFailsTheRun) {
  ScopedTempDir folder;
  const SyntheticRun run = MakeSyntheticRun(Small());
  std::string text = SyntheticRunMzml(run);
  // Finds the first binary array after the start of scan 2; the 8 is the length of `<binary>`, so
  // the position is that of the first encoded character.
  const std::size_t binary = text.find("<binary>", text.find("id=\"scan=2\"")) + 8;
  // An exclamation mark is not in the base64 alphabet. Four characters replace four, so the file's
  // length and its byte offsets stay the same and the damage lies in the content alone.
  text.replace(binary, 4, "!!!!");
  const std::string in = folder.Write("run.mzML", text);
  const std::string locks = folder.Write("locks.csv", LockTable(run));
  const std::string out = (folder.Path() / "out.mzML").string();
  const std::string expected = ReaderFailure(in);
  // Needed before the comparison below: an empty `expected` would be found in any error text, and
  // the test would then prove nothing.
  ASSERT_NE(expected.find("spectrum 'scan=2'"), std::string::npos) << expected;
  const HostRun result =
      RunInProcess({"recalibrate", "--in", in, "--lock-masses", locks, "--out", out});
  EXPECT_EQ(result.code, kExitDataError) << result.err;
  // The command must give the same message as a plain front-to-back read, including the spectrum
  // it names.
  EXPECT_NE(result.err.find(expected), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace Tavix::Host
