// CreationArguments: reads and checks the boxed arguments a component is created with.
#include "CreationArguments.h"

#include <utility>

#include "Failure.h"
#include "Tavix/QMF/BoxedValues.h"

namespace Tavix::CCO::Transformation {

// The argument vector is held by reference and not copied, so it must outlive this object, which
// is meant to be a local of the creation function.
CreationArguments::CreationArguments(const std::vector<QMF::CQMFPtr<QMF::IObject>>& args,
                                     std::string component, std::string function)
    : m_args(args), m_component(std::move(component)), m_function(std::move(function)) {}

// Call this before reading arguments: the readers use at(), which throws std::out_of_range for a
// missing one and not a framework exception.
void CreationArguments::RequireCount(std::size_t count) const {
  if (m_args.size() != count) {
    ThrowFailure(__FILE__, __LINE__, m_function, kArgumentCountId,
                 "the " + m_component + " takes " + std::to_string(count) +
                     (count == 1 ? " argument, not " : " arguments, not ") +
                     std::to_string(m_args.size()));
  }
}

double CreationArguments::Real64(std::size_t index, const char* role) const {
  // The dynamic pointer is null both for a null argument and for an object of another kind, so the
  // one test below covers both.
  const QMF::CQMFDynPtr<QMF::IReal64> boxed(m_args.at(index));
  if (!boxed) ThrowInvalid(__LINE__, index, role, "must be a Real64");
  return boxed->GetValue();
}

QMF::CQMFPtr<ICalibrationTransformator> CreationArguments::Transformator(std::size_t index,
                                                                         const char* role,
                                                                         bool nullAllowed) const {
  const QMF::CQMFPtr<QMF::IObject>& argument = m_args.at(index);
  // Null is handled before the cast, which would otherwise report it as an object of the wrong
  // kind and refuse it even when nullAllowed is set.
  if (!argument) {
    if (nullAllowed) return nullptr;
    ThrowInvalid(__LINE__, index, role, "must not be null");
  }
  QMF::CQMFDynPtr<ICalibrationTransformator> transformator(argument);
  if (!transformator) ThrowInvalid(__LINE__, index, role, "must be an ICalibrationTransformator");
  return transformator;
}

// Callers count from 0 and messages from 1, so index 0 is reported as "argument 1".
void CreationArguments::ThrowInvalid(int line, std::size_t index, const char* role,
                                     const std::string& requirement) const {
  ThrowFailure(__FILE__, line, m_function, kInvalidArgumentId,
               "argument " + std::to_string(index + 1) + " (" + role + ") " + requirement);
}

}  // namespace Tavix::CCO::Transformation
