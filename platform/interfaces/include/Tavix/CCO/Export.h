// Export macro of the Tavix.CCO.Interfaces library.
#pragma once

#define TAVIX_CCO_API __attribute__((visibility("default")))
