// Texts the map and its companions put into exceptions and type records: the spelling of their
// template arguments in function names, the readable run-time type names, and a key's text.
//
//   MapFunctionName<QMF_GUID, CQMFPtr<IType>>(kMapTemplateName, "_Add")
//   // "Tavix::QMF::Collections::CMapTemplate<class Tavix::QMF_GUID,
//   //  class Tavix::QMF::CQMFPtr<class Tavix::QMF::IType> >::_Add" (one line)
#pragma once

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "Tavix/QMF/BoxedValues.h"
#include "Tavix/QMF/CQMFPtr.h"
#include "Tavix/QMF/IType.h"
#include "Tavix/QMF/QMF_GUID.h"

namespace Tavix::QMF::Collections {

/// The readable name that the run-time type information of this platform gives for T (the
/// demangled name), or the raw name when it cannot be demangled.
template <class T>
std::string ReadableTypeName() {
  const char* raw = typeid(T).name();
  int status = 0;
  const std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(raw, nullptr, nullptr, &status), &std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(raw);
}

/// How a template argument is spelled inside the function names that the map's exceptions carry:
/// the fixed texts that hosts of the framework compare ("class Tavix::QMF_GUID"). Types without a
/// fixed text are spelled from their readable run-time name, classes with "class " before it.
template <class T>
struct TypeText {
  static std::string Get() {
    return std::is_class_v<T> ? "class " + ReadableTypeName<T>() : ReadableTypeName<T>();
  }
};
template <>
struct TypeText<QMF_GUID> {
  static std::string Get() { return "class Tavix::QMF_GUID"; }
};
template <>
struct TypeText<IType> {
  static std::string Get() { return "class Tavix::QMF::IType"; }
};
template <class T>
struct TypeText<CQMFPtr<T>> {
  static std::string Get() {
    const std::string argument = TypeText<T>::Get();
    // A space keeps two closing brackets apart, as the fixed texts write them.
    return "class Tavix::QMF::CQMFPtr<" + argument + (argument.back() == '>' ? " >" : ">");
  }
};

/// "<templateName><K,V>::<operation>", the full name of a member of a template over K and V.
template <class K, class V>
std::string MapFunctionName(const char* templateName, const char* operation) {
  const std::string value = TypeText<V>::Get();
  return std::string(templateName) + "<" + TypeText<K>::Get() + "," + value +
         (value.back() == '>' ? " >" : ">") + "::" + operation;
}

/// The text of a key in "KeyNotFound" and "ItemWithSameKeyAlreadyAdded". Key types other than
/// identifiers, numbers and strings specialise it.
template <class K, class Enable = void>
struct KeyText {
  static_assert(sizeof(K) == 0, "specialise Tavix::QMF::Collections::KeyText for this key type");
};
template <>
struct KeyText<QMF_GUID> {
  /// The text of the boxed identifier, as the framework writes it.
  static std::string Get(const QMF_GUID& key) { return Guid::Create(key)->ToString(); }
};
template <class K>
struct KeyText<K, std::enable_if_t<std::is_arithmetic_v<K>>> {
  static std::string Get(K key) { return std::to_string(key); }
};
template <>
struct KeyText<std::string> {
  static std::string Get(const std::string& key) { return key; }
};

}  // namespace Tavix::QMF::Collections
