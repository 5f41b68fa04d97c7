// A test fixture that fails a test which leaves framework objects alive.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "Tavix/QMF/CQMF.h"

namespace Tavix::Testing {

/// Records the live-object count before the test and expects it back afterwards. Objects held by
/// process-wide registries (loaded modules' factories) must be created before the test starts,
/// in SetUpTestSuite, so that they are not counted.
class LiveObjectTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

 private:
  std::size_t m_liveAtStart = 0;
};

/// The reference count of any framework object, read by one AddRef/Release pair.
std::uint32_t RefCount(const QMF::IObject* object);

}  // namespace Tavix::Testing
