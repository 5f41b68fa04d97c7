// The key function of ISampleGreeter and the identifiers of the sample module's class.
#include "SampleInterfaces.h"

namespace Tavix::Testing {

ISampleGreeter::~ISampleGreeter() = default;

QMF_GUID SampleGreeterClassId() {
  return QMF_GUID(0x3C1D5E7A, 0x2B4F, 0x4A6C, 0x9E, 0x81, 0x0D, 0x2F, 0x4B, 0x6A, 0x8C, 0x0E);
}

}  // namespace Tavix::Testing
