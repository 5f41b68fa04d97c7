// A test fixture that fails a test which leaves framework objects alive.
#include "support/LiveObjectTest.h"

namespace Tavix::Testing {

void LiveObjectTest::SetUp() { m_liveAtStart = QMF::GetLiveObjectCount(); }

void LiveObjectTest::TearDown() {
  EXPECT_EQ(QMF::GetLiveObjectCount(), m_liveAtStart) << "the test left framework objects alive";
}

std::uint32_t RefCount(const QMF::IObject* object) {
  object->AddRef();
  return object->Release();
}

}  // namespace Tavix::Testing
