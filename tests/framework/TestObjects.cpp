// Small interfaces and objects for the framework tests.
#include "TestObjects.h"

namespace Tavix::Testing {

IAlpha::~IAlpha() = default;
IAlphaPlus::~IAlphaPlus() = default;
IBeta::~IBeta() = default;
IGamma::~IGamma() = default;

// A null log is allowed and turns the counting off.
AlphaBeta::~AlphaBeta() {
  if (m_log != nullptr) ++m_log->destructions;
}

// The copy shares m_log, so its calls and its end are counted in the same LifeLog as the
// original's.
QMF::CQMFPtr<QMF::IObject> AlphaBeta::Clone() const {
  return QMF::CQMFPtr<QMF::IObject>(new AlphaBeta(*this));
}

std::uint32_t AlphaBeta::AddRef() const {
  if (m_log != nullptr) ++m_log->addRefCalls;
  return CQMF::AddRef();
}

std::uint32_t AlphaBeta::Release() const {
  if (m_log != nullptr) ++m_log->releaseCalls;
  return CQMF::Release();
}

void AlphaBeta::FinalRelease() {
  if (m_log != nullptr) {
    ++m_log->finalReleases;
    // This is 0 when FinalRelease runs ahead of the destructor, which adds its own count only
    // later.
    m_log->destructionsAtFinalRelease = m_log->destructions;
  }
  if (referenceSelfInFinalRelease) {
    // The pointer ends with this block, before the keepSelfInFinalRelease step below.
    const QMF::CQMFPtr<IBeta> self(this);
    static_cast<void>(self->Beta());
  }
  if (keepSelfInFinalRelease != nullptr) *keepSelfInFinalRelease = QMF::CQMFPtr<IAlpha>(this);
}

}  // namespace Tavix::Testing
