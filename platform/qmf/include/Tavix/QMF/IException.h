// IException, the framework's exception object, and Exception::Create, which makes one.
//
//   throw Exception::Create("QMF", __FILE__, __LINE__, __func__, "KeyNotFound", keyText);
//   ...
//   catch (const CQMFPtr<IException>& e) { std::cerr << e->GetMessage(); }
#pragma once

#include <cstdint>
#include <string>

#include "Tavix/QMF/Bool.h"
#include "Tavix/QMF/CQMFPtr.h"
#include "Tavix/QMF/QMF_GUID.h"

namespace Tavix::QMF {

/// Failures of the framework and its components are thrown as CQMFPtr<IException> by value.
class TAVIX_QMF_API IException : public virtual IObject {
 public:
  virtual std::string GetComponent() const = 0;
  virtual std::string GetSourceFile() const = 0;
  virtual std::int32_t GetLine() const = 0;
  virtual std::string GetFunction() const = 0;
  /// The identifier of the failure (a key of GetQMFConstant) or, for exceptions made with a
  /// ready message, that message.
  virtual std::string GetId() const = 0;
  virtual _Bool HasArgument() const = 0;
  virtual std::string GetArgument() const = 0;
  /// GetQMFConstant(id), or the id itself when it has no constant, with the argument filled in
  /// for "{0}" (or appended after ": " when the text has no place for it).
  virtual std::string GetMessage() const = 0;
  ~IException() override;
};

/// Class identifier of the framework's exception class {F8046E62-7EE2-47AB-A7B5-D4AF71FBEE29},
/// creatable through CreateQMFObjectWithArgs with 6 boxed arguments (component, source file,
/// Int32 line, function, message, argument) or 5 (without the argument).
TAVIX_QMF_API QMF_GUID GetExceptionClassId();

namespace Exception {

TAVIX_QMF_API CQMFPtr<IException> Create(const std::string& component,
                                         const std::string& sourceFile, std::int32_t line,
                                         const std::string& function, const std::string& id);
TAVIX_QMF_API CQMFPtr<IException> Create(const std::string& component,
                                         const std::string& sourceFile, std::int32_t line,
                                         const std::string& function, const std::string& id,
                                         const std::string& argument);

}  // namespace Exception
}  // namespace Tavix::QMF
