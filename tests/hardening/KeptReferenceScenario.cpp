// A scenario run with the reference-count log switched on: an object whose FinalRelease keeps a
// reference to itself, against its contract. Builds with assertions stop at the framework's
// assertion; others go on, and exit 0 when the object was left alive and its kept reference still
// works.
#include <cstddef>
#include <cstdio>

#include "Tavix/QMF/QMF.h"

namespace Tavix::Testing {

class IKeptProbe : public virtual QMF::IObject {
 public:
  virtual int Answer() const = 0;
  ~IKeptProbe() override = default;
};

/// Keeps a reference to itself in `keeper` when its last reference goes.
class SelfKeepingObject : public QMF::CQMF, public virtual IKeptProbe {
 public:
  explicit SelfKeepingObject(QMF::CQMFPtr<IKeptProbe>& keeper)
      : CQMF(_Bool(true)), m_keeper(keeper) {}
  QMF::CQMFPtr<QMF::IObject> Clone() const override { return nullptr; }
  QMF::CQMFPtr<QMF::IType> GetType() const override { return nullptr; }
  void FinalRelease() override { m_keeper = QMF::CQMFPtr<IKeptProbe>(this); }
  int Answer() const override { return kAnswer; }

  static constexpr int kAnswer = 42;

 private:
  QMF::CQMFPtr<IKeptProbe>& m_keeper;
};

}  // namespace Tavix::Testing

int main() {
  using namespace Tavix;
  QMF::CQMFPtr<Testing::IKeptProbe> kept;
  auto* object = new Testing::SelfKeepingObject(kept);
  QMF::CQMFPtr<Testing::IKeptProbe> pointer(object);
  const std::size_t liveBefore = QMF::GetLiveObjectCount();
  pointer.Reset();
  if (!kept || QMF::GetLiveObjectCount() != liveBefore) {
    std::fprintf(stderr, "the object was destroyed while a reference to it was kept\n");
    return 1;
  }
  if (kept->Answer() != Testing::SelfKeepingObject::kAnswer) return 2;
  kept.Reset();
  // Auto-delete is off now: the object is the scenario's to destroy.
  delete object;
  return QMF::GetLiveObjectCount() == liveBefore - 1 ? 0 : 3;
}
