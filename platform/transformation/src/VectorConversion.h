// ConvertEach: the vector conversions of every component, one value at a time.
#pragma once

#include <vector>

namespace Tavix::CCO::Transformation {

/// Replaces `out` by convert(v) for each v of `in`, in order. The result is built apart and
/// swapped in, so a conversion that throws leaves `out` as it was, and `in` may be `out`.
template <class Convert>
void ConvertEach(const std::vector<double>& in, std::vector<double>& out, Convert convert) {
  std::vector<double> result;
  result.reserve(in.size());
  for (const double value : in) result.push_back(convert(value));
  out.swap(result);
}

}  // namespace Tavix::CCO::Transformation
