// Umbrella header of the Tavix.QMF object framework: everything a host or a module needs.
#pragma once

#include "Tavix/QMF/Bool.h"
#include "Tavix/QMF/BoxedValues.h"
#include "Tavix/QMF/CQMF.h"
#include "Tavix/QMF/CQMFPtr.h"
#include "Tavix/QMF/Collections.h"
#include "Tavix/QMF/Constants.h"
#include "Tavix/QMF/Export.h"
#include "Tavix/QMF/IException.h"
#include "Tavix/QMF/IObject.h"
#include "Tavix/QMF/IObjectFactory.h"
#include "Tavix/QMF/IType.h"
#include "Tavix/QMF/ObjectCreation.h"
#include "Tavix/QMF/QMF_GUID.h"
#include "Tavix/QMF/TypeListFactory.h"
