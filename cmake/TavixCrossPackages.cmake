# Dependencies of a cross build, taken from the build machine's Debian copies: GoogleTest and
# expat built from their sources, zlib from Debian's build for the target, and the header-only
# Eigen and nlohmann-json. The header-only ones are reached through a folder of the build tree
# that holds only links to those two, so that no other header of the build machine reaches the
# cross compiler. find_package finds Eigen, nlohmann-json and expat through package redirects,
# with the version their headers state; zlib through its own find module.
include_guard()
include(CMakePackageConfigHelpers)

set(TAVIX_CROSS_HEADER_ROOT "/usr/include" CACHE PATH
  "Where the build machine keeps the Eigen and nlohmann-json headers")
set(TAVIX_GOOGLETEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH
  "GoogleTest's sources, built with the cross compiler")
set(TAVIX_EXPAT_SOURCE_DIR "/usr/local/src/expat/expat" CACHE PATH
  "expat's sources (Debian's, as scripts/install-deps.sh fetches them), built with the cross compiler")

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

# expat as a static library of this build, under the name find_package(EXPAT) gives it. Its
# three sources are compiled with the configuration of Debian's own build (its expat_config.h
# and CFLAGS: document type declarations, namespaces, general entities, 1024 bytes of context;
# expat's CMake project does not build Debian's patched sources), entropy from rand_s() as on
# every Windows target. Its users get XML_STATIC (no DLL import) and XML_LARGE_SIZE, so that
# byte offsets and line numbers are 64-bit as on 64-bit Linux (Windows' long has 32 bits). Built
# whenever the cross build is configured, since the host reads XML; find_package(EXPAT) then
# finds it through its redirect.
enable_language(C)
function(_tavix_cross_expat)
  set(source "${TAVIX_EXPAT_SOURCE_DIR}/lib")
  if(NOT EXISTS "${source}/expat.h" OR NOT EXISTS "${source}/xmlparse.c")
    message(FATAL_ERROR "No expat sources in ${TAVIX_EXPAT_SOURCE_DIR} (TAVIX_EXPAT_SOURCE_DIR): "
      "scripts/install-deps.sh fetches Debian's")
  endif()
  set(config "${PROJECT_BINARY_DIR}/expat-config")
  file(WRITE "${config}/expat_config.h.new"
    "/* expat's configuration in the cross build: Debian's, on a little-endian target. */\n"
    "#ifndef EXPAT_CONFIG_H\n#define EXPAT_CONFIG_H 1\n"
    "#define BYTEORDER 1234\n"
    "#define XML_CONTEXT_BYTES 1024\n"
    "#define XML_DTD 1\n"
    "#define XML_NS 1\n"
    "#define XML_GE 1\n"
    "#endif\n")
  file(COPY_FILE "${config}/expat_config.h.new" "${config}/expat_config.h" ONLY_IF_DIFFERENT)
  add_library(TavixExpat STATIC EXCLUDE_FROM_ALL
    "${source}/xmlparse.c" "${source}/xmlrole.c" "${source}/xmltok.c")
  set_target_properties(TavixExpat PROPERTIES OUTPUT_NAME expat)
  target_include_directories(TavixExpat SYSTEM PUBLIC "${source}" PRIVATE "${config}")
  target_compile_definitions(TavixExpat PUBLIC XML_STATIC XML_LARGE_SIZE)
  add_library(EXPAT::EXPAT ALIAS TavixExpat)
  _tavix_header_version(version "${source}/expat.h" "#define XML_MAJOR_VERSION ([0-9]+)"
    "#define XML_MINOR_VERSION ([0-9]+)" "#define XML_MICRO_VERSION ([0-9]+)")
  file(WRITE "${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/expat-config.cmake"
    "set(EXPAT_INCLUDE_DIRS \"${source}\")\n"
    "set(EXPAT_LIBRARIES EXPAT::EXPAT)\n")
  write_basic_package_version_file(
    "${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/expat-config-version.cmake"
    VERSION "${version}" COMPATIBILITY SameMajorVersion)
endfunction()
_tavix_cross_expat()

# zlib: Debian's static build for the target (libz-mingw-w64-dev), so that no zlib DLL has to be
# shipped; find_package(ZLIB) gives ZLIB::ZLIB.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
