// The framework's exception class, Exception::Create, and its creation with boxed arguments.
#include <cstring>

#include "BuiltinTypes.h"
#include "Tavix/QMF/BoxedValues.h"
#include "Tavix/QMF/CQMF.h"
#include "Tavix/QMF/Constants.h"
#include "Tavix/QMF/IException.h"

namespace Tavix::QMF {

// Builds the framework's exception objects and throws them as CQMFPtr<IException>, the type a
// handler has to catch. C++ code reaches CException through Exception::Create or
// ThrowFrameworkException; creation by class identifier reaches it through the type record, whose
// creation function unboxes the arguments. Both paths store a message id and an optional argument,
// and the message text is put together only when GetMessage or ToString asks for it.
QMF_GUID GetExceptionClassId() {
  return QMF_GUID(0xF8046E62, 0x7EE2, 0x47AB, 0xA7, 0xB5, 0xD4, 0xAF, 0x71, 0xFB, 0xEE, 0x29);
}

namespace detail {
namespace {

constexpr const char* kPlaceholder = "{0}";

// Holds only const data, so an exception can be copied by Clone but not changed or assigned after
// construction.
class CException final : public CQMF, public virtual IException {
 public:
  CException(std::string component, std::string sourceFile, std::int32_t line,
             std::string function, std::string id, bool hasArgument, std::string argument)
      : CQMF(_Bool(true)),
        m_component(std::move(component)),
        m_sourceFile(std::move(sourceFile)),
        m_line(line),
        m_function(std::move(function)),
        m_id(std::move(id)),
        m_hasArgument(hasArgument),
        m_argument(std::move(argument)) {}
  CException(const CException& other) = default;

  CQMFPtr<IObject> Clone() const override { return CQMFPtr<IObject>(new CException(*this)); }
  std::string ToString() const override {
    return m_component + ": " + GetMessage() + " [" + m_function + " at " + m_sourceFile + ":" +
           std::to_string(m_line) + "]";
  }
  CQMFPtr<IType> GetType() const override { return ExceptionType(); }

  std::string GetComponent() const override { return m_component; }
  std::string GetSourceFile() const override { return m_sourceFile; }
  std::int32_t GetLine() const override { return m_line; }
  std::string GetFunction() const override { return m_function; }
  std::string GetId() const override { return m_id; }
  _Bool HasArgument() const override { return m_hasArgument; }
  std::string GetArgument() const override { return m_argument; }

  // Looks the text up by m_id on every call, then puts the argument in place of each "{0}". With
  // argument "x", "bad {0}" becomes "bad x".
  std::string GetMessage() const override {
    std::string text = GetQMFConstant(m_id);
    // Without an argument the text is returned as it stands, including a "{0}" it may contain.
    if (!m_hasArgument) return text;
    const std::size_t placeholderLength = std::strlen(kPlaceholder);
    std::size_t at = text.find(kPlaceholder);
    // A text without a placeholder still shows the argument: "Load failed" with "a.so" becomes
    // "Load failed: a.so".
    if (at == std::string::npos) return text + ": " + m_argument;
    while (at != std::string::npos) {
      text.replace(at, placeholderLength, m_argument);
      // The search goes on behind the inserted argument. Starting again at `at` would never end
      // for an argument that itself contains "{0}".
      at = text.find(kPlaceholder, at + m_argument.size());
    }
    return text;
  }

  // The creation function without arguments is null, so CreateObject() on this type throws
  // NotCreatable and only the form with arguments works.
  static CQMFPtr<IType> ExceptionType() {
    return MakeFrameworkType("Tavix.QMF.Exception", GetExceptionClassId(), nullptr,
                             &CreateWithArgs);
  }

 private:
  // Reads argument `index` as a boxed value of interface Boxed, or throws naming the argument.
  template <class Boxed>
  static auto Unbox(const std::vector<CQMFPtr<IObject>>& args, std::size_t index,
                    const char* name, const char* kind) {
    // Null when the argument does not offer the interface Boxed; the error then counts arguments
    // from 1, so index 2 is reported as "argument 3 (line)".
    CQMFDynPtr<Boxed> boxed(args[index]);
    if (!boxed) {
      ThrowFrameworkException(__FILE__, __LINE__, "Tavix::QMF::Exception::CreateObject",
                              "Tavix.QMF.Exception.InvalidArgument",
                              "argument " + std::to_string(index + 1) + " (" + name +
                                  ") must be a " + kind);
    }
    // The plain auto return type hands the value back by value, so it does not depend on `boxed`,
    // which is released here.
    return boxed->GetValue();
  }

  // Expects component, source file, line, function, message id and, optionally, the message
  // argument, in that order. The count is checked first because Unbox indexes `args` without a
  // bounds check.
  static CQMFPtr<IObject> CreateWithArgs(const std::vector<CQMFPtr<IObject>>& args) {
    if (args.size() != 5 && args.size() != 6) {
      ThrowFrameworkException(__FILE__, __LINE__, "Tavix::QMF::Exception::CreateObject",
                              "Tavix.QMF.Exception.ArgumentCountMismatch",
                              "the exception class takes 5 or 6 arguments, not " +
                                  std::to_string(args.size()));
    }
    const bool hasArgument = args.size() == 6;
    // The fifth value, called "message" in errors, becomes m_id and so is a key for
    // GetQMFConstant. C++ does not fix the order in which these arguments are evaluated, so with
    // several wrong ones any of them may be the one reported.
    return CQMFPtr<IObject>(new CException(
        Unbox<IString>(args, 0, "component", "String"),
        Unbox<IString>(args, 1, "source file", "String"), Unbox<IInt32>(args, 2, "line", "Int32"),
        Unbox<IString>(args, 3, "function", "String"), Unbox<IString>(args, 4, "message", "String"),
        hasArgument, hasArgument ? Unbox<IString>(args, 5, "argument", "String") : std::string()));
  }

  const std::string m_component;
  const std::string m_sourceFile;
  const std::int32_t m_line;
  const std::string m_function;
  const std::string m_id;
  // Kept apart from m_argument because an empty argument still counts: it replaces "{0}" with
  // nothing, while no argument leaves "{0}" in the text.
  const bool m_hasArgument;
  const std::string m_argument;
};

}  // namespace

CQMFPtr<IType> ExceptionClassType() { return CException::ExceptionType(); }

// `id` is the key of the message text, not the text itself; `argument` fills its placeholder.
void ThrowFrameworkException(const char* sourceFile, int line, const char* function,
                             const std::string& id, const std::string& argument) {
  throw Exception::Create("QMF", sourceFile, line, function, id, argument);
}

}  // namespace detail

namespace Exception {

CQMFPtr<IException> Create(const std::string& component, const std::string& sourceFile,
                           std::int32_t line, const std::string& function, const std::string& id) {
  return CQMFPtr<IException>(
      new detail::CException(component, sourceFile, line, function, id, false, std::string()));
}

CQMFPtr<IException> Create(const std::string& component, const std::string& sourceFile,
                           std::int32_t line, const std::string& function, const std::string& id,
                           const std::string& argument) {
  return CQMFPtr<IException>(
      new detail::CException(component, sourceFile, line, function, id, true, argument));
}

}  // namespace Exception
}  // namespace Tavix::QMF
