// The robust fit: least trimmed squares for a start, then weighted least squares with each
// calibrant judged by its studentized error.
#include "host/calibrate/OutlierRejection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>

#include "host/fit/StudentT.h"
#include "host/fit/TimeLawFit.h"
#include "host/fit/WeightedLawFit.h"
#include "host/support/Failures.h"
#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

constexpr int kReasonDecimals = 2;
/// 1 - leverage below this: the point alone fixes the law at its mass and tells nothing.
constexpr double kSmallestFreedom = 1e-9;
/// The fixed seed of the drawn elemental subsets: the same subsets, so the same result, on
/// every run and platform (std::mt19937_64 is fixed by the standard).
constexpr std::uint64_t kTrimmedSeed = 20250101;
/// Concentration steps given to every start before only the best kKeptStarts go on.
constexpr int kFirstConcentrationSteps = 2;
constexpr std::size_t kKeptStarts = 10;
/// Concentration steps of a kept start at most; each lowers the trimmed sum, and they end at a
/// fixed point after a few.
constexpr int kMostConcentrationSteps = 50;
constexpr double kPi = 3.14159265358979323846;

/// The points as columns, with the row scales of the fit.
struct Problem {
  TimeLawModel model = TimeLawModel::kTOF2;
  LawBasis basis;
  std::size_t constants = 0;
  std::vector<double> raws;
  std::vector<double> masses;
  std::vector<double> scales;
};

WeightedLawFit FitRows(const Problem& problem, const std::vector<std::size_t>& rows) {
  std::vector<double> raws;
  std::vector<double> masses;
  std::vector<double> scales;
  for (const std::size_t i : rows) {
    raws.push_back(problem.raws[i]);
    masses.push_back(problem.masses[i]);
    scales.push_back(problem.scales[i]);
  }
  return WeightedLawFit(problem.basis, raws, masses, scales);
}

/// Weighted residuals of every point under `constants`: ppm of m/z when the rows are so scaled.
std::vector<double> Residuals(const Problem& problem, const std::vector<double>& constants) {
  std::vector<double> residuals(problem.raws.size());
  for (std::size_t i = 0; i < residuals.size(); ++i) {
    residuals[i] =
        (problem.raws[i] - EvaluateTimeLaw(problem.model, constants, problem.masses[i])) *
        problem.scales[i];
  }
  return residuals;
}

/// The `count` points with the smallest squared residuals (ties: the lower index), ascending
/// by index, and the sum of their squares.
struct Subset {
  std::vector<std::size_t> rows;
  double trimmedSum = 0.0;
};
Subset Smallest(const std::vector<double>& residuals, std::size_t count) {
  std::vector<std::size_t> order(residuals.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  const auto bySquare = [&residuals](std::size_t a, std::size_t b) {
    const double ra = residuals[a] * residuals[a];
    const double rb = residuals[b] * residuals[b];
    return ra < rb || (ra == rb && a < b);
  };
  std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count - 1),
                   order.end(), bySquare);
  order.resize(count);
  std::sort(order.begin(), order.end());
  Subset subset;
  subset.rows = std::move(order);
  for (const std::size_t i : subset.rows) subset.trimmedSum += residuals[i] * residuals[i];
  return subset;
}

/// Concentration steps from `subset`: fit it, keep the h smallest, until the subset stays.
Subset Concentrate(const Problem& problem, Subset subset, std::size_t h, int steps) {
  for (int step = 0; step < steps; ++step) {
    const WeightedLawFit fit = FitRows(problem, subset.rows);
    if (!fit.Determined()) return subset;
    Subset next = Smallest(Residuals(problem, fit.Constants()), h);
    const bool same = next.rows == subset.rows;
    subset = std::move(next);
    if (same) break;
  }
  return subset;
}

/// The elemental subsets the trimmed fit starts from: all of them when there are at most
/// kTrimmedStarts, else that many drawn with the fixed seed.
std::vector<std::vector<std::size_t>> ElementalSubsets(std::size_t n, std::size_t k) {
  std::vector<std::vector<std::size_t>> subsets;
  double combinations = 1.0;
  for (std::size_t i = 0; i < k; ++i) {
    combinations *= static_cast<double>(n - i) / static_cast<double>(i + 1);
  }
  if (combinations <= static_cast<double>(kTrimmedStarts)) {
    std::vector<std::size_t> subset(k);
    std::iota(subset.begin(), subset.end(), std::size_t{0});
    while (true) {
      subsets.push_back(subset);
      std::size_t place = k;
      while (place > 0 && subset[place - 1] == n - k + place - 1) --place;
      if (place == 0) break;
      ++subset[place - 1];
      for (std::size_t j = place; j < k; ++j) subset[j] = subset[j - 1] + 1;
    }
    return subsets;
  }
  std::mt19937_64 engine(kTrimmedSeed);
  while (subsets.size() < kDrawnTrimmedStarts) {
    std::vector<std::size_t> subset;
    while (subset.size() < k) {
      const auto index = static_cast<std::size_t>(engine() % n);
      if (std::find(subset.begin(), subset.end(), index) == subset.end()) subset.push_back(index);
    }
    std::sort(subset.begin(), subset.end());
    subsets.push_back(std::move(subset));
  }
  return subsets;
}

