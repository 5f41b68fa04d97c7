// Tests of the out-of-memory wrapper: a std::bad_alloc becomes the host's one-line error naming
// the step, and nothing else is changed on the way through.
#include "host/support/OutOfMemory.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

TEST(OutOfMemoryTest, BadAllocBecomesOneLineNamingTheStep) {
  try {
    WhileDoing("loading the modules", []() -> int { throw std::bad_alloc(); });
    ADD_FAILURE() << "no error";
  } catch (const DataError& error) {
    EXPECT_EQ(std::string(error.what()), "out of memory while loading the modules");
  }
}

TEST(OutOfMemoryTest, ResultsAndOtherErrorsPassUnchanged) {
  const std::vector<int> result = WhileDoing("computing", [] { return std::vector<int>{1, 2}; });
  EXPECT_EQ(result, (std::vector<int>{1, 2}));
  int calls = 0;
  WhileDoing("writing", [&calls] { ++calls; });
  EXPECT_EQ(calls, 1);
  EXPECT_THROW(WhileDoing("writing", []() -> int { throw DataError("x.csv:2: bad"); }), DataError);
  EXPECT_THROW(WhileDoing("writing", []() -> int { throw std::length_error("long"); }),
               std::length_error);
}

}  // namespace
}  // namespace Tavix::Host
