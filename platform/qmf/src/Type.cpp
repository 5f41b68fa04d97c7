// Type records: the framework's implementation of IType and the Type::Create functions.
#include <cstring>

#include "BuiltinTypes.h"
#include "Tavix/QMF/CQMF.h"
#include "Tavix/QMF/IException.h"
#include "Tavix/QMF/IType.h"

namespace Tavix::QMF {
namespace detail {

// Implements the type record: names, version, identifiers and up to two creation functions for one
// class. Type::Create builds a record from the caller's values, and MakeFrameworkType does so with
// the framework's own library name and version. Each call allocates a new record, so two records
// of the same class are different objects and are matched by identifier, not by address. Creating
// an object through a record just calls the stored function, or throws when there is none.
QMF_GUID TypeRecordClassId() {
  return QMF_GUID(0x6A1F3C20, 0x9B7E, 0x4D15, 0x8C, 0x3A, 0x2E, 0x5F, 0x7B, 0x9D, 0x0A, 0x11);
}

namespace {

/// An immutable type record.
class CType final : public CQMF, public virtual IType {
 public:
  // Members are initialised in the order of their declaration, so m_fullName is filled before
  // MakeSecondaryGuid reads it. The call must use the member: the parameter fullName has been
  // moved from by then.
  CType(std::string fullName, std::string libraryName, std::string moduleName, std::string version,
        const QMF_GUID& guid, Type::CreateFunction create,
        Type::CreateWithArgsFunction createWithArgs)
      : CQMF(_Bool(true)),
        m_fullName(std::move(fullName)),
        m_libraryName(std::move(libraryName)),
        m_moduleName(std::move(moduleName)),
        m_version(std::move(version)),
        m_guid(guid),
        m_secondaryGuid(Type::MakeSecondaryGuid(m_fullName)),
        m_create(create),
        m_createWithArgs(createWithArgs) {}
  CType(const CType& other) = default;

  CQMFPtr<IObject> Clone() const override { return CQMFPtr<IObject>(new CType(*this)); }
  std::string ToString() const override { return m_fullName; }
  CQMFPtr<IType> GetType() const override {
    return MakeFrameworkType("Tavix.QMF.Type", TypeRecordClassId());
  }

  // The part behind the last dot: "Tavix.QMF.Type" gives "Type" here and "Tavix.QMF" from
  // GetNamespace. A name without a dot is returned whole and has an empty namespace.
  std::string GetName() const override {
    const std::size_t dot = m_fullName.rfind('.');
    return dot == std::string::npos ? m_fullName : m_fullName.substr(dot + 1);
  }
  std::string GetNamespace() const override {
    const std::size_t dot = m_fullName.rfind('.');
    return dot == std::string::npos ? std::string() : m_fullName.substr(0, dot);
  }
  std::string GetFullName() const override { return m_fullName; }
  QMF_GUID GetGuid() const override { return m_guid; }
  QMF_GUID GetSecondaryGuid() const override { return m_secondaryGuid; }
  std::string GetLibraryName() const override { return m_libraryName; }
  std::string GetModuleName() const override { return m_moduleName; }
  std::string GetVersion() const override { return m_version; }
  // Builds for example "A.B, Lib, Version=1.0" and leaves out an empty library name or version.
  // The module name is never part of it.
  std::string GetQualifiedName() const override {
    std::string name = m_fullName;
    if (!m_libraryName.empty()) name += ", " + m_libraryName;
    if (!m_version.empty()) name += ", Version=" + m_version;
    return name;
  }
  // Independent of IsCreatableWithArgs: a type may offer either form of creation, both or neither.
  _Bool IsCreatable() const override { return m_create != nullptr; }
  _Bool IsCreatableWithArgs() const override { return m_createWithArgs != nullptr; }

  CQMFPtr<IObject> CreateObject(const std::vector<CQMFPtr<IObject>>& args) const override {
    // No fallback to m_create, not even for an empty `args`; the suffix in the error tells which
    // form was asked for.
    if (m_createWithArgs == nullptr) {
      ThrowFrameworkException(__FILE__, __LINE__, "Tavix::QMF::Type::CreateObject",
                              "Tavix.QMF.Exception.NotCreatable", m_fullName + " (with arguments)");
    }
    return m_createWithArgs(args);
  }
  CQMFPtr<IObject> CreateObject() const override {
    if (m_create == nullptr) {
      ThrowFrameworkException(__FILE__, __LINE__, "Tavix::QMF::Type::CreateObject",
                              "Tavix.QMF.Exception.NotCreatable", m_fullName);
    }
    return m_create();
  }

