// Quantiles of Student's t distribution: the regularized incomplete beta function by its
// continued fraction (Lentz's method), inverted by bisection.
#include "host/fit/StudentT.h"

#include <cmath>
#include <limits>

namespace Tavix::Host {
namespace {

constexpr int kContinuedFractionTerms = 300;
constexpr double kContinuedFractionEpsilon = 1e-15;
/// Lentz's method replaces a zero denominator with this.
constexpr double kTiny = 1e-300;
/// Bisection steps: each halves the bracket, so 200 reach the resolution of a double.
constexpr int kBisectionSteps = 200;
/// The upper end of the bisection's bracket: t quantiles beyond it have tails below 1e-300
/// for any degrees of freedom of interest.
constexpr double kLargestQuantile = 1e12;

double BetaContinuedFraction(double a, double b, double x) {
  const double qab = a + b;
  const double qap = a + 1.0;
  const double qam = a - 1.0;
  double c = 1.0;
  double d = 1.0 - qab * x / qap;
  if (std::fabs(d) < kTiny) d = kTiny;
  d = 1.0 / d;
  double h = d;
  for (int m = 1; m <= kContinuedFractionTerms; ++m) {
    const double m2 = 2.0 * m;
    double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = 1.0 + aa / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1.0 / d;
    h *= d * c;
    aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = 1.0 + aa / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1.0 / d;
    const double delta = d * c;
    h *= delta;
    if (std::fabs(delta - 1.0) < kContinuedFractionEpsilon) break;
  }
  return h;
}

/// I_x(a, b).
double RegularizedBeta(double a, double b, double x) {
  if (x <= 0.0) return 0.0;
  if (x >= 1.0) return 1.0;
  const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                                a * std::log(x) + b * std::log1p(-x));
  if (x < (a + 1.0) / (a + b + 2.0)) return front * BetaContinuedFraction(a, b, x) / a;
  return 1.0 - front * BetaContinuedFraction(b, a, 1.0 - x) / b;
}

}  // namespace

double StudentTTail(double t, double degreesOfFreedom) {
  const double x = degreesOfFreedom / (degreesOfFreedom + t * t);
  return RegularizedBeta(degreesOfFreedom / 2.0, 0.5, x);
}

double StudentTQuantile(double twoSidedTail, double degreesOfFreedom) {
  double low = 0.0;
  double high = kLargestQuantile;
  for (int step = 0; step < kBisectionSteps && high - low > low * 1e-12; ++step) {
    const double middle = low + (high - low) / 2.0;
    if (StudentTTail(middle, degreesOfFreedom) > twoSidedTail) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return low + (high - low) / 2.0;
}

double FisherTail(double f, double d1, double d2) {
  if (!(f > 0.0)) return 1.0;
  return RegularizedBeta(d2 / 2.0, d1 / 2.0, d2 / (d2 + d1 * f));
}

double NormalQuantile(double p) {
  // Φ(x) = erfc(-x / √2) / 2, increasing; bisection over a bracket that holds every double p.
  double low = -40.0;
  double high = 40.0;
  for (int step = 0; step < kBisectionSteps; ++step) {
    const double middle = low + (high - low) / 2.0;
    if (std::erfc(-middle / std::sqrt(2.0)) / 2.0 < p) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return low + (high - low) / 2.0;
}

}  // namespace Tavix::Host
