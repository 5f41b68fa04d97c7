# Helpers to declare GoogleTest executables, one per test area, each registered with CTest.
include(GoogleTest)

# How long CTest lets a test program list its tests. A cross build's programs start under the
# emulator, whose first start of a session (Wine's server and services, waited for under a lock
# by every program started meanwhile) can pass GoogleTest's default of 5 s on a loaded machine.
if(CMAKE_CROSSCOMPILING)
  set(TAVIX_TEST_DISCOVERY_TIMEOUT_SECONDS 60)
else()
  set(TAVIX_TEST_DISCOVERY_TIMEOUT_SECONDS 5)
endif()

# The Wine prefix that a cross build's tests run in (cmake/toolchains/mingw-w64-x86_64.cmake) is
# made by the build, before any test runs: making one takes longer than a test discovery may
# wait. The stamp is the one cmake/toolchains/wine-run.sh leaves in a prefix it made whole, so
# that a deleted prefix is made again by the next build.
if(TAVIX_WINE_PREFIX)
  add_custom_command(OUTPUT "${TAVIX_WINE_PREFIX}/.tavix-prefix-made"
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --make-prefix
    COMMENT "Making the Wine prefix the tests run in (${TAVIX_WINE_PREFIX})"
    VERBATIM)
  add_custom_target(TavixWinePrefix ALL DEPENDS "${TAVIX_WINE_PREFIX}/.tavix-prefix-made")
endif()

# tavix_add_test(<name> SOURCES <files...> [LIBRARIES <targets...>] [MODULES <module targets...>])
#
# MODULES are loadable modules the test opens at run time; the test gets their paths as
# compile definitions TAVIX_MODULE_PATH_<TARGET> (dots replaced by underscores) and the
# executable depends on them so that they are built first.
function(tavix_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;MODULES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} TavixTestSupport GTest::gmock GTest::gtest_main)
  tavix_set_warnings(${name})
  foreach(module IN LISTS ARG_MODULES)
    string(REPLACE "." "_" define_name "${module}")
    target_compile_definitions(${name} PRIVATE "TAVIX_MODULE_PATH_${define_name}=\"$<TARGET_FILE:${module}>\"")
    add_dependencies(${name} ${module})
  endforeach()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT ${TAVIX_TEST_DISCOVERY_TIMEOUT_SECONDS}
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1;UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
endfunction()

# tavix_skipped_test(<test file> <reason>)
#
# Names a test file that is not built on this platform, as a CTest test that is listed but never
# run ("Not Run (Disabled)"), so that each platform's count of skipped tests is shown with the
# reason: SkippedOnThisPlatform.<file>.<reason>.
function(tavix_skipped_test file reason)
  get_filename_component(stem "${file}" NAME_WE)
  set(name "SkippedOnThisPlatform.${stem}.${reason}")
  add_test(NAME "${name}" COMMAND "${CMAKE_COMMAND}" -E false)
  set_tests_properties("${name}" PROPERTIES DISABLED TRUE)
endfunction()
