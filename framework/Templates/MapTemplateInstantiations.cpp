// The one instantiation of the map from class identifier to type record and of its companions.
#include "framework/Templates/MapTemplate.h"

namespace Tavix::QMF {
template class CMapEnumerator<QMF_GUID, Collections::TypePtr>;
template class CKeyEnumerator<QMF_GUID, Collections::TypePtr>;
template class CValueEnumerator<QMF_GUID, Collections::TypePtr>;
}  // namespace Tavix::QMF

namespace Tavix::QMF::Collections {
template class CMapTemplate<QMF_GUID, TypePtr>;
template class CKeyCollection<QMF_GUID, TypePtr>;
template class CValueCollection<QMF_GUID, TypePtr>;
}  // namespace Tavix::QMF::Collections
