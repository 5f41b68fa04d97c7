// Fuzz target for CSpecialFunctions::Gamma: every input is read as a sequence of doubles. Each one
// must give the status that Gamma's documentation assigns to its range, with the documented
// result, and a successful result must agree with the long-double std::tgamma to within Gamma's
// measured tolerance.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "numerics/CSpecialFunctions.h"
#include "support/GammaTolerance.h"

namespace {

using SF = TAVIX::NTB::CSpecialFunctions;
using TAVIX::NTB::testsupport::GammaToleranceUlps;
using TAVIX::NTB::testsupport::UlpsFrom;

// The limits of Gamma's documented ranges (CSpecialFunctions.h): above the largest argument the
// result overflows, below the smallest it underflows, and closer to zero than the smallest
// magnitude 1/x overflows.
constexpr double kLargestArgument = 171.61447887182297;
constexpr double kSmallestArgument = -170.5674972726612;
constexpr double kSmallestMagnitude = 2.2474362225598545e-308;
// The precision warning is given only below this argument (CSpecialFunctions.h).
constexpr double kWarningRangeEnd = -0.5;

// The reference is std::tgamma in long double (x87 extended, 64-bit significand): its own error
// of a few units of its last place is about 2^-11 of a double ulp, so what it adds to the
// comparison is the rounding of the reference to double, half an ulp, rounded up to one.
constexpr double kReferenceUlps = 1.0;

[[noreturn]] void Fail(const char* what, double x, std::int32_t status, double result) {
  std::fprintf(stderr, "Gamma(%a = %.17g): %s (status %d, result %.17g)\n", x, x, what, status,
               result);
  std::abort();
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

/// Which statuses the documentation allows for x. Two are allowed where two documented ranges
/// meet: a negative integer below the underflow limit, or an argument exactly at the edge of the
/// precision-warning band (relative to the integer or to x itself).
struct AllowedStatus {
  std::int32_t first;
  std::int32_t second;
  bool Allows(std::int32_t status) const { return status == first || status == second; }
};

AllowedStatus ExpectedStatus(double x) {
  if (std::isnan(x)) return {SF::statusSuccess, SF::statusSuccess};
  const bool pole = x == 0.0 || (x < 0.0 && std::isfinite(x) && x == std::floor(x));
  const bool underflow = x < kSmallestArgument;
  if (pole && underflow) return {SF::statusRangeError, SF::statusUnderflow};
  if (pole || x > kLargestArgument || (x != 0.0 && std::fabs(x) < kSmallestMagnitude)) {
    return {SF::statusRangeError, SF::statusRangeError};
  }
  if (underflow) return {SF::statusUnderflow, SF::statusUnderflow};
  if (x < kWarningRangeEnd) {
    const double nearest = std::nearbyint(x);
    const double distance = std::fabs(x - nearest);  // exact: x and nearest are close
    const double smaller = std::fmin(std::fabs(x), std::fabs(nearest));
    const double larger = std::fmax(std::fabs(x), std::fabs(nearest));
    if (distance < SF::relativePrecision * smaller) {
      return {SF::statusPrecisionWarning, SF::statusPrecisionWarning};
    }
    if (distance <= SF::relativePrecision * larger) {
      return {SF::statusPrecisionWarning, SF::statusSuccess};
    }
  }
  return {SF::statusSuccess, SF::statusSuccess};
}

void CheckResultOfStatus(double x, std::int32_t status, double result) {
  switch (status) {
    case SF::statusRangeError:
      if (!SameBits(result, SF::invalidValue) && result != SF::overflowValue &&
          result != SF::negativeOverflowValue) {
        Fail("range error with an undocumented result", x, status, result);
      }
      return;
    case SF::statusPrecisionWarning:
      // The computed value comes back with digits lost; only its sanity can be checked.
      if (!std::isfinite(result))
        Fail("precision warning with a non-finite result", x, status, result);
      return;
    case SF::statusUnderflow:
      if (result != SF::underflowValue) Fail("underflow without underflowValue", x, status, result);
      return;
    case SF::statusSuccess:
      break;
    default:
      Fail("undocumented status", x, status, result);
  }

  // Documented pass-through inputs: NaN and invalidValue come back unchanged, status untouched.
  if (std::isnan(x)) {
    if (!std::isnan(result)) Fail("NaN argument without NaN result", x, status, result);
    return;
  }
  if (SameBits(x, SF::invalidValue)) {
    if (!SameBits(result, x))
      Fail("invalidValue argument not returned unchanged", x, status, result);
    return;
  }

  const double expected = static_cast<double>(std::tgamma(static_cast<long double>(x)));
  if (!std::isfinite(expected) || expected == 0.0) {
    Fail("success where the reference has no finite nonzero value", x, status, result);
  }
  const double tolerance = GammaToleranceUlps(x) + kReferenceUlps;
  const double error = UlpsFrom(result, expected);
  if (!(error <= tolerance)) {
    std::fprintf(stderr, "reference %.17g, error %.3g ulps, tolerance %.3g ulps\n", expected, error,
                 tolerance);
    Fail("result outside the tolerance", x, status, result);
  }
}

void CheckOne(double x) {
  const SF functions;
  std::int32_t status = SF::statusSuccess;
  const double result = functions.Gamma(status, x);
  // invalidValue is passed through before any range is looked at.
  const AllowedStatus allowed = SameBits(x, SF::invalidValue)
                                    ? AllowedStatus{SF::statusSuccess, SF::statusSuccess}
                                    : ExpectedStatus(x);
  if (!allowed.Allows(status)) {
    std::fprintf(stderr, "expected status %d or %d\n", allowed.first, allowed.second);
    Fail("status not the one documented for this argument", x, status, result);
  }
  CheckResultOfStatus(x, status, result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (std::size_t offset = 0; offset + sizeof(double) <= size; offset += sizeof(double)) {
    double x = 0.0;
    std::memcpy(&x, data + offset, sizeof x);
    CheckOne(x);
  }
  return 0;
}
