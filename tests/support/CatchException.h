// CatchFrameworkException: runs a callable and hands back the framework exception it threw.
//
//   QMF::CQMFPtr<QMF::IException> e = CatchFrameworkException([&] { type->CreateObject(); });
//   ASSERT_TRUE(e);
//   EXPECT_EQ(e->GetId(), "Tavix.QMF.Exception.NotCreatable");
#pragma once

#include <utility>

#include "Tavix/QMF/IException.h"

namespace Tavix::Testing {

/// The CQMFPtr<IException> that `action` threw, or null when it returned normally. Any other
/// exception passes through, so that a test sees it as an error of its own.
template <class Action>
QMF::CQMFPtr<QMF::IException> CatchFrameworkException(Action&& action) {
  try {
    std::forward<Action>(action)();
  } catch (const QMF::CQMFPtr<QMF::IException>& e) {
    return e;
  }
  return nullptr;
}

}  // namespace Tavix::Testing
