// Round 1 of matching: a consensus over candidate matches of a low-order correction of the
// starting law.
#include "host/calibrate/StartSearch.h"

#include <Eigen/QR>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "host/fit/TimeLaw.h"
#include "host/fit/WeightedLawFit.h"

namespace Tavix::Host {
namespace {

constexpr double kPpm = 1e-6;
/// The fixed seed of the drawn hypotheses: the same draws, so the same result, on every run and
/// platform (std::mt19937_64 is fixed by the standard).
constexpr std::uint64_t kHypothesisSeed = 20270101;
/// Refinement rounds of one hypothesis at most; the agreeing set stops growing after a few.
constexpr int kRefinementRounds = 10;
/// The correction's terms, as indices of the law's constants: c1 (an offset in time), c2 (a
/// scale, the drift of flight length or voltage) and, for tof2, c4 (the smooth term a tof1-like
/// start of a tof2 instrument lacks).
constexpr std::size_t kCorrectionTerms[] = {0, 1, 3};
constexpr std::size_t kTof1CorrectionTerms = 2;
constexpr std::size_t kTof2CorrectionTerms = 3;
/// The relative rank tolerance of the correction's least squares.
constexpr double kRankTolerance = 1e-12;

/// An isotope test not made yet.
constexpr signed char kUnknown = -1;

/// One calibrant as the search sees it.
struct Site {
  std::size_t calibrant = 0;
  double mass = 0.0;
  double startTime = 0.0;   // under the starting law
  double scale = 0.0;       // ppm of m/z per ns of flight time there
  double startSlope = 0.0;  // dt/dm of the starting law there, ns/Da
  double terms[kTof2CorrectionTerms] = {};
  double low = 0.0;  // the window, ns
  double high = 0.0;
  /// Its candidates, ascending: copies, as an isotope query beyond the peaks sorted so far
  /// sorts them all and moves every position.
  std::vector<SortedPeaks::Entry> candidates;
  /// Per candidate: whether it lies one isotope spacing above another peak (IsotopeUnderStart),
  /// found when first asked: kUnknown until then.
  mutable std::vector<signed char> isotope;
  std::size_t Count() const { return candidates.size(); }
};

struct Correction {
  double delta[kTof2CorrectionTerms] = {};
  std::size_t terms = 0;
};

/// What a correction gathers.
struct Score {
  std::size_t agreeing = 0;
  double squares = 0.0;
  std::vector<std::size_t> positions;  // per site: the agreeing candidate's index, or kNone
  std::vector<std::size_t> inBand;     // per site: peaks within the band
  bool Beats(const Score& other) const {
    return agreeing > other.agreeing || (agreeing == other.agreeing && squares < other.squares);
  }
};

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

class Search {
 public:
  Search(const SortedPeaks& peaks, const std::vector<double>& masses,
         CalibrationUnderFit& calibration, double windowPpm)
      : m_peaks(peaks),
        m_model(calibration.Model()),
        m_start(calibration.Constants()),
        m_windowPpm(windowPpm) {
    m_terms = m_model == TimeLawModel::kTOF1 ? kTof1CorrectionTerms : kTof2CorrectionTerms;
    const std::vector<RawRange> windows =
        WindowRawRanges(masses, calibration, MatchWindow{0.0, windowPpm});
    const std::vector<double> scales = PpmRowScales(m_model, m_start, masses);
    for (std::size_t c = 0; c < masses.size(); ++c) {
      Site site;
      site.calibrant = c;
      site.mass = masses[c];
      site.startTime = EvaluateTimeLaw(m_model, m_start, masses[c]);
      site.scale = scales[c];
      site.startSlope = TimeLawSlope(m_model, m_start, masses[c]);
      for (std::size_t j = 0; j < kTof2CorrectionTerms; ++j) {
        site.terms[j] = LawTerm(kCorrectionTerms[j], masses[c]);
      }
      site.low = windows[c].low;
      site.high = windows[c].high;
      const auto [first, last] = peaks.Within(site.low, site.high);
      for (std::size_t position = first; position < last; ++position) {
        site.candidates.push_back(
            SortedPeaks::Entry{peaks.Raw(position), peaks.InputIndex(position)});
      }
      site.isotope.assign(site.candidates.size(), kUnknown);
      m_sites.push_back(std::move(site));
    }
  }