/// The least trimmed squares subset of h points.
Subset TrimmedSubset(const Problem& problem, std::size_t h) {
  std::vector<Subset> starts;
  for (const std::vector<std::size_t>& elemental :
       ElementalSubsets(problem.raws.size(), problem.constants)) {
    const WeightedLawFit fit = FitRows(problem, elemental);
    if (!fit.Determined()) continue;
    starts.push_back(Concentrate(problem, Smallest(Residuals(problem, fit.Constants()), h), h,
                                 kFirstConcentrationSteps));
  }
  const auto better = [](const Subset& a, const Subset& b) { return a.trimmedSum < b.trimmedSum; };
  std::stable_sort(starts.begin(), starts.end(), better);
  if (starts.size() > kKeptStarts) starts.resize(kKeptStarts);
  Subset best;
  bool found = false;
  for (Subset& start : starts) {
    Subset done = Concentrate(problem, std::move(start), h, kMostConcentrationSteps);
    if (!found || done.trimmedSum < best.trimmedSum) {
      best = std::move(done);
      found = true;
    }
  }
  return best;
}

/// The standard deviation of normal errors from the mean square of the h of n smallest: the
/// trimmed variance of a standard normal, 1 − 2qφ(q)/α with α = h/n and q = Φ⁻¹((1 + α)/2),
/// divides it out.
double TrimmedSpread(double trimmedSum, std::size_t h, std::size_t n, std::size_t k) {
  const double meanSquare = trimmedSum / static_cast<double>(h > k ? h - k : 1);
  const double share = static_cast<double>(h) / static_cast<double>(n);
  if (share >= 1.0) return std::sqrt(meanSquare);
  const double q = NormalQuantile((1.0 + share) / 2.0);
  const double density = std::exp(-q * q / 2.0) / std::sqrt(2.0 * kPi);
  return std::sqrt(meanSquare / (1.0 - 2.0 * q * density / share));
}

std::string SignedPpm(double value) {
  return (value >= 0.0 ? "+" : "") + FormatFixed(value, kReasonDecimals) + " ppm";
}

std::vector<std::size_t> RowsOf(const std::vector<bool>& used) {
  std::vector<std::size_t> rows;
  for (std::size_t i = 0; i < used.size(); ++i) {
    if (used[i]) rows.push_back(i);
  }
  return rows;
}

/// One point's judgement under the fit of the used points.
struct Judgement {
  double t = 0.0;      // studentized error
  double limit = 0.0;  // its t quantile
  double spreadPpm = 0.0;
  double dof = 0.0;
  double tail = 0.0;  // the two-sided tail of `limit`
  bool judged = false;
};

std::string ExclusionReason(double errorPpm, const Judgement& judgement) {
  const double tail = judgement.tail;
  return "outlier: error " + SignedPpm(errorPpm) + " under the fit of the used calibrants, " +
         FormatFixed(judgement.t, 1) + " of its expected spread " +
         FormatFixed(judgement.spreadPpm, kReasonDecimals) + " ppm (beyond " +
         FormatFixed(judgement.limit, 1) + ", the two-sided " + FormatShortest(tail) +
         " limit at " + FormatShortest(judgement.dof) + " degrees of freedom)";
}

/// The fit of the used points and every point's judgement under it.
struct Verdict {
  bool determined = false;
  std::vector<double> constants;
  std::vector<double> residuals;
  double spreadPpm = kSpreadFloorPpm;
  double squares = 0.0;  // the used points' sum of squared weighted residuals
  std::vector<Judgement> judgements;
  std::size_t worstUsed = 0;          // the used point farthest beyond its limit, or n
  std::vector<std::size_t> takeBack;  // excluded points within their limits, nearest first
};

