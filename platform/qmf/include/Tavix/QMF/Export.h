// Export macros of the Tavix.QMF framework library.
//
//   struct TAVIX_QMF_API QMF_GUID { ... };   // exported by the framework, imported by its users
//
// TAVIX_QMF_BUILDING is defined while the framework library itself is compiled: its marked
// classes and functions are exported there and imported everywhere else. On ELF platforms both
// mean default visibility, so that the framework classes' type information and virtual tables
// are the same wherever a module meets them, even in modules built with hidden visibility.
//
// The value types _Bool and QMF_GUID carry TAVIX_QMF_VALUE_API instead: a component module that
// keeps and exports its own copies of their out-of-line members is compiled with
// TAVIX_MODULE_OWNS_VALUE_TYPES, so that its code uses those copies (a DLL's import library
// would bring the framework's as well), and the one source file that defines them adds
// TAVIX_MODULE_DEFINES_VALUE_TYPES, so that the module exports them.
#pragma once

#if defined(_WIN32) || defined(__CYGWIN__)
#define TAVIX_QMF_DLL_EXPORT __declspec(dllexport)
#define TAVIX_QMF_DLL_IMPORT __declspec(dllimport)
#define TAVIX_QMF_DLL_OWN_COPY
#elif defined(__GNUC__)
#define TAVIX_QMF_DLL_EXPORT __attribute__((visibility("default")))
#define TAVIX_QMF_DLL_IMPORT __attribute__((visibility("default")))
#define TAVIX_QMF_DLL_OWN_COPY __attribute__((visibility("default")))
#else
#define TAVIX_QMF_DLL_EXPORT
#define TAVIX_QMF_DLL_IMPORT
#define TAVIX_QMF_DLL_OWN_COPY
#endif

#if defined(TAVIX_QMF_BUILDING)
#define TAVIX_QMF_API TAVIX_QMF_DLL_EXPORT
#else
#define TAVIX_QMF_API TAVIX_QMF_DLL_IMPORT
#endif

#if defined(TAVIX_QMF_BUILDING) || defined(TAVIX_MODULE_DEFINES_VALUE_TYPES)
#define TAVIX_QMF_VALUE_API TAVIX_QMF_DLL_EXPORT
#elif defined(TAVIX_MODULE_OWNS_VALUE_TYPES)
#define TAVIX_QMF_VALUE_API TAVIX_QMF_DLL_OWN_COPY
#else
#define TAVIX_QMF_VALUE_API TAVIX_QMF_DLL_IMPORT
#endif
