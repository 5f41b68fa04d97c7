// Paths of the built modules, handed to the tests by the build.
#pragma once

namespace Tavix::Testing {

#ifdef TAVIX_MODULE_PATH_TavixCCOUtilities
inline constexpr const char* kUtilitiesModulePath = TAVIX_MODULE_PATH_TavixCCOUtilities;
#endif
#ifdef TAVIX_MODULE_PATH_TavixCCOTransformation
inline constexpr const char* kTransformationModulePath = TAVIX_MODULE_PATH_TavixCCOTransformation;
#endif

}  // namespace Tavix::Testing
