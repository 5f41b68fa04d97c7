# Installation: the framework and interface libraries with their headers and a CMake package,
# both component modules in lib/tavix/modules, tavix-calib in bin, and the example host program's
# sources in share/tavix/examples/consumer.
#
#   find_package(Tavix CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE Tavix::QMF Tavix::CCOInterfaces)
#   # LoadModule("${Tavix_MODULE_DIR}/Tavix.CCO.Utilities.so")   (.dll on Windows)
include_guard()
include(CMakePackageConfigHelpers)

set(TAVIX_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/Tavix")

install(TARGETS TavixQMF TavixCCOInterfaces
  EXPORT TavixTargets
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}"
  INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(DIRECTORY
    "${PROJECT_SOURCE_DIR}/platform/qmf/include/Tavix"
    "${PROJECT_SOURCE_DIR}/platform/interfaces/include/Tavix"
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}"
  FILES_MATCHING PATTERN "*.h")

# Modules are opened with the platform's loader, never linked: they are no part of the exported targets.
foreach(_tavix_module TavixCCOUtilities TavixCCOTransformation)
  if(TARGET ${_tavix_module})
    install(TARGETS ${_tavix_module} LIBRARY DESTINATION "${TAVIX_INSTALL_MODULEDIR}")
  endif()
endforeach()
if(TARGET tavix-calib)
  install(TARGETS tavix-calib RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()
# A MinGW build's programs and DLLs need its runtime DLLs beside them.
if(TAVIX_MINGW_RUNTIME_DLLS)
  install(FILES ${TAVIX_MINGW_RUNTIME_DLLS} DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()

# The example host program, as sources that a user builds against the installed package.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/examples/consumer"
  DESTINATION "${TAVIX_INSTALL_EXAMPLEDIR}")

install(EXPORT TavixTargets
  NAMESPACE Tavix::
  FILE TavixTargets.cmake
  DESTINATION "${TAVIX_INSTALL_CMAKEDIR}")
configure_package_config_file(
  "${CMAKE_CURRENT_LIST_DIR}/TavixConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/TavixConfig.cmake"
  INSTALL_DESTINATION "${TAVIX_INSTALL_CMAKEDIR}"
  PATH_VARS TAVIX_INSTALL_MODULEDIR)
write_basic_package_version_file(
  "${PROJECT_BINARY_DIR}/TavixConfigVersion.cmake"
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
    "${PROJECT_BINARY_DIR}/TavixConfig.cmake"
    "${PROJECT_BINARY_DIR}/TavixConfigVersion.cmake"
  DESTINATION "${TAVIX_INSTALL_CMAKEDIR}")
