// CreateTypeListFactory: a class factory over a list of type records, for component modules that
// need no factory of their own.
//
//   extern "C" TAVIX_QMF_DLL_EXPORT CQMFPtr<IObject>* GetClassFactory() {
//     return new CQMFPtr<IObject>(Factory::CreateTypeListFactory({Widget::GetStaticType()}));
//   }
#pragma once

#include <vector>

#include "Tavix/QMF/CQMFPtr.h"
#include "Tavix/QMF/Export.h"
#include "Tavix/QMF/IObjectFactory.h"
#include "Tavix/QMF/IType.h"

namespace Tavix::QMF::Factory {

/// A new factory holding `types` under their identifiers; the result holds the only reference
/// and the last Release destroys the factory. Null entries are skipped; two records with the same
/// identifier throw "ItemWithSameKeyAlreadyAdded".
///
/// The object is also a Collections::IGuidToTypeMap over the same entries, in ascending
/// identifier order; RegisterType and the map's mutating operations change it. Lookups:
/// - FindType(id) gives the stored record or null; FindType(id, version) also requires the
///   record's own version to equal `version`.
/// - FindType(name) reads "FullName[, Library[, Version=x]]" with every space removed; the
///   library and the version are compared only when given (a part starting with "Version=" is the
///   version wherever it stands, other parts are ignored).
/// - FindTypeBySecondaryGuid compares each record's GetSecondaryGuid.
/// - CreateInstance by identifier throws "KeyNotFound" for an absent identifier and gives null
///   for a wrong version or a null record; by name it gives null when FindType finds nothing.
///
/// Enumerators work on a copy of the entries taken when they are made, so changing the map never
/// invalidates them; the key and value views hold a reference to the factory and always show its
/// present contents. Lookups may run concurrently; a change must not overlap any other call.
TAVIX_QMF_API CQMFPtr<IObjectFactory> CreateTypeListFactory(
    const std::vector<CQMFPtr<IType>>& types);

}  // namespace Tavix::QMF::Factory
