// The sample test module: a greeter class and the class factory that GetClassFactory hands out.
// It is built as the product modules are (hidden visibility, only GetClassFactory exported, its
// classes in a namespace of its own), so that the framework tests cross-cast its objects and
// catch its exceptions across a real module boundary.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "SampleInterfaces.h"
#include "Tavix/QMF/QMF.h"

#define TAVIX_SAMPLE_MODULE_EXPORT TAVIX_QMF_DLL_EXPORT

namespace Tavix::Testing::SampleModule {

using QMF::CQMFDynPtr;
using QMF::CQMFPtr;
using QMF::IObject;
using QMF::IType;
using Args = std::vector<CQMFPtr<IObject>>;

// Given as the component of every exception thrown here, which tells them from those the framework
// raises as "QMF".
constexpr const char* kComponent = "SampleModule";
constexpr const char* kDefaultGreeting = "Hello";

/// Greets with its greeting, which it also offers as a framework string.
class SampleGreeter : public QMF::CQMF, public virtual ISampleGreeter, public virtual QMF::IString {
 public:
  explicit SampleGreeter(std::string greeting)
      : CQMF(_Bool(true)), m_greeting(std::move(greeting)) {}
  SampleGreeter(const SampleGreeter& other) = default;

  // Asks Type::Create for a record on every call and keeps none. Compare types by name or
  // identifier, not by the address of the record.
  static CQMFPtr<IType> GetStaticType() {
    return QMF::Type::Create("Tavix.Testing.SampleModule.SampleGreeter",
                             "Tavix.Testing.SampleModule", "MTavix.Testing", kSampleVersion,
                             SampleGreeterClassId(), &CreateObject, &CreateObjectWithArgs);
  }
  static CQMFPtr<IObject> CreateObject() {
    return CQMFPtr<IObject>(new SampleGreeter(kDefaultGreeting));
  }
  // No arguments give the default greeting, and one String "Hi" gives a greeter that says "Hi,
  // world". One object that is no String, or two or more arguments, are refused with an exception.
  static CQMFPtr<IObject> CreateObjectWithArgs(const Args& args) {
    if (args.empty()) return CreateObject();
    // A wrong count gives a null pointer just as a wrong type does, so the one check below refuses
    // both. args[0] is read only when there is exactly one argument.
    const CQMFDynPtr<QMF::IString> greeting =
        args.size() == 1 ? CQMFDynPtr<QMF::IString>(args[0]) : CQMFDynPtr<QMF::IString>();
    if (!greeting) {
      throw QMF::Exception::Create(kComponent, __FILE__, __LINE__,
                                   "Tavix::Testing::SampleModule::SampleGreeter::CreateObject",
                                   "Tavix.QMF.Exception.InvalidArgument",
                                   "the greeter takes one String, the greeting");
    }
    // Only the pointer was tested, not the text: an empty String is accepted and Greet then
    // returns ", world".
    return CQMFPtr<IObject>(new SampleGreeter(greeting->GetValue()));
  }

  CQMFPtr<IObject> Clone() const override { return CQMFPtr<IObject>(new SampleGreeter(*this)); }
  CQMFPtr<IType> GetType() const override { return GetStaticType(); }

  std::string Greet(const std::string& name) const override { return m_greeting + ", " + name; }
  // The caller's reason travels unchanged as the exception's argument. The exception is created by
  // code in this module, so catching it elsewhere crosses the module boundary.
  void Fail(const std::string& reason) const override {
    throw QMF::Exception::Create(kComponent, __FILE__, __LINE__,
                                 "Tavix::Testing::SampleModule::SampleGreeter::Fail",
                                 "Tavix.QMF.Exception.InvalidOperation", reason);
  }

  std::string GetValue() const override { return m_greeting; }
  // Returns -1, 0 or 1. The text is compared by character value, so upper and lower case count as
  // different.
  std::int32_t CompareTo(CQMFPtr<IObject> other) const override {
    // The other object may come from any module: it is found by cross-cast alone.
    const CQMFDynPtr<QMF::IString> text(other);
    // An object that offers no IString cannot be compared by text; this greeter then reports
    // itself as the lesser.
    if (!text) return -1;
    const int order = m_greeting.compare(text->GetValue());
    // std::string::compare promises only the sign of its result, so it is reduced here: -7 gives 0
    // - 1 = -1, 5 gives 1 - 0 = 1, and 0 stays 0.
    return (order > 0) - (order < 0);
  }

 private:
  // Const, so a greeter never changes after construction. It can be copied, as Clone does, but not
  // assigned to.
  const std::string m_greeting;
};

/// The module's class factory over its one type.
class SampleFactory : public QMF::CQMF, public virtual QMF::IObjectFactory {
 public:
  // The factory starts with the greeter's record alone; RegisterType can add more.
  SampleFactory() : CQMF(_Bool(true)), m_types{SampleGreeter::GetStaticType()} {}
  SampleFactory(const SampleFactory& other) = default;

