// Export macro of the Tavix.QMF framework library.
//
// Every framework class carries default visibility, so that its type information and virtual
// tables are the same wherever a module meets them, even in modules built with hidden visibility.
#pragma once

#define TAVIX_QMF_API __attribute__((visibility("default")))
