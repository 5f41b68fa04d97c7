// One calibration point: a flight time and the m/z it is known to have, what the time law is fitted
// to and what a report computes errors of.
#pragma once

#include <cstddef>

namespace Tavix::Host {

/// One calibration point: a flight time and the m/z it is known to have.
struct CalibrationPoint {
  double raw = 0.0;            // flight time in ns, finite
  double referenceMass = 0.0;  // m/z in Da, finite and positive
  std::size_t line = 0;        // line of the file it came from, counting from 1 (0: none)
};

}  // namespace Tavix::Host
