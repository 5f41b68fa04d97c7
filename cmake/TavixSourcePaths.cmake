# Source paths in what the compilers write: __FILE__ (the source file a framework exception names,
# assert messages) and the debug information name each file by its path in the repository
# ("calibration/CalibrationTOFUtilitiesImpl.cpp"), never by the checkout's absolute path, so that
# builds of the same sources in different places are the same. g++ and clang++ both read
# -ffile-prefix-map, which covers the macro and the debug-information maps (-fmacro-prefix-map,
# -fdebug-prefix-map). A debugger finds the sources when started in the repository's root, or
# after `directory <repository>`.
include_guard()

add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=")
