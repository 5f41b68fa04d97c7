// ISampleGreeter, the interface of the sample test module, and the identifiers of its class. The
// interface keeps its key function in the sample interface library, never in the module, as
// every interface of the platform does.
//
//   CQMFPtr<ISampleGreeter> greeter(CreateQMFObjectWithArgs(SampleGreeterClassId(), "", {}));
//   greeter->Greet("world");  // "Hello, world"
#pragma once

#include <string>

#include "Tavix/QMF/Export.h"
#include "Tavix/QMF/IObject.h"
#include "Tavix/QMF/QMF_GUID.h"

// Exported by the sample interface library (which defines TAVIX_SAMPLE_BUILDING), imported by
// the module and the tests.
#if defined(TAVIX_SAMPLE_BUILDING)
#define TAVIX_SAMPLE_API TAVIX_QMF_DLL_EXPORT
#else
#define TAVIX_SAMPLE_API TAVIX_QMF_DLL_IMPORT
#endif

namespace Tavix::Testing {

class TAVIX_SAMPLE_API ISampleGreeter : public virtual QMF::IObject {
 public:
  /// "<greeting>, <name>".
  virtual std::string Greet(const std::string& name) const = 0;
  /// Throws a framework exception made inside the module, with `reason` as its argument.
  virtual void Fail(const std::string& reason) const = 0;
  ~ISampleGreeter() override;
};

/// The sample module's greeter class: created without arguments (greeting "Hello") or with one
/// boxed String, the greeting. Any other arguments throw "Tavix.QMF.Exception.InvalidArgument".
TAVIX_SAMPLE_API QMF_GUID SampleGreeterClassId();

/// The version of every type of the sample module.
inline constexpr const char* kSampleVersion = "1.0.0.0";

}  // namespace Tavix::Testing