Verdict Judge(const Problem& problem, const std::vector<bool>& used, const OutlierRule& rule,
              std::size_t fewestUsed) {
  const std::size_t n = used.size();
  const std::size_t k = problem.constants;
  Verdict verdict;
  verdict.worstUsed = n;
  const std::vector<std::size_t> rows = RowsOf(used);
  const WeightedLawFit fit = FitRows(problem, rows);
  if (!fit.Determined()) return verdict;
  verdict.determined = true;
  verdict.constants = fit.Constants();
  verdict.residuals = Residuals(problem, verdict.constants);
  const std::vector<double>& residuals = verdict.residuals;
  const double dof = static_cast<double>(rows.size() - k);
  double squares = 0.0;
  for (const std::size_t i : rows) squares += residuals[i] * residuals[i];
  verdict.squares = squares;
  const double variance = squares / dof;
  verdict.spreadPpm = std::max(std::sqrt(variance), kSpreadFloorPpm);
  verdict.judgements.assign(n, Judgement{});
  if (!rule.rejectOutliers) return verdict;

  const std::vector<double> leverages = fit.Leverages();
  // One limit per degrees of freedom: every used point's, and every excluded point's.
  const double usedLimit = dof > 1.0 ? StudentTQuantile(rule.tailProbability, dof - 1.0) : 0.0;
  const double excludedLimit = StudentTQuantile(rule.tailProbability, dof);
  double worstScore = 1.0;
  for (std::size_t place = 0; place < rows.size(); ++place) {
    const std::size_t i = rows[place];
    Judgement& judgement = verdict.judgements[i];
    const double freedom = 1.0 - leverages[place];
    if (rows.size() <= fewestUsed || !(freedom > kSmallestFreedom) || dof <= 1.0) continue;
    const double othersVariance =
        (dof * variance - residuals[i] * residuals[i] / freedom) / (dof - 1.0);
    const double othersSpread =
        std::max(std::sqrt(std::max(othersVariance, 0.0)), kJudgedSpreadFloorPpm);
    judgement.dof = dof - 1.0;
    judgement.spreadPpm = othersSpread / std::sqrt(freedom);
    judgement.t = std::fabs(residuals[i]) / judgement.spreadPpm;
    judgement.limit = usedLimit;
    judgement.tail = rule.tailProbability;
    judgement.judged = true;
    const double score = judgement.t / judgement.limit;
    if (score > worstScore) {
      worstScore = score;
      verdict.worstUsed = i;
    }
  }
  std::vector<std::pair<double, std::size_t>> within;
  for (std::size_t j = 0; j < n; ++j) {
    if (used[j]) continue;
    Judgement& judgement = verdict.judgements[j];
    judgement.dof = dof;
    judgement.spreadPpm =
        std::max(verdict.spreadPpm, kJudgedSpreadFloorPpm) *
        std::sqrt(1.0 + fit.PredictionLeverage(problem.masses[j], problem.scales[j]));
    judgement.t = std::fabs(residuals[j]) / judgement.spreadPpm;
    judgement.limit = excludedLimit;
    judgement.tail = rule.tailProbability;
    judgement.judged = true;
    const double score = judgement.t / judgement.limit;
    if (score <= 1.0) within.emplace_back(score, j);
  }
  std::sort(within.begin(), within.end());
  for (const auto& [score, j] : within) verdict.takeBack.push_back(j);
  return verdict;
}

}  // namespace

