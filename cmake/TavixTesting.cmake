# Helpers to declare GoogleTest executables, one per test area, each registered with CTest.
include(GoogleTest)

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
