// A scope in which the framework creates the two bounds-checker classes in-process.
#include "chains/TestCheckerFactory.h"

#include <stdexcept>
#include <string>

#include "support/FakeChain.h"

namespace Tavix::Testing {
namespace {

using QMF::CQMFPtr;
using QMF::IObject;

// MakeType puts this prefix before each class name, giving "Tavix.Testing.Chains.RawBoundsChecker"
// for the served raw checker.
constexpr char kLibrary[] = "Tavix.Testing.Chains";
constexpr char kModule[] = "MTavix.Testing.Chains";
/// The version the module asks for, and one it must not ask for.
constexpr char kServedVersion[] = "2.1.73.0";
// The decoy types carry the same class identifiers as the served ones, so the version is what
// tells a right request from a wrong one.
constexpr char kDecoyVersion[] = "0.0.0.0";
/// Position of each creation argument: transformator, lower bound, upper bound.
constexpr std::size_t kWrappedArgument = 0;
constexpr std::size_t kLowerArgument = 1;
constexpr std::size_t kUpperArgument = 2;

// The scope whose classes are registered now.
ScopedCheckerFactory* g_activeScope = nullptr;

// A missing argument and one that is not an IReal64 both give nullopt, so a record can tell "no
// bound" from a bound of 0.0. With a single argument, index 1 already fails the size test.
std::optional<double> BoxedValue(const std::vector<CQMFPtr<IObject>>& args, std::size_t index) {
  if (index >= args.size()) return std::nullopt;
  const QMF::CQMFDynPtr<QMF::IReal64> value(args[index]);
  if (!value) return std::nullopt;
  return value->GetValue();
}

CQMFPtr<CCO::ICalibrationTransformator> WrappedArgument(const std::vector<CQMFPtr<IObject>>& args) {
  if (args.size() <= kWrappedArgument) return nullptr;
  return QMF::CQMFDynPtr<CCO::ICalibrationTransformator>(args[kWrappedArgument]);
}

// Left undefined on purpose for other classes: a checker type without a specialization below fails
// to build instead of being registered under a wrong identifier.
template <class FakeChecker>
QMF_GUID ClassIdOf();
template <>
QMF_GUID ClassIdOf<FakeRawBoundsChecker>() {
  return CCO::RawBoundsCheckerClassId();
}
template <>
QMF_GUID ClassIdOf<FakeIndexBoundsChecker>() {
  return CCO::IndexBoundsCheckerClassId();
}

CQMFPtr<IObject> RefuseDecoyCreation(const std::vector<CQMFPtr<IObject>>&) {
  ThrowFakeFailure("a checker was asked for in a version other than " +
                   std::string(kServedVersion));
}

// FakeChecker selects the class identifier and nothing else. The creation function without
// arguments stays null, so objects come from `create` alone.
template <class FakeChecker>
CQMFPtr<QMF::IType> MakeType(const std::string& name, const char* version,
                             QMF::Type::CreateWithArgsFunction create) {
  return QMF::Type::Create(std::string(kLibrary) + "." + name, kLibrary, kModule, version,
                           ClassIdOf<FakeChecker>(), nullptr, create);
}

}  // namespace

// Defined outside the unnamed namespace because the header befriends the function of this name in
// Tavix::Testing; inside it, this would be another function without access to the private members.
// A plain function pointer carries no state, hence the detour through g_activeScope.
template <class FakeChecker>
CQMFPtr<IObject> CreateInScope(const std::vector<CQMFPtr<IObject>>& args) {
  if (g_activeScope == nullptr) throw std::logic_error("no ScopedCheckerFactory is active");
  // Recorded before the outcome is chosen, so creations that end in null or in an exception are
  // listed too.
  g_activeScope->m_creations.push_back(
      CheckerCreation{ClassIdOf<FakeChecker>(), args.size(),
                      args.empty() ? nullptr : args[kWrappedArgument].GetBaseAddress(),
                      BoxedValue(args, kLowerArgument), BoxedValue(args, kUpperArgument)});
  switch (g_activeScope->m_outcome) {
    case CheckerOutcome::kFakeChecker: {
      const CQMFPtr<FakeChecker> checker = MakeFake<FakeChecker>(WrappedArgument(args));
      // An unreadable bound becomes 0.0 in the checker while the record keeps nullopt.
      checker->bounds.lower = BoxedValue(args, kLowerArgument).value_or(0.0);
      checker->bounds.upper = BoxedValue(args, kUpperArgument).value_or(0.0);
      return CQMFPtr<IObject>(checker);
    }
    case CheckerOutcome::kObjectWithoutInterface:
      return CQMFPtr<IObject>(MakeFake<FakeDecorator>(WrappedArgument(args)));
    case CheckerOutcome::kNullObject:
      return nullptr;
    case CheckerOutcome::kThrows:
      break;
  }
  ThrowFakeFailure("checker creation");
}

ScopedCheckerFactory::ScopedCheckerFactory(CheckerOutcome outcome)
    : m_outcome(outcome), m_setAside(QMF::GetRegisteredFactories()) {
  // Thrown before the registry is touched: the destructor does not run for a constructor that
  // throws, so nothing would put the factories back.
  if (g_activeScope != nullptr) throw std::logic_error("a ScopedCheckerFactory is active already");
  m_decoy = QMF::Factory::CreateTypeListFactory(
      {MakeType<FakeRawBoundsChecker>("DecoyRawBoundsChecker", kDecoyVersion, &RefuseDecoyCreation),
       MakeType<FakeIndexBoundsChecker>("DecoyIndexBoundsChecker", kDecoyVersion,
                                        &RefuseDecoyCreation)});
  m_factory = QMF::Factory::CreateTypeListFactory(
      {MakeType<FakeRawBoundsChecker>("RawBoundsChecker", kServedVersion,
                                      &CreateInScope<FakeRawBoundsChecker>),
       MakeType<FakeIndexBoundsChecker>("IndexBoundsChecker", kServedVersion,
                                        &CreateInScope<FakeIndexBoundsChecker>)});
  // m_setAside is the scope's own copy, so unregistering does not disturb this loop.
  for (const CQMFPtr<QMF::IObjectFactory>& factory : m_setAside) QMF::UnregisterFactory(factory);
  QMF::RegisterFactory(m_decoy);
  QMF::RegisterFactory(m_factory);
  g_activeScope = this;
}

ScopedCheckerFactory::~ScopedCheckerFactory() {
  // Cleared first, so that a creation through a type somebody still holds throws instead of
  // reaching a dying scope.
  g_activeScope = nullptr;
  QMF::UnregisterFactory(m_factory);
  QMF::UnregisterFactory(m_decoy);
  // Registered again in the order they were read, which restores their precedence.
  for (const CQMFPtr<QMF::IObjectFactory>& factory : m_setAside) QMF::RegisterFactory(factory);
}

}  // namespace Tavix::Testing