  /// Whether the peak at `raw`, a candidate of `site`, lies kIsotopeSpacingDa above another peak
  /// under the starting law: within kIsotopeMatchPpm, widened by the share of the spacing the
  /// start may be off (its window), as the start's scale may be off by that much.
  bool IsotopeUnderStart(const Site& site, double raw) const {
    const double slope = site.startSlope;
    if (!(slope > 0.0)) return false;
    const double mass = site.mass + (raw - site.startTime) / slope;
    const double parentMass = mass - kIsotopeSpacingDa;
    if (!(parentMass > 0.0)) return false;
    const double parent = raw - (EvaluateTimeLaw(m_model, m_start, mass) -
                                 EvaluateTimeLaw(m_model, m_start, parentMass));
    const double toleranceDa =
        kPpm * (kIsotopeMatchPpm * parentMass + m_windowPpm * kIsotopeSpacingDa);
    const double tolerance = toleranceDa * TimeLawSlope(m_model, m_start, parentMass);
    return m_peaks.AnyWithin(parent - tolerance, parent + tolerance);
  }

  const std::vector<Site>& Sites() const { return m_sites; }
  std::size_t Terms() const { return m_terms; }

  std::vector<double> ConstantsOf(const Correction& correction) const {
    std::vector<double> constants = m_start;
    for (std::size_t j = 0; j < correction.terms; ++j) {
      constants[kCorrectionTerms[j]] += correction.delta[j];
    }
    return constants;
  }

  double Predicted(const Site& site, const Correction& correction) const {
    double time = site.startTime;
    for (std::size_t j = 0; j < correction.terms; ++j) time += correction.delta[j] * site.terms[j];
    return time;
  }

  Score Evaluate(const Correction& correction) const {
    Score score;
    score.positions.assign(m_sites.size(), kNone);
    score.inBand.assign(m_sites.size(), 0);
    for (std::size_t s = 0; s < m_sites.size(); ++s) {
      const Site& site = m_sites[s];
      if (site.candidates.empty()) continue;
      const double predicted = Predicted(site, correction);
      const double band = kStartAgreementPpm / site.scale;
      const double low = std::max(site.low, predicted - band);
      const double high = std::min(site.high, predicted + band);
      if (!(low <= high)) continue;
      const auto byRaw = [](const SortedPeaks::Entry& peak, double value) {
        return peak.raw < value;
      };
      const auto begin = site.candidates.begin();
      const auto first = static_cast<std::size_t>(
          std::lower_bound(begin, site.candidates.end(), low, byRaw) - begin);
      std::size_t last = first;
      while (last < site.Count() && site.candidates[last].raw <= high) ++last;
      score.inBand[s] = last - first;
      // The nearest peak in the band that is no other peak's isotope peak.
      std::size_t best = kNone;
      double bestDistance = 0.0;
      for (std::size_t c = first; c < last; ++c) {
        const double raw = site.candidates[c].raw;
        const double distance = std::fabs(raw - predicted);
        if (best != kNone && distance >= bestDistance) continue;
        if (site.isotope[c] == kUnknown) site.isotope[c] = IsotopeUnderStart(site, raw) ? 1 : 0;
        if (site.isotope[c] == 1) continue;
        best = c;
        bestDistance = distance;
      }
      if (best == kNone) continue;
      const double ppm = bestDistance * site.scale;
      score.positions[s] = best;
      ++score.agreeing;
      score.squares += ppm * ppm;
    }
    return score;
  }

