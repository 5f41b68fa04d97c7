// Tests of the penalized smoothing of per-spectrum polynomials: what its penalty leaves free is
// recovered exactly under any penalty weight (also across spectra without points and at uneven
// or equal times), a run too short for third differences is refused, and the restricted
// likelihood lets a fast offset follow its cycle while a slow one is smoothed more.
#include "host/recalibrate/PenalizedDrift.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Tavix::Host {
namespace {

constexpr double kXs[] = {-1.0, -0.6, -0.1, 0.3, 0.7, 1.0};
/// Five thousandths of a ppm: far below any lock mass's precision (and the drift's smoothing
/// error of several hundredths), above the rounding of the stiffest penalty (λ = 1e10, whose
/// normal equations lose about twelve digits: up to a thousandth of a ppm at uneven times or
/// where it extrapolates over spectra without points; 1e-9 ppm under λ = 1).
constexpr double kExactPpm = 5e-3;

/// A quadratic in time of a quadratic in x: what third differences in time do not penalize.
double Free(double t, double x) {
  const double b0 = 2.0 + 0.01 * t - 2e-5 * t * t;
  const double b1 = -0.5 + 3e-3 * t;
  const double b2 = 0.25 - 1e-5 * t * t;
  return b0 + x * (b1 + x * b2);
}

struct Case {
  const char* name;
  std::vector<double> times;
  std::vector<std::size_t> empty;  // spectra without points
};

TEST(PenalizedDriftTest, WhatThePenaltyLeavesFreeIsRecoveredExactlyUnderAnyWeight) {
  const Case cases[] = {
      {"evenly spaced", {0, 6, 12, 18, 24, 30, 36, 42}, {}},
      {"spectra without lock masses", {0, 6, 12, 18, 24, 30, 36, 42}, {0, 3, 4, 7}},
      {"uneven times", {0, 2, 9, 10, 15, 31, 32, 50}, {5}},
  };
  for (const Case& c : cases) {
    std::vector<PenalizedPoint> points;
    for (std::size_t s = 0; s < c.times.size(); ++s) {
      if (std::find(c.empty.begin(), c.empty.end(), s) != c.empty.end()) continue;
      for (const double x : kXs) points.push_back({s, x, Free(c.times[s], x)});
    }
    const std::vector<double> weights(points.size(), 1.0);
    const PenalizedDrift smoother(c.times, points, 3);
    for (const double lambda : {1.0, 1e4, 1e10}) {
      std::vector<PolynomialOfX> b;
      ASSERT_TRUE(smoother.Fit(weights, {lambda, lambda, lambda}, b, nullptr)) << c.name;
      for (std::size_t s = 0; s < c.times.size(); ++s) {
        for (const double x : kXs) {
          EXPECT_NEAR(b[s][0] + x * (b[s][1] + x * b[s][2]), Free(c.times[s], x), kExactPpm)
              << c.name << ", spectrum " << s << ", lambda " << lambda;
        }
      }
    }
  }
}

TEST(PenalizedDriftTest, SpectraAtOneTimeAreSmoothedAsIfATenthOfASpacingApart) {
  const std::vector<double> times = {0, 6, 12, 12, 18, 24, 30, 36};
  std::vector<PenalizedPoint> points;
  for (std::size_t s = 0; s < times.size(); ++s) {
    for (const double x : kXs) points.push_back({s, x, Free(times[s], x)});
  }
  const PenalizedDrift smoother(times, points, 3);
  std::vector<PolynomialOfX> b;
  ASSERT_TRUE(smoother.Fit(std::vector<double>(points.size(), 1.0), {1e4, 1e4, 1e4}, b, nullptr));
  // Off by about what the drift changes in 0.6 s (0.01 ppm/s), no more.
  for (std::size_t s = 0; s < times.size(); ++s) {
    for (const double x : kXs) {
      EXPECT_NEAR(b[s][0] + x * (b[s][1] + x * b[s][2]), Free(times[s], x), 0.01) << s;
    }
  }
}

TEST(PenalizedDriftTest, ARunOfNoMoreSpectraThanThePenaltysOrderIsRefused) {
  const std::vector<double> times = {0.0, 6.0, 12.0};
  std::vector<PenalizedPoint> points;
  for (std::size_t s = 0; s < times.size(); ++s) {
    for (const double x : kXs) points.push_back({s, x, 1.0});
  }
  const PenalizedDrift smoother(times, points, 3);
  std::vector<PolynomialOfX> b;
  EXPECT_FALSE(smoother.Fit(std::vector<double>(points.size(), 1.0), {1.0, 1.0, 1.0}, b, nullptr));
}

/// The chosen offset cut-off (s) of 300 spectra 6 s apart with an offset cycling by 2 ppm every
/// `periodSeconds` and a seeded scatter of 1 ppm.
double ChosenOffsetCutoff(double periodSeconds) {
  std::vector<double> times;
  std::vector<PenalizedPoint> points;
  unsigned state = 12345;
  auto noise = [&state] {  // a sum of uniforms: near-normal, standard deviation 1
    double sum = 0.0;
    for (int i = 0; i < 12; ++i) {
      state = state * 1103515245u + 12345u;
      sum += static_cast<double>((state >> 8) & 0xFFFF) / 65536.0;
    }
    return sum - 6.0;
  };
  for (std::size_t s = 0; s < 300; ++s) {
    const double t = 6.0 * static_cast<double>(s);
    times.push_back(t);
    for (const double x : kXs) {
      points.push_back(
          {s, x, 2.0 * std::sin(2.0 * 3.14159265358979 * t / periodSeconds) + noise()});
    }
  }
  const PenalizedDrift smoother(times, points, 1);
  const std::vector<double> weights(points.size(), 1.0);
  const PenaltyWeights chosen = smoother.Choose(weights, smoother.ForCutoffPeriod(240.0));
  return smoother.CutoffPeriodSeconds(chosen[0]);
}

TEST(PenalizedDriftTest, RestrictedLikelihoodGivesAFastCycleAShorterCutoffThanASlowOne) {
  const double fast = ChosenOffsetCutoff(180.0);
  const double slow = ChosenOffsetCutoff(1800.0);
  EXPECT_LT(fast, 180.0);  // the fast cycle is followed
  EXPECT_GT(slow, 2.0 * fast);
}

}  // namespace
}  // namespace Tavix::Host
