// CreationArguments: reads and checks the boxed arguments a component is created with.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Tavix/CCO/ICalibrationTransformator.h"
#include "Tavix/QMF/CQMFPtr.h"
#include "Tavix/QMF/IObject.h"

namespace Tavix::CCO::Transformation {

/// Every check throws a framework exception whose argument text names the argument by its
/// 1-based position and its role, e.g. "argument 2 (lower bound) must be a Real64".
class CreationArguments {
 public:
  /// `component` names the class in the count message ("raw-bounds checker"); `function` is the
  /// creation function the exceptions name.
  CreationArguments(const std::vector<QMF::CQMFPtr<QMF::IObject>>& args, std::string component,
                    std::string function);

  /// Throws "Tavix.QMF.Exception.ArgumentCountMismatch" unless there are exactly `count`.
  void RequireCount(std::size_t count) const;
  /// The value of a boxed Real64; a null or other object throws.
  double Real64(std::size_t index, const char* role) const;
  /// The argument as a transformator. A null argument gives null when `nullAllowed`, else throws;
  /// an object that is no ICalibrationTransformator always throws.
  QMF::CQMFPtr<ICalibrationTransformator> Transformator(std::size_t index, const char* role,
                                                        bool nullAllowed) const;

 private:
  [[noreturn]] void ThrowInvalid(int line, std::size_t index, const char* role,
                                 const std::string& requirement) const;

  const std::vector<QMF::CQMFPtr<QMF::IObject>>& m_args;
  const std::string m_component;
  const std::string m_function;
};

}  // namespace Tavix::CCO::Transformation
