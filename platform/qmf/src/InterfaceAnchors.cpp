// Out-of-line destructors of the framework interfaces and the type map's template
// instantiations: their virtual tables and type information live in this library alone.
#include "Tavix/QMF/BoxedValues.h"
#include "Tavix/QMF/Collections.h"
#include "Tavix/QMF/IException.h"
#include "Tavix/QMF/IObject.h"
#include "Tavix/QMF/IObjectFactory.h"
#include "Tavix/QMF/IType.h"

namespace Tavix::QMF {

IObject::~IObject() = default;
IType::~IType() = default;
IException::~IException() = default;
IComparable::~IComparable() = default;
IString::~IString() = default;
IInt32::~IInt32() = default;
IReal64::~IReal64() = default;
IGuid::~IGuid() = default;
Factory::IObjectFactory::~IObjectFactory() = default;

namespace Collections {

template class IEnumerator<QMF_GUID>;
template class IEnumerator<TypePtr>;
template class IEnumerator<GuidTypePair>;
template class IEnumerable<QMF_GUID>;
template class IEnumerable<TypePtr>;
template class IEnumerable<GuidTypePair>;
template class ICollection<QMF_GUID>;
template class ICollection<TypePtr>;
template class ICollection<GuidTypePair>;
template class IMap<QMF_GUID, TypePtr>;

IGuidToTypeMap::~IGuidToTypeMap() = default;

}  // namespace Collections
}  // namespace Tavix::QMF
