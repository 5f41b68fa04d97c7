// A loadable shared library that is no component module: it exports a function, but no
// GetClassFactory.
#define TAVIX_NO_FACTORY_EXPORT __attribute__((visibility("default")))

extern "C" TAVIX_NO_FACTORY_EXPORT int TavixTestingNotAClassFactory() { return 0; }