  /// The correction through `count` (site, position) pairs; false when they do not fix it.
  bool Solve(const std::size_t* sites, const std::size_t* positions, std::size_t count,
             Correction& correction) const {
    Eigen::MatrixXd design(static_cast<Eigen::Index>(count), static_cast<Eigen::Index>(count));
    Eigen::VectorXd offsets(static_cast<Eigen::Index>(count));
    for (std::size_t i = 0; i < count; ++i) {
      const Site& site = m_sites[sites[i]];
      for (std::size_t j = 0; j < count; ++j) {
        design(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) =
            site.terms[j] * site.scale;
      }
      offsets(static_cast<Eigen::Index>(i)) =
          (site.candidates[positions[i]].raw - site.startTime) * site.scale;
    }
    return SolveInto(design, offsets, count, correction);
  }

  /// The weighted least-squares correction of `terms` terms through the agreeing peaks.
  bool Refine(const Score& score, std::size_t terms, Correction& correction) const {
    if (score.agreeing < terms + 1) return false;
    Eigen::MatrixXd design(static_cast<Eigen::Index>(score.agreeing),
                           static_cast<Eigen::Index>(terms));
    Eigen::VectorXd offsets(static_cast<Eigen::Index>(score.agreeing));
    Eigen::Index row = 0;
    for (std::size_t s = 0; s < m_sites.size(); ++s) {
      if (score.positions[s] == kNone) continue;
      const Site& site = m_sites[s];
      for (std::size_t j = 0; j < terms; ++j) {
        design(row, static_cast<Eigen::Index>(j)) = site.terms[j] * site.scale;
      }
      offsets(row) = (site.candidates[score.positions[s]].raw - site.startTime) * site.scale;
      ++row;
    }
    return SolveInto(design, offsets, terms, correction);
  }

 private:
  static bool SolveInto(Eigen::MatrixXd& design, const Eigen::VectorXd& offsets, std::size_t terms,
                        Correction& correction) {
    Eigen::VectorXd norms(design.cols());
    for (Eigen::Index j = 0; j < design.cols(); ++j) {
      norms(j) = design.col(j).norm();
      if (!(norms(j) > 0.0) || !std::isfinite(norms(j))) return false;
      design.col(j) /= norms(j);
    }
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(design);
    qr.setThreshold(kRankTolerance);
    if (qr.rank() < design.cols()) return false;
    const Eigen::VectorXd solution = qr.solve(offsets);
    correction = Correction{};
    correction.terms = terms;
    for (std::size_t j = 0; j < terms; ++j) {
      correction.delta[j] =
          solution(static_cast<Eigen::Index>(j)) / norms(static_cast<Eigen::Index>(j));
      if (!std::isfinite(correction.delta[j])) return false;
    }
    return true;
  }

