// Fakes that the hardening tests add to those of support/FakeChain.h.
#include "hardening/HardeningFakes.h"

#include <vector>

namespace Tavix::Testing {

namespace {

// A creation function receives just its argument list, so this switch lives at namespace scope,
// where one setting applies to both checker kinds; atomic, so one thread may set it while another
// creates.
std::atomic<bool> g_failCheckerCreation{false};

/// Reads the creation arguments transformator, Real64 lower, Real64 upper into a new fake
/// checker of class Checker.
template <class Checker>
QMF::CQMFPtr<QMF::IObject> CreateFakeChecker(const std::vector<QMF::CQMFPtr<QMF::IObject>>& args) {
  // Tested before the arguments, so a forced failure is reported even for a bad argument list.
  if (g_failCheckerCreation.load()) ThrowFakeFailure("checker creation");
  if (args.size() != 3) ThrowFakeFailure("checker creation needs 3 arguments");
  // The dynamic pointer is null when the object lacks the interface, so a boxed Int32, for
  // example, is caught by the check below before GetValue is called.
  const QMF::CQMFDynPtr<QMF::IReal64> lower(args[1]);
  const QMF::CQMFDynPtr<QMF::IReal64> upper(args[2]);
  if (!lower || !upper) ThrowFakeFailure("checker bounds must be Real64");
  QMF::CQMFPtr<Checker> checker(
      new Checker(QMF::CQMFDynPtr<CCO::ICalibrationTransformator>(args[0])));
  // Arguments {t, 1.0, 9.0e6} give lower 1.0 and upper 9.0e6; the two are not compared, so
  // reversed bounds are stored as given.
  checker->bounds.lower = lower->GetValue();
  checker->bounds.upper = upper->GetValue();
  return QMF::CQMFPtr<QMF::IObject>(checker);
}

}  // namespace

QMF::CQMFPtr<QMF::IObject> FakeTOF1Constants::Clone() const {
  return QMF::CQMFPtr<QMF::IObject>(new FakeTOF1Constants(*this));
}

QMF::CQMFPtr<QMF::IObject> FakeTOF2Constants::Clone() const {
  return QMF::CQMFPtr<QMF::IObject>(new FakeTOF2Constants(*this));
}

// Overridden so that a clone keeps the failing GetCalibrationConstants instead of becoming a plain
// FakeTransformator.
QMF::CQMFPtr<QMF::IObject> ConstantsFailingTransformator::Clone() const {
  return QMF::CQMFPtr<QMF::IObject>(new ConstantsFailingTransformator(*this));
}

QMF::CQMFPtr<CCO::ICalibrationConstantsFunctional>
ConstantsFailingTransformator::GetCalibrationConstants() {
  if (throwOnGetConstants) ThrowFakeFailure("GetCalibrationConstants");
  return FakeTransformator::GetCalibrationConstants();
}

FakeCheckerFactoryRegistration::FakeCheckerFactoryRegistration() {
  // The records carry the real checkers' class identifiers, so a creation by
  // RawBoundsCheckerClassId that reaches this factory yields a fake.
  m_factory = QMF::Factory::CreateTypeListFactory({
      QMF::Type::Create("Tavix.Testing.FakeRawBoundsChecker", "Tavix.Testing", "",
                        CCO::kComponentVersion, CCO::RawBoundsCheckerClassId(), nullptr,
                        &CreateFakeChecker<FakeRawBoundsChecker>),
      QMF::Type::Create("Tavix.Testing.FakeIndexBoundsChecker", "Tavix.Testing", "",
                        CCO::kComponentVersion, CCO::IndexBoundsCheckerClassId(), nullptr,
                        &CreateFakeChecker<FakeIndexBoundsChecker>),
  });
  QMF::RegisterFactory(m_factory);
}

FakeCheckerFactoryRegistration::~FakeCheckerFactoryRegistration() {
  // Takes back the same pointer the constructor registered, which is why the factory is kept as a
  // member.
  QMF::UnregisterFactory(m_factory);
}

void FakeCheckerFactoryRegistration::FailCreation(bool fail) noexcept {
  g_failCheckerCreation.store(fail);
}

}  // namespace Tavix::Testing