RobustFit FitRejectingOutliers(const std::vector<CalibrationPoint>& points,
                               CalibrationUnderFit& calibration, const OutlierRule& rule) {
  Problem problem;
  problem.model = calibration.Model();
  problem.basis = rule.correctedStart.empty() ? FreeConstants(problem.model)
                                              : StartCorrection(problem.model, rule.correctedStart);
  problem.constants = problem.basis.columns;
  for (const CalibrationPoint& point : points) {
    problem.raws.push_back(point.raw);
    problem.masses.push_back(point.referenceMass);
  }
  problem.scales = rule.ppmWeighted
                       ? PpmRowScales(problem.model, calibration.Constants(), problem.masses)
                       : std::vector<double>(points.size(), 1.0);
  const std::size_t n = points.size();
  const std::size_t k = problem.constants;
  const std::string what =
      rule.correctedStart.empty()
          ? "the " + std::to_string(k) + " constants of " + ModelName(problem.model)
          : "a correction of the starting law";
  const std::size_t least =
      rule.correctedStart.empty() ? MinimumFitPoints(problem.model) : problem.constants;
  if (n < least) {
    throw DataError("too few calibration points to fit " + what + ": " + std::to_string(n) +
                    " given, at least " + std::to_string(least) + " needed");
  }
  const std::size_t fewestUsed = k + 2;

  std::vector<bool> used(n, true);
  std::vector<std::string> reasons(n);
  double trimmedSpreadPpm = std::numeric_limits<double>::quiet_NaN();
  if (rule.rejectOutliers && n > fewestUsed) {
    const std::size_t h = (n + k + 1) / 2;
    const Subset trimmed = TrimmedSubset(problem, h);
    if (!trimmed.rows.empty()) {
      const WeightedLawFit start = FitRows(problem, trimmed.rows);
      if (start.Determined()) {
        const std::vector<double> residuals = Residuals(problem, start.Constants());
        const double spread = std::max(TrimmedSpread(trimmed.trimmedSum, h, n, k), kSpreadFloorPpm);
        trimmedSpreadPpm = spread;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < n; ++i) {
          used[i] = std::fabs(residuals[i]) <= kTrimmedCutoff * spread;
          kept += used[i] ? 1 : 0;
        }
        if (kept < fewestUsed) {
          const Subset smallest = Smallest(residuals, fewestUsed);
          used.assign(n, false);
          for (const std::size_t i : smallest.rows) used[i] = true;
        }
      }
    }
  }

  // The judgement, one change at a time, until the used set stays.
  const std::size_t mostChanges = 4 * n;
  Verdict verdict;
  // Points whose taking back would push used points out: they stay excluded.
  std::vector<bool> keptOut(n, false);
  for (std::size_t change = 0;; ++change) {
    verdict = Judge(problem, used, rule, fewestUsed);
    if (!verdict.determined) {
      if (std::count(used.begin(), used.end(), true) == static_cast<std::ptrdiff_t>(n)) {
        throw DataError("the points do not determine " + what +
                        ": the fit is rank deficient (too few distinct reference masses)");
      }
      used.assign(n, true);  // the kept points do not determine the law: use every point
      continue;
    }
    if (!rule.rejectOutliers || change >= mostChanges) break;
    if (verdict.worstUsed < n) {
      used[verdict.worstUsed] = false;
      continue;
    }
    bool tookBack = false;
    for (const std::size_t j : verdict.takeBack) {
      if (keptOut[j]) continue;
      std::vector<bool> trial = used;
      trial[j] = true;
      const Verdict tried = Judge(problem, trial, rule, fewestUsed);
      if (tried.determined && tried.worstUsed == n) {
        used = std::move(trial);
        tookBack = true;
        break;
      }
      if (tried.determined && tried.worstUsed < n && tried.worstUsed != j) {
        // Taking j back pushes another out: the two trade places when the set with j instead
        // leaves every used point within its limit and a smaller sum of squares (the trimmed
        // criterion of the start, between sets of one size), so that an outlier that had pushed
        // a good point out does not stay in its place. The sum falls at every trade: no cycle.
        trial[tried.worstUsed] = false;
        const Verdict traded = Judge(problem, trial, rule, fewestUsed);
        if (traded.determined && traded.worstUsed == n && traded.squares < verdict.squares) {
          used = std::move(trial);
          tookBack = true;
          break;
        }
      }
      keptOut[j] = true;
    }
    if (!tookBack) break;
  }
  const std::vector<double>& constants = verdict.constants;
  const std::vector<double>& residuals = verdict.residuals;
  const std::vector<Judgement>& judgements = verdict.judgements;
  const double spreadPpm = verdict.spreadPpm;

  RobustFit result;
  result.constants = constants;
  result.used = used;
  result.rowScales = problem.scales;
  result.ruleSpreadPpm = spreadPpm;
  result.trimmedSpreadPpm = trimmedSpreadPpm;
  for (std::size_t i = 0; i < n; ++i) {
    if (used[i]) continue;
    const Judgement& judgement = judgements[i];
    reasons[i] = judgement.judged ? ExclusionReason(residuals[i], judgement)
                                  : "outlier: error " + SignedPpm(residuals[i]) +
                                        " under the fit of the used calibrants";
  }
  result.reasons = reasons;
  calibration.Use(constants);
  std::vector<double> raws = problem.raws;
  result.errorsPpm = calibration.ErrorsPpm(raws, problem.masses);
  std::vector<double> usedErrors;
  for (std::size_t i = 0; i < n; ++i) {
    if (used[i]) usedErrors.push_back(result.errorsPpm[i]);
  }
  result.spread = ComputeRobustSpread(std::move(usedErrors));
  return result;
}

}  // namespace Tavix::Host
