// GetClassFactory: the module's exported entry.
#include <memory>

#include "framework/Factory/ClassFactory.h"

using Tavix::QMF::CQMFPtr;
using Tavix::QMF::IObject;

extern "C" TAVIX_MODULE_EXPORT CQMFPtr<IObject>* GetClassFactory() {
  // Owned here until handed out, so that a failing construction frees the smart pointer too.
  std::unique_ptr<CQMFPtr<IObject>> heapPointer(new CQMFPtr<IObject>());
  const CQMFPtr<IObject> factory = Tavix::QMF::Factory::ClassFactory::CreateObject();
  // The heap pointer takes its own reference; the local one is dropped on return, leaving it the
  // only one.
  *heapPointer = factory;
  return heapPointer.release();
}