  CQMFPtr<IObject> Clone() const override { return CQMFPtr<IObject>(new SampleFactory(*this)); }
  CQMFPtr<IType> GetType() const override { return nullptr; }

  // Appends without looking for duplicates. The searches return the first match, so a later record
  // with the same name or identifier stays hidden behind the earlier one. The record must not be
  // null, because the searches dereference every entry.
  void RegisterType(CQMFPtr<IType> type) override { m_types.push_back(std::move(type)); }

  // An unknown name gives a null pointer and no exception. Lookups by identifier and version do
  // the same, while those by identifier alone throw through Require. Callers must handle both
  // outcomes.
  CQMFPtr<IObject> CreateInstance(const std::string& qualifiedTypeName,
                                  const Args& args) const override {
    const CQMFPtr<IType> type = FindType(qualifiedTypeName);
    return type ? type->CreateObject(args) : nullptr;
  }
  CQMFPtr<IObject> CreateInstance(const std::string& qualifiedTypeName) const override {
    const CQMFPtr<IType> type = FindType(qualifiedTypeName);
    return type ? type->CreateObject() : nullptr;
  }
  CQMFPtr<IObject> CreateInstance(const QMF_GUID& id, const std::string& version,
                                  const Args& args) const override {
    const CQMFPtr<IType> type = FindType(id, version);
    return type ? type->CreateObject(args) : nullptr;
  }
  // Without a version an unknown identifier is an error. Require throws, so its result can be
  // dereferenced directly.
  CQMFPtr<IObject> CreateInstance(const QMF_GUID& id, const Args& args) const override {
    return Require(id)->CreateObject(args);
  }
  CQMFPtr<IObject> CreateInstance(const QMF_GUID& id, const std::string& version) const override {
    const CQMFPtr<IType> type = FindType(id, version);
    return type ? type->CreateObject() : nullptr;
  }
  CQMFPtr<IObject> CreateInstance(const QMF_GUID& id) const override {
    return Require(id)->CreateObject();
  }

  CQMFPtr<IType> FindType(const std::string& qualifiedTypeName) const override {
    // Only the part before the first comma is compared. "A.B, Lib, Version=1.0" is cut at position
    // 3 to "A.B", so its library and version play no part. Without a comma, find returns npos and
    // substr keeps the whole text.
    const std::string name = qualifiedTypeName.substr(0, qualifiedTypeName.find(','));
    for (const CQMFPtr<IType>& type : m_types) {
      if (type->GetFullName() == name) return type;
    }
    return nullptr;
  }
  CQMFPtr<IType> FindType(const QMF_GUID& id) const override {
    for (const CQMFPtr<IType>& type : m_types) {
      if (type->GetGuid() == id) return type;
    }
    return nullptr;
  }
  CQMFPtr<IType> FindType(const QMF_GUID& id, const std::string& version) const override {
    const CQMFPtr<IType> type = FindType(id);
    return type && type->GetVersion() == version ? type : nullptr;
  }
  CQMFPtr<IType> FindTypeBySecondaryGuid(const QMF_GUID& secondaryId) const override {
    for (const CQMFPtr<IType>& type : m_types) {
      if (type->GetSecondaryGuid() == secondaryId) return type;
    }
    return nullptr;
  }

 private:
  // Never returns null: it throws "KeyNotFound" with the identifier's registry text as its
  // argument.
  CQMFPtr<IType> Require(const QMF_GUID& id) const {
    CQMFPtr<IType> type = FindType(id);
    if (!type) {
      throw QMF::Exception::Create(kComponent, __FILE__, __LINE__,
                                   "Tavix::Testing::SampleModule::SampleFactory::CreateInstance",
                                   "KeyNotFound", QMF::GuidToString(id));
    }
    return type;
  }

  // Searched from front to back, so the order of registration decides between equal entries.
  std::vector<CQMFPtr<IType>> m_types;
};

}  // namespace Tavix::Testing::SampleModule

/// The module's entry: a new factory in a heap smart pointer that the caller deletes.
extern "C" TAVIX_SAMPLE_MODULE_EXPORT Tavix::QMF::CQMFPtr<Tavix::QMF::IObject>* GetClassFactory() {
  // The heap smart pointer holds the new factory, and deleting it gives that reference up. The
  // factory's code lives in this module, so all references to it and its objects must be gone
  // before the module is unloaded.
  return new Tavix::QMF::CQMFPtr<Tavix::QMF::IObject>(
      new Tavix::Testing::SampleModule::SampleFactory);
}
