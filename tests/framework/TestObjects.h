// Small interfaces and objects for the framework tests: an object that implements some of the
// interfaces and not another, and logs its reference traffic and its life.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "Tavix/QMF/QMF.h"

namespace Tavix::Testing {

class IAlpha : public virtual QMF::IObject {
 public:
  virtual int Alpha() const = 0;
  ~IAlpha() override;
};

/// Derives from IAlpha, for up-casts between interfaces.
class IAlphaPlus : public virtual IAlpha {
 public:
  virtual int AlphaPlus() const = 0;
  ~IAlphaPlus() override;
};

class IBeta : public virtual QMF::IObject {
 public:
  virtual int Beta() const = 0;
  ~IBeta() override;
};

/// No test object implements it: cross-casts to it must give null.
class IGamma : public virtual QMF::IObject {
 public:
  virtual int Gamma() const = 0;
  ~IGamma() override;
};

/// What happened to one object; it outlives the object so that a test can read it afterwards.
struct LifeLog {
  int addRefCalls = 0;
  int releaseCalls = 0;
  int finalReleases = 0;
  int destructions = 0;
  /// The destruction count seen when FinalRelease ran (0 when it ran before destruction).
  int destructionsAtFinalRelease = -1;
};

/// Implements IAlphaPlus (and so IAlpha) and IBeta, not IGamma. GetType gives null, so that
/// ToString falls back to the C++ class name.
class AlphaBeta : public QMF::CQMF, public virtual IAlphaPlus, public virtual IBeta {
 public:
  explicit AlphaBeta(LifeLog* log = nullptr, bool autoDelete = true)
      : CQMF(_Bool(autoDelete)), m_log(log) {}
  AlphaBeta(const AlphaBeta& other) = default;
  ~AlphaBeta() override;

  QMF::CQMFPtr<QMF::IObject> Clone() const override;
  QMF::CQMFPtr<QMF::IType> GetType() const override { return nullptr; }
  std::uint32_t AddRef() const override;
  std::uint32_t Release() const override;
  void FinalRelease() override;

  int Alpha() const override { return 1; }
  int AlphaPlus() const override { return 2; }
  int Beta() const override { return 3; }

  /// When set, FinalRelease hands the object to a smart pointer for a moment, as an object does
  /// that passes itself to a function while it shuts down.
  bool referenceSelfInFinalRelease = false;
  /// When set, FinalRelease keeps a reference to the object there, against its contract.
  QMF::CQMFPtr<IAlpha>* keepSelfInFinalRelease = nullptr;

 private:
  LifeLog* m_log;
};

/// An object whose constructor throws after its CQMF part was built.
class ThrowingConstruction : public QMF::CQMF, public virtual IAlpha {
 public:
  ThrowingConstruction() : CQMF(_Bool(true)) { throw std::runtime_error("construction failed"); }
  QMF::CQMFPtr<QMF::IObject> Clone() const override { return nullptr; }
  QMF::CQMFPtr<QMF::IType> GetType() const override { return nullptr; }
  int Alpha() const override { return 0; }
};

}  // namespace Tavix::Testing
