// PreviousGamma: a frozen copy of CSpecialFunctions::Gamma as it was before its series was
// evaluated inline, kept so that the tests can hold the current routine to the same bits and
// status on many arguments.
//
//   int32_t status = CSpecialFunctions::statusSuccess;
//   const double value = TAVIX::NTB::testsupport::PreviousGamma(status, 2.5);
#pragma once

#include <cstdint>

namespace TAVIX::NTB::testsupport {

/// Γ(x) and its status, computed as the earlier Gamma did: the gamma series through
/// CSpecialFunctions::ChebyshevSeries, with its argument checks, from b0 = b1 = b2 = 0.
double PreviousGamma(int32_t& status, double x);

}  // namespace TAVIX::NTB::testsupport