 private:
  // Must stay declared before m_secondaryGuid, which is computed from it.
  const std::string m_fullName;
  const std::string m_libraryName;
  const std::string m_moduleName;
  const std::string m_version;
  const QMF_GUID m_guid;
  const QMF_GUID m_secondaryGuid;
  // Either function pointer may be null, which means that this form of creation is not offered.
  const Type::CreateFunction m_create;
  const Type::CreateWithArgsFunction m_createWithArgs;
};

}  // namespace

CQMFPtr<IType> MakeFrameworkType(const std::string& fullName, const QMF_GUID& guid,
                                 Type::CreateFunction create,
                                 Type::CreateWithArgsFunction createWithArgs) {
  return Type::Create(fullName, kFrameworkLibrary, "", kFrameworkVersion, guid, create,
                      createWithArgs);
}

}  // namespace detail

namespace Type {

CQMFPtr<IType> Create(const std::string& fullName, const std::string& libraryName,
                      const std::string& moduleName, const std::string& version,
                      const QMF_GUID& guid, CreateFunction create,
                      CreateWithArgsFunction createWithArgs) {
  return CQMFPtr<IType>(new detail::CType(fullName, libraryName, moduleName, version, guid, create,
                                          createWithArgs));
}

// Leaves the version empty, so GetQualifiedName has no "Version=" part.
CQMFPtr<IType> Create(const std::string& fullName, const std::string& libraryName,
                      const std::string& moduleName, const QMF_GUID& guid, CreateFunction create,
                      CreateWithArgsFunction createWithArgs) {
  return Create(fullName, libraryName, moduleName, std::string(), guid, create, createWithArgs);
}

// Hashes the name to 128 bits and shapes the result as an identifier, so equal names give equal
// identifiers in every process. Changing any step changes the secondary identifier of every type.
QMF_GUID MakeSecondaryGuid(std::string_view fullName) {
  __extension__ typedef unsigned __int128 uint128;
  // 128-bit FNV-1a: offset basis 144066263297769815596495629667062367629 and prime
  // 2^88 + 2^8 + 0x3B, the published parameters of the 128-bit variant.
  const uint128 offsetBasis = (static_cast<uint128>(0x6C62272E07BB0142ULL) << 64) |
                              static_cast<uint128>(0x62B821756295C58DULL);
  // 0x13B is 2^8 + 0x3B, the low part of the prime.
  const uint128 prime = (static_cast<uint128>(1) << 88) | static_cast<uint128>(0x13B);
  uint128 hash = offsetBasis;
  for (const char c : fullName) {
    // The cast keeps bytes from 0x80 up at 128 to 255. Where char is signed, 0xE9 would otherwise
    // become -23 and flip all the upper bits of the hash as well.
    hash ^= static_cast<unsigned char>(c);
    // Unsigned overflow is intended here: the product is kept modulo 2^128.
    hash *= prime;
  }
  std::uint8_t bytes[16];
  for (int i = 0; i < 16; ++i) {
    // Most significant byte first, whatever the machine's byte order: i = 0 shifts by 120 bits, i
    // = 15 by 0.
    bytes[i] = static_cast<std::uint8_t>(hash >> (8 * (15 - i)));
  }
  // Mark it as a name-based (version 5) identifier of the standard variant.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x50);
  // Keeps the low six bits and sets the top two to 10, so the byte lies between 0x80 and 0xBF;
  // 0xFF becomes 0xBF.
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  auto byte = [&bytes](int i) { return static_cast<std::uint32_t>(bytes[i]); };
  // Joins the bytes most significant first, so that the printed identifier shows them in array
  // order: 0x12 and 0x34 in bytes 4 and 5 give d2 = 0x1234.
  const std::uint32_t d1 = (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
  const auto d2 = static_cast<std::uint16_t>((byte(4) << 8) | byte(5));
  const auto d3 = static_cast<std::uint16_t>((byte(6) << 8) | byte(7));
  return QMF_GUID(d1, d2, d3, bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13],
                  bytes[14], bytes[15]);
}

}  // namespace Type
}  // namespace Tavix::QMF
