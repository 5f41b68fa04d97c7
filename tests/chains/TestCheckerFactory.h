// A scope in which the framework creates the two bounds-checker classes in-process, as fake
// checkers (or, on request, something else), and records how it was asked.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "Tavix/QMF/QMF.h"

namespace Tavix::Testing {

/// What the framework hands back when asked for a checker.
enum class CheckerOutcome {
  kFakeChecker,             ///< a FakeRawBoundsChecker or FakeIndexBoundsChecker from the arguments
  kObjectWithoutInterface,  ///< a FakeDecorator around the first argument: no checker interface
  kNullObject,              ///< a null object
  kThrows,                  ///< the creation function throws a framework exception
};

/// One creation as the creation function saw it. Only values and identities are kept, never
/// references, so that recording changes no reference count.
struct CheckerCreation {
  QMF_GUID classId;
  std::size_t argumentCount = 0;
  /// Base address of the first argument; null for a null argument.
  const void* wrapped = nullptr;
  /// The boxed bounds, when the second and third arguments are Real64 values.
  std::optional<double> lower;
  std::optional<double> upper;
};

/// For the lifetime of the scope, the registered factories are a decoy that serves both checker
/// classes in every version but "2.1.73.0" and throws on creation, then a type-list factory that
/// serves them in version "2.1.73.0" with `outcome`; so a checker asked for in any other version,
/// or in no particular version, fails. Every factory registered before is set aside meanwhile (so
/// that a loaded module's real checkers cannot answer first) and the registry is restored as it
/// was found when the scope ends. One scope at a time; not thread-safe.
class ScopedCheckerFactory {
 public:
  explicit ScopedCheckerFactory(CheckerOutcome outcome);
  ~ScopedCheckerFactory();
  ScopedCheckerFactory(const ScopedCheckerFactory&) = delete;
  ScopedCheckerFactory& operator=(const ScopedCheckerFactory&) = delete;

  /// The creations served so far by the "2.1.73.0" classes, in order.
  const std::vector<CheckerCreation>& Creations() const { return m_creations; }

 private:
  CheckerOutcome m_outcome;
  std::vector<CheckerCreation> m_creations;
  std::vector<QMF::CQMFPtr<QMF::IObjectFactory>> m_setAside;
  QMF::CQMFPtr<QMF::IObjectFactory> m_decoy;
  QMF::CQMFPtr<QMF::IObjectFactory> m_factory;

  template <class FakeChecker>
  friend QMF::CQMFPtr<QMF::IObject> CreateInScope(const std::vector<QMF::CQMFPtr<QMF::IObject>>&);
};

}  // namespace Tavix::Testing