  const SortedPeaks& m_peaks;
  TimeLawModel m_model;
  std::vector<double> m_start;
  double m_windowPpm;
  std::size_t m_terms = 0;
  std::vector<Site> m_sites;
};

/// A hypothesis: the candidates it goes through.
struct Hypothesis {
  std::size_t count = 0;
  std::size_t sites[kTof2CorrectionTerms] = {};
  std::size_t positions[kTof2CorrectionTerms] = {};
};

/// Every choice of hypothesis.count candidates of distinct sites (from withCandidates[from] on)
/// that extends the first `depth` of `hypothesis`.
void EnumerateHypotheses(const std::vector<Site>& sites,
                         const std::vector<std::size_t>& withCandidates, std::size_t from,
                         std::size_t depth, Hypothesis& hypothesis, std::vector<Hypothesis>& out) {
  if (depth == hypothesis.count) {
    out.push_back(hypothesis);
    return;
  }
  for (std::size_t a = from; a < withCandidates.size(); ++a) {
    const Site& site = sites[withCandidates[a]];
    hypothesis.sites[depth] = withCandidates[a];
    for (std::size_t c = 0; c < site.Count(); ++c) {
      hypothesis.positions[depth] = c;
      EnumerateHypotheses(sites, withCandidates, a + 1, depth + 1, hypothesis, out);
    }
  }
}

/// Every choice of `count` candidates of distinct sites when there are at most kStartHypotheses,
/// else that many drawn with the fixed seed.
std::vector<Hypothesis> Hypotheses(const std::vector<Site>& sites, std::size_t count,
                                   std::size_t budget) {
  std::vector<std::size_t> withCandidates;
  double p1 = 0.0;
  double p2 = 0.0;
  double p3 = 0.0;
  for (std::size_t s = 0; s < sites.size(); ++s) {
    const auto n = static_cast<double>(sites[s].Count());
    if (n == 0.0) continue;
    withCandidates.push_back(s);
    p1 += n;
    p2 += n * n;
    p3 += n * n * n;
  }
  std::vector<Hypothesis> hypotheses;
  if (withCandidates.size() < count) return hypotheses;
  // The elementary symmetric sums of the candidate counts: the number of such choices.
  const double choices =
      count == 2 ? (p1 * p1 - p2) / 2.0 : (p1 * p1 * p1 - 3.0 * p1 * p2 + 2.0 * p3) / 6.0;
  if (choices <= static_cast<double>(budget)) {
    Hypothesis hypothesis;
    hypothesis.count = count;
    EnumerateHypotheses(sites, withCandidates, 0, 0, hypothesis, hypotheses);
    return hypotheses;
  }
  std::mt19937_64 engine(kHypothesisSeed + count);
  while (hypotheses.size() < budget) {
    Hypothesis h;
    h.count = count;
    std::size_t chosen = 0;
    while (chosen < count) {
      const std::size_t site = withCandidates[engine() % withCandidates.size()];
      if (std::find(h.sites, h.sites + chosen, site) != h.sites + chosen) continue;
      h.sites[chosen] = site;
      h.positions[chosen] = static_cast<std::size_t>(engine() % sites[site].Count());
      ++chosen;
    }
    hypotheses.push_back(h);
  }
  return hypotheses;
}

}  // namespace

std::size_t LeastAgreeing(TimeLawModel model, std::size_t calibrants, double expectedByChance) {
  const std::size_t byShare =
      static_cast<std::size_t>(std::ceil(kLeastAgreeingShare * static_cast<double>(calibrants)));
  const auto byChance = static_cast<std::size_t>(std::ceil(kChanceFactor * expectedByChance));
  return std::max({ConstantCount(model) + 2, byShare, byChance});
}

bool HasPeakOneIsotopeBelow(const SortedPeaks& peaks, TimeLawModel model,
                            const std::vector<double>& constants, double mass, double raw) {
  const double slope = TimeLawSlope(model, constants, mass);
  if (!(slope > 0.0)) return false;
  // The peak's own m/z to first order, then the flight-time step of one isotope spacing there.
  const double peakMass = mass + (raw - EvaluateTimeLaw(model, constants, mass)) / slope;
  const double parentMass = peakMass - kIsotopeSpacingDa;
  if (!(parentMass > 0.0)) return false;
  const double parent = raw - (EvaluateTimeLaw(model, constants, peakMass) -
                               EvaluateTimeLaw(model, constants, parentMass));
  const double tolerance =
      kIsotopeMatchPpm * kPpm * parentMass * TimeLawSlope(model, constants, parentMass);
  return peaks.AnyWithin(parent - tolerance, parent + tolerance);
}

std::vector<RawRange> StartSearchRanges(const std::vector<double>& referenceMasses,
                                        CalibrationUnderFit& calibration, double halfWidthPpm) {
  std::vector<RawRange> ranges =
      WindowRawRanges(referenceMasses, calibration, MatchWindow{0.0, halfWidthPpm});
  std::vector<double> parents;
  for (const double mass : referenceMasses) {
    if (mass > kIsotopeSpacingDa) parents.push_back(mass - kIsotopeSpacingDa);
  }
  const std::vector<RawRange> below =
      WindowRawRanges(parents, calibration, MatchWindow{0.0, halfWidthPpm});
  ranges.insert(ranges.end(), below.begin(), below.end());
  return MergeRanges(std::move(ranges));
}

StartConsensus SearchStart(const SortedPeaks& peaks, const std::vector<double>& referenceMasses,
                           CalibrationUnderFit& calibration, double startWindowPpm) {
  const Search search(peaks, referenceMasses, calibration, startWindowPpm);
  const std::vector<Site>& sites = search.Sites();

  StartConsensus result;
  result.constants = calibration.Constants();
  result.matches.assign(referenceMasses.size(), CalibrantMatch{});
  for (const Site& site : sites) {
    const double share = kStartAgreementPpm / startWindowPpm;
    result.expectedByChance += std::min(1.0, share * static_cast<double>(site.Count()));
  }

  // The hypotheses, scored; the best kRefinedHypotheses kept in order.
  struct Ranked {
    Score score;
    Correction correction;
  };
  std::vector<Ranked> best;
  const auto keep = [&best](Ranked ranked) {
    auto place = std::find_if(best.begin(), best.end(), [&ranked](const Ranked& kept) {
      return ranked.score.Beats(kept.score);
    });
    if (place == best.end() && best.size() >= kRefinedHypotheses) return;
    best.insert(place, std::move(ranked));
    if (best.size() > kRefinedHypotheses) best.pop_back();
  };
  // Candidates so dense that more calibrants would agree by chance than the consensus gate
  // allows leave nothing to find: a few hypotheses then give the forced run its matches.
  result.hopeless =
      kChanceFactor * result.expectedByChance > static_cast<double>(referenceMasses.size());
  const std::size_t budget = result.hopeless ? kHopelessHypotheses : kStartHypotheses;
  for (std::size_t count = 2; count <= search.Terms(); ++count) {
    for (const Hypothesis& hypothesis : Hypotheses(sites, count, budget)) {
      Correction correction;
      if (!search.Solve(hypothesis.sites, hypothesis.positions, hypothesis.count, correction)) {
        continue;
      }
      keep(Ranked{search.Evaluate(correction), correction});
    }
  }
  if (best.empty()) return result;

  // Each kept one refined until its agreeing set stops growing.
  Ranked winner;
  bool found = false;
  for (Ranked& ranked : best) {
    for (int round = 0; round < kRefinementRounds; ++round) {
      Correction refined;
      const std::size_t terms = std::min(search.Terms(), ranked.score.agreeing - 1);
      if (ranked.score.agreeing < 3 || !search.Refine(ranked.score, terms, refined)) break;
      Score score = search.Evaluate(refined);
      if (!score.Beats(ranked.score)) break;
      ranked = Ranked{std::move(score), refined};
    }
    if (!found || ranked.score.Beats(winner.score)) {
      winner = ranked;
      found = true;
    }
  }

  // One calibrant per peak: a peak two calibrants agree on goes to the nearer one.
  const Correction& correction = winner.correction;
  std::vector<std::pair<double, std::size_t>> claims;  // (distance in ppm, site)
  for (std::size_t s = 0; s < sites.size(); ++s) {
    if (winner.score.positions[s] == kNone) continue;
    const double predicted = search.Predicted(sites[s], correction);
    claims.emplace_back(
        std::fabs(sites[s].candidates[winner.score.positions[s]].raw - predicted) * sites[s].scale,
        s);
  }
  std::sort(claims.begin(), claims.end());
  std::vector<std::size_t> taken;
  for (const auto& [distance, s] : claims) {
    const Site& site = sites[s];
    const SortedPeaks::Entry& peak = site.candidates[winner.score.positions[s]];
    if (std::find(taken.begin(), taken.end(), peak.inputIndex) != taken.end()) continue;
    taken.push_back(peak.inputIndex);
    CalibrantMatch& match = result.matches[site.calibrant];
    match.peak = peak.inputIndex;
    match.raw = peak.raw;
    match.offsetPpm = (match.raw - site.startTime) * site.scale;
    match.peaksInWindow = winner.score.inBand[s];
    ++result.agreeing;
  }
  result.constants = search.ConstantsOf(correction);
  return result;
}

}  // namespace Tavix::Host
