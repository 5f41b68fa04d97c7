// IObject: the root interface that every framework interface derives from virtually.
#pragma once

#include <cstdint>
#include <string>

#include "Tavix/QMF/Export.h"

namespace Tavix::QMF {

class IType;
template <class T>
class CQMFPtr;

/// Every object of the framework implements IObject exactly once (interfaces derive from it
/// virtually). Objects are reference counted: hold them in CQMFPtr, never delete them directly.
class TAVIX_QMF_API IObject {
 public:
  /// A new object of the same class with the same contents, holding one reference.
  virtual CQMFPtr<IObject> Clone() const = 0;
  /// Human-readable text of the object.
  virtual std::string ToString() const = 0;
  /// A freshly created type record of the object's class.
  virtual CQMFPtr<IType> GetType() const = 0;
  /// Takes a reference; returns the new count.
  virtual std::uint32_t AddRef() const = 0;
  /// Drops a reference; returns the new count. The object may be gone when this returns 0.
  virtual std::uint32_t Release() const = 0;
  /// Address of the complete object: equal for every interface pointer to the same object.
  virtual const void* GetBaseAddress() const = 0;
  virtual ~IObject();

 protected:
  IObject() = default;
  IObject(const IObject&) = default;
  IObject& operator=(const IObject&) = default;
};

}  // namespace Tavix::QMF
