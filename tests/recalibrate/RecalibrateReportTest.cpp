// Tests of what recalibrate prints and writes besides the run: the summary as text and JSON, the
// QC table and the plot, on a small synthetic run.
#include "host/recalibrate/RecalibrateReport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "SyntheticRun.h"
#include "calibrate/CalibrateTestSupport.h"
#include "host/recalibrate/RecalibratePlot.h"

namespace Tavix::Host {
namespace {

using Testing::MakeSyntheticRun;
using Testing::SyntheticRun;
using Testing::SyntheticRunSettings;
using Testing::TestComponents;

/// A recalibrated run of 120 MS1 spectra, one of them with an id that needs quoting in CSV.
RecalibrateSummary SmallSummary() {
  SyntheticRunSettings settings;
  // A spectrum lies at the middle of its cycle, and a cycle is 720 s / 120 = 6 s, so the MS1 times
  // are 3, 9, 15 s and so on. The QC table test relies on the first two.
  settings.ms1Spectra = 120;
  settings.durationSeconds = 720.0;
  const SyntheticRun run = MakeSyntheticRun(settings);
  LockMassSurvey survey(run.locks, 25.0);
  // The index counts MS2 spectra too, two after each MS1 spectrum by default, so the MS1 spectra
  // sit at 0, 3, 6 and would be called scan=1, scan=4, scan=7. The first gets a comma and quotes
  // added to its id.
  for (std::size_t s = 0; s < run.spectra.size(); ++s) {
    if (run.spectra[s].msLevel != 1) continue;
    survey.AddSpectrum(s == 0 ? "scan=1, \"first\"" : "scan=" + std::to_string(s + 1),
                       run.spectra[s].rtSeconds, run.spectra[s].mz);
  }
  CorrectionChain chain(TestComponents());
  DriftFitSettings fit;
  fit.chooseWindow = true;
  RecalibrateSummary summary;
  // The tests below look for this name and the lock table's in the JSON and the text, so they have
  // to change together.
  summary.runName = "run.mzML";
  summary.lockTableName = "locks.csv";
  summary.outPath = "out.mzML";
  // Has to equal the tolerance given to the survey above, as it is set here separately.
  summary.matchPpm = 25.0;
  summary.locks = run.locks;
  summary.spectrumIds = survey.Ids();
  summary.times = survey.Times();
  // 120 MS1 spectra with the default two MS2 spectra each, and one precursor per MS2 spectrum.
  summary.msnSpectra = 240;
  summary.precursors = 240;
  summary.recalibration =
      Recalibrate(survey, fit, chain, *TestComponents().utilities, "run.mzML", "locks.csv");
  return summary;
}

TEST(RecalibrateReportTest, TheJsonSummaryHoldsEveryFigureAndOneEntryPerLockMass) {
  const RecalibrateSummary summary = SmallSummary();
  const nlohmann::json json = nlohmann::json::parse(FormatRecalibrateJson(summary));
  const Recalibration& r = summary.recalibration;
  EXPECT_EQ(json["run"], "run.mzML");
  EXPECT_EQ(json["ppmModel"], "quadratic");
  EXPECT_EQ(json["ms1Spectra"], 120);
  EXPECT_EQ(json["msnSpectra"], 240);
  EXPECT_EQ(json["locksFound"], r.points.size());
  EXPECT_EQ(json["locksUsed"].get<std::size_t>() + json["locksRejected"].get<std::size_t>(),
            r.points.size());
  // A spectrum's model is its own, its neighbourhood's or the nearest one's, so the three counts
  // must add up to all the MS1 spectra.
  EXPECT_EQ(json["ownModels"].get<std::size_t>() + json["neighbourhoodModels"].get<std::size_t>() +
                json["nearestModels"].get<std::size_t>(),
            120U);
  // Compared exactly, so the JSON has to carry enough digits for the parsed double to equal the
  // summary's.
  EXPECT_EQ(json["before"]["medianPpm"].get<double>(), r.before.spread.median);
  EXPECT_EQ(json["after"]["madPpm"].get<double>(), r.after.spread.ScaledMad());
  EXPECT_EQ(json["leaveOneOutPpm"].get<double>(), r.leaveOneOutPpm);
  EXPECT_EQ(json["rtWindowSeconds"].get<double>(), r.settings.rtWindowSeconds);
  // One period per coefficient of the quadratic, a0 to a2; the assertion ends the test before a
  // missing entry is indexed.
  ASSERT_EQ(json["smoothing"]["cutoffPeriodSeconds"].size(), 3U);
  EXPECT_EQ(json["smoothing"]["cutoffPeriodSeconds"][0].get<double>(), r.cutoffPeriodSeconds[0]);
  EXPECT_EQ(json["smoothing"]["penaltyWeights"][2].get<double>(), (*r.settings.penalty)[2]);
  ASSERT_EQ(json["perLockMass"].size(), 8U);
  EXPECT_EQ(json["perLockMass"][0]["name"], "lock 1");
  EXPECT_TRUE(json["failedGates"].empty());
}

TEST(RecalibrateReportTest, TheQcTableHasOneLinePerMs1SpectrumAndQuotesIdsThatNeedIt) {
  const RecalibrateSummary summary = SmallSummary();
  std::istringstream lines(FormatRecalibrateQc(summary));
  std::string line;
  // Takes the header off the stream, so that the loop further down collects data rows only.
  std::getline(lines, line);
  EXPECT_EQ(line,
            "spectrum,id,rtSeconds,locksFound,locksUsed,model,a0,a1,a2,medianBeforePpm,"
            "medianAfterPpm");
  std::vector<std::string> rows;
  while (std::getline(lines, line)) rows.push_back(line);
  ASSERT_EQ(rows.size(), 120U);
  // rfind at position 0 tests for a prefix. The id contains a comma and quotes, so the field is
  // quoted and its inner quotes are doubled; the time, 3 s, follows it.
  EXPECT_EQ(rows[0].rfind("0,\"scan=1, \"\"first\"\"\",3,", 0), 0U) << rows[0];
  // The first column counts MS1 spectra but the id counts all spectra, hence 1 beside scan=4. The
  // time is 1.5 cycles of 6 s.
  EXPECT_EQ(rows[1].rfind("1,scan=4,9,", 0), 0U) << rows[1];
}

TEST(RecalibrateReportTest, TheTextAndThePlotShowTheFiguresAndTheCounts) {
  const RecalibrateSummary summary = SmallSummary();
  const std::string text = FormatRecalibrateText(summary);
  // Only fixed wording and the counts of the lock table are searched for, so the fitted figures
  // are free to vary.
  for (const char* part :
       {"Recalibration of run.mzML with the lock masses of locks.csv (8 lock masses, 8 within",
        "Lock-mass errors of the ", "median |error|", "Leave-one-lock-mass-out error: ",
        "penalized smoothing over retention time", "chosen by restricted maximum likelihood"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }
  const std::string svg = RenderRecalibratePlot(summary);
  EXPECT_EQ(svg.rfind("<?xml", 0), 0U);
  EXPECT_NE(svg.find("120 MS1 spectra, " + std::to_string(summary.recalibration.usedPoints) +
                     " lock masses used"),
            std::string::npos);
  EXPECT_NE(svg.find("retention time [min]"), std::string::npos);
  EXPECT_NE(svg.find("fitted drift at m/z"), std::string::npos);
  // The closing tag and its newline are seven characters; nothing may follow them.
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

}  // namespace
}  // namespace Tavix::Host
