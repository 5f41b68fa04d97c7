// Type records of the reference components.
#include "ComponentType.h"

#include "Tavix/CCO/ClassIds.h"

namespace Tavix::CCO::Transformation {

namespace {
constexpr const char* kModuleName = "MTavix.CCO.Transformation";
}

QMF::CQMFPtr<QMF::IType> MakeComponentType(const std::string& className, const QMF_GUID& classId,
                                           QMF::Type::CreateWithArgsFunction createWithArgs) {
  // "RawBoundsChecker" becomes "Tavix.CCO.Transformation.RawBoundsChecker". The null pointer fills
  // the place of the creation function without arguments, leaving createWithArgs as the only way
  // to make an object.
  return QMF::Type::Create(std::string(kLibraryName) + "." + className, kLibraryName, kModuleName,
                           kComponentVersion, classId, nullptr, createWithArgs);
}

}  // namespace Tavix::CCO::Transformation
