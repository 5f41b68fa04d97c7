// Paths of the modules the framework tests load, handed to them by the build.
#pragma once

namespace Tavix::Testing {

/// The sample component module (testmodule/).
inline constexpr const char* kSampleModulePath = TAVIX_MODULE_PATH_TavixTestSampleModule;
/// A shared library without GetClassFactory (NoFactoryModule.cpp).
inline constexpr const char* kNoFactoryModulePath = TAVIX_MODULE_PATH_TavixTestNoFactoryModule;

}  // namespace Tavix::Testing
