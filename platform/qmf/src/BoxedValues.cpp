// Boxed strings, 32-bit integers, doubles and identifiers.
#include "Tavix/QMF/BoxedValues.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <type_traits>

#include "BuiltinTypes.h"
#include "Tavix/QMF/CQMF.h"

namespace Tavix::QMF {
namespace detail {

// The four boxed kinds share every field but Data1, which runs from 0x6A1F3C21 to 0x6A1F3C24, so
// they are neighbours in a GUID-ordered map. Each value must stay distinct and stable, because it
// becomes the identifier in that kind's type record.
QMF_GUID StringClassId() {
  return QMF_GUID(0x6A1F3C21, 0x9B7E, 0x4D15, 0x8C, 0x3A, 0x2E, 0x5F, 0x7B, 0x9D, 0x0A, 0x11);
}
QMF_GUID Int32ClassId() {
  return QMF_GUID(0x6A1F3C22, 0x9B7E, 0x4D15, 0x8C, 0x3A, 0x2E, 0x5F, 0x7B, 0x9D, 0x0A, 0x11);
}
QMF_GUID Real64ClassId() {
  return QMF_GUID(0x6A1F3C23, 0x9B7E, 0x4D15, 0x8C, 0x3A, 0x2E, 0x5F, 0x7B, 0x9D, 0x0A, 0x11);
}
QMF_GUID GuidClassId() {
  return QMF_GUID(0x6A1F3C24, 0x9B7E, 0x4D15, 0x8C, 0x3A, 0x2E, 0x5F, 0x7B, 0x9D, 0x0A, 0x11);
}

namespace {

// Three-way comparison; NaN doubles compare equal to each other and above every number, so that
// CompareTo is a total order.
template <class T>
std::int32_t ThreeWay(const T& a, const T& b) {
  if constexpr (std::is_floating_point_v<T>) {
    // With a NaN operand both "<" tests below are false, so without this branch NaN would come out
    // equal to every number. ThreeWay(NaN, 5.0) gives 1, ThreeWay(5.0, NaN) gives -1 and two NaNs
    // give 0.
    if (std::isnan(a) || std::isnan(b)) {
      return std::isnan(a) == std::isnan(b) ? 0 : (std::isnan(a) ? 1 : -1);
    }
  }
  // Only operator< is used, so strings, integers, doubles and identifiers share this one path. 0.0
  // and -0.0 compare equal.
  if (a < b) return -1;
  if (b < a) return 1;
  return 0;
}

std::string Text(const std::string& value) { return value; }
std::string Text(std::int32_t value) { return std::to_string(value); }
std::string Text(const QMF_GUID& value) { return GuidToString(value); }
std::string Text(double value) {
  char buffer[32];
  // to_chars writes the shortest text that reads back as the same double, whatever the locale. The
  // longest such text has 24 characters, so 32 bytes suffice. No terminating zero is written,
  // hence the length taken from result.ptr.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// One boxed value of type T seen through interface Interface.
template <class Interface, class T>
class CBoxed final : public CQMF, public virtual Interface {
 public:
  // Only the pointer typeName is kept, so the text must outlive the object and all its clones; the
  // Create functions pass string literals.
  CBoxed(T value, const char* typeName, QMF_GUID (*classId)())
      : CQMF(_Bool(true)), m_value(std::move(value)), m_typeName(typeName), m_classId(classId) {}
  CBoxed(const CBoxed& other) = default;

  CQMFPtr<IObject> Clone() const override { return CQMFPtr<IObject>(new CBoxed(*this)); }
  std::string ToString() const override { return Text(m_value); }
  // Each call makes a new record. No creation functions are passed, so the record describes the
  // class but cannot create objects of it.
  CQMFPtr<IType> GetType() const override { return MakeFrameworkType(m_typeName, m_classId()); }
  T GetValue() const override { return m_value; }

  std::int32_t CompareTo(CQMFPtr<IObject> other) const override {
    CQMFDynPtr<Interface> same(other);
    // Never equal to null or to another kind; such objects sort after this one.
    if (!same) return -1;
    // The value is read through the interface, so another implementation of Interface compares
    // just as well as a CBoxed.
    return ThreeWay(m_value, same->GetValue());
  }

 private:
  const T m_value;
  const char* const m_typeName;
  QMF_GUID (*const m_classId)();
};

}  // namespace
}  // namespace detail

CQMFPtr<IString> String::Create(const std::string& value) {
  return CQMFPtr<IString>(new detail::CBoxed<IString, std::string>(value, "Tavix.QMF.String",
                                                                   &detail::StringClassId));
}

CQMFPtr<IInt32> Int32::Create(std::int32_t value) {
  return CQMFPtr<IInt32>(
      new detail::CBoxed<IInt32, std::int32_t>(value, "Tavix.QMF.Int32", &detail::Int32ClassId));
}

CQMFPtr<IReal64> Real64::Create(double value) {
  return CQMFPtr<IReal64>(
      new detail::CBoxed<IReal64, double>(value, "Tavix.QMF.Real64", &detail::Real64ClassId));
}

CQMFPtr<IGuid> Guid::Create(const QMF_GUID& value) {
  return CQMFPtr<IGuid>(
      new detail::CBoxed<IGuid, QMF_GUID>(value, "Tavix.QMF.Guid", &detail::GuidClassId));
}

}  // namespace Tavix::QMF
