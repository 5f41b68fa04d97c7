// Boxed values: strings, 32-bit integers, doubles and identifiers as framework objects, the
// arguments of CreateQMFObjectWithArgs. All are IComparable.
//
//   std::vector<CQMFPtr<IObject>> args{chain, Real64::Create(100.0), Real64::Create(2000.0)};
//   double lower = CQMFDynPtr<IReal64>(args[1])->GetValue();
#pragma once

#include <cstdint>
#include <string>

#include "Tavix/QMF/CQMFPtr.h"
#include "Tavix/QMF/QMF_GUID.h"

namespace Tavix::QMF {

/// Objects that can be ordered against others of their kind.
class TAVIX_QMF_API IComparable : public virtual IObject {
 public:
  /// 0 when equal; negative or positive for an order. An object of another kind or a null one is
  /// never equal.
  virtual std::int32_t CompareTo(CQMFPtr<IObject> other) const = 0;
  ~IComparable() override;
};

class TAVIX_QMF_API IString : public virtual IComparable {
 public:
  virtual std::string GetValue() const = 0;
  ~IString() override;
};

class TAVIX_QMF_API IInt32 : public virtual IComparable {
 public:
  virtual std::int32_t GetValue() const = 0;
  ~IInt32() override;
};

class TAVIX_QMF_API IReal64 : public virtual IComparable {
 public:
  virtual double GetValue() const = 0;
  ~IReal64() override;
};

class TAVIX_QMF_API IGuid : public virtual IComparable {
 public:
  virtual QMF_GUID GetValue() const = 0;
  ~IGuid() override;
};

namespace String {
TAVIX_QMF_API CQMFPtr<IString> Create(const std::string& value);
}
namespace Int32 {
TAVIX_QMF_API CQMFPtr<IInt32> Create(std::int32_t value);
}
namespace Real64 {
/// ToString gives the shortest text that reads back to the same double.
TAVIX_QMF_API CQMFPtr<IReal64> Create(double value);
}
namespace Guid {
/// ToString gives the registry form of the identifier.
TAVIX_QMF_API CQMFPtr<IGuid> Create(const QMF_GUID& value);
}

}  // namespace Tavix::QMF
