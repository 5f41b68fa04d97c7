# Dependencies of a cross build, taken from the build machine's Debian copies: GoogleTest built
# from its sources, and the header-only Eigen and nlohmann-json. Their headers are reached
# through a folder of the build tree that holds only links to those two, so that no other
# header of the build machine reaches the cross compiler; find_package finds them through
# package redirects, with the version their headers state.
include_guard()
include(CMakePackageConfigHelpers)

set(TAVIX_CROSS_HEADER_ROOT "/usr/include" CACHE PATH
  "Where the build machine keeps the Eigen and nlohmann-json headers")
set(TAVIX_GOOGLETEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH
  "GoogleTest's sources, built with the cross compiler")

set(_tavix_cross_include "${PROJECT_BINARY_DIR}/cross-include")
file(MAKE_DIRECTORY "${_tavix_cross_include}")

# The first number each regex captures in `header`, joined with dots.
function(_tavix_header_version out header)
  set(numbers)
  foreach(regex IN LISTS ARGN)
    file(STRINGS "${header}" line REGEX "${regex}" LIMIT_COUNT 1)
    if(NOT line MATCHES "${regex}")
      message(FATAL_ERROR "No version matching '${regex}' in ${header}")
    endif()
    list(APPEND numbers "${CMAKE_MATCH_1}")
  endforeach()
  list(JOIN numbers "." version)
  set(${out} "${version}" PARENT_SCOPE)
endfunction()

# tavix_cross_header_package(<package> <target> <version> <header folder>)
function(_tavix_cross_header_package package target version folder)
  get_filename_component(name "${folder}" NAME)
  file(CREATE_LINK "${folder}" "${_tavix_cross_include}/${name}" SYMBOLIC)
  string(TOLOWER "${package}" lower)
  file(WRITE "${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/${lower}-config.cmake"
    "if(NOT TARGET ${target})\n"
    "  add_library(${target} INTERFACE IMPORTED)\n"
    "  set_target_properties(${target} PROPERTIES\n"
    "    INTERFACE_INCLUDE_DIRECTORIES \"${_tavix_cross_include}\")\n"
    "endif()\n")
  write_basic_package_version_file(
    "${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/${lower}-config-version.cmake"
    VERSION "${version}" COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
endfunction()

set(_root "${TAVIX_CROSS_HEADER_ROOT}")
_tavix_header_version(_eigen_version "${_root}/eigen3/Eigen/src/Core/util/Macros.h"
  "#define EIGEN_WORLD_VERSION ([0-9]+)" "#define EIGEN_MAJOR_VERSION ([0-9]+)"
  "#define EIGEN_MINOR_VERSION ([0-9]+)")
_tavix_cross_header_package(Eigen3 Eigen3::Eigen "${_eigen_version}" "${_root}/eigen3/Eigen")
_tavix_header_version(_json_version "${_root}/nlohmann/detail/abi_macros.hpp"
  "#define NLOHMANN_JSON_VERSION_MAJOR ([0-9]+)" "#define NLOHMANN_JSON_VERSION_MINOR ([0-9]+)"
  "#define NLOHMANN_JSON_VERSION_PATCH ([0-9]+)")
_tavix_cross_header_package(nlohmann_json nlohmann_json::nlohmann_json "${_json_version}"
  "${_root}/nlohmann")

# GoogleTest as static libraries of this build, under the names its package gives them.
function(tavix_cross_googletest)
  set(BUILD_SHARED_LIBS OFF)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory("${TAVIX_GOOGLETEST_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/googletest"
    EXCLUDE_FROM_ALL SYSTEM)
  foreach(library gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${library})
      add_library(GTest::${library} ALIAS ${library})
    endif()
  endforeach()
endfunction()
