// CheckRefCountLog: reads a reference-count log (TAVIX_QMF_REFCOUNT_LOG) and tells what does not
// balance in it.
//
//   std::vector<std::string> problems = CheckRefCountLog(logText);  // empty: it balances
#pragma once

#include <string>
#include <vector>

namespace Tavix::Testing {

/// What a log shows, besides its problems.
struct RefCountLogSummary {
  int creations = 0;
  int destructions = 0;
  int addRefs = 0;
  int releases = 0;
};

/// The problems of a log of lines "qmf <event> <address> <count> <type>" (events create, addref,
/// release, destroy, kept), in the order found:
/// - a line of another form;
/// - an addref, release or destroy of an address that is not alive (not created, or destroyed);
/// - a create of an address that is alive;
/// - a count that does not follow from the one before (create 0, addref +1, release -1);
/// - a destroy of an object that still holds references;
/// - a kept event: FinalRelease kept a reference, and the object was left alive;
/// - an object alive at the end of the log.
std::vector<std::string> CheckRefCountLog(const std::string& log, RefCountLogSummary* summary);

}  // namespace Tavix::Testing
