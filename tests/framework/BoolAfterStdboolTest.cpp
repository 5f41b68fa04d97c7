// The framework's headers stay usable when a host includes <stdbool.h> after them, as the header
// of a C library may do: its _Bool macro must not turn Tavix::_Bool into bool.
#include <gtest/gtest.h>

#include <type_traits>

#include "Tavix/CCO/CCO.h"
#include "Tavix/QMF/QMF.h"

// After the framework's headers, on purpose.
#include <stdbool.h>  // NOLINT(modernize-deprecated-headers)

namespace Tavix::Testing {
namespace {

static_assert(std::is_class<Tavix::_Bool>::value,
              "Tavix::_Bool must stay the framework's class after <stdbool.h>");
TEST(BoolTest, StaysTheFrameworksOneByteClassWhenStdboolIsIncludedAfterTheHeaders) {
  for (const bool value : {true, false}) {
    const Tavix::_Bool flag(value);
    EXPECT_EQ(flag.m_value, value ? 1 : 0);
    EXPECT_EQ(static_cast<bool>(flag), value);
  }
  // The macro of <stdbool.h> is not in force either: _Bool below is the framework's class.
  const _Bool plain = true;
  EXPECT_EQ(sizeof(plain), 1u);
  EXPECT_TRUE((std::is_same<std::decay_t<decltype(plain)>, Tavix::_Bool>::value));
}

}  // namespace
}  // namespace Tavix::Testing
