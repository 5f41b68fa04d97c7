// Helpers shared by the class-factory tests.
#include "factory/FactoryTestSupport.h"

#include <gtest/gtest.h>

namespace Tavix::Testing {

QMF_GUID Guid(const char* text) {
  QMF_GUID guid;
  // This check is non-fatal, so after an unreadable text the caller still gets a guid and its test
  // runs on.
  EXPECT_TRUE(QMF::TryParseGuid(text, guid)) << text;
  return guid;
}

std::string Describe(const QMF::CQMFPtr<QMF::IType>& type) {
  return type ? type->GetFullName() : std::string("null");
}

std::string Describe(const QMF::CQMFPtr<QMF::IObject>& object) {
  if (!object) return "null";
  if (const QMF::CQMFDynPtr<QMF::IString> text{object}) return "string:" + text->GetValue();
  // The overload for types also turns a null type record into "null".
  return Describe(object->GetType());
}

}  // namespace Tavix::Testing
