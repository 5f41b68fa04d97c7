// CheckRefCountLog: what does not balance in a reference-count log.
#include "hardening/RefCountLogCheck.h"

#include <cstdint>
#include <map>
#include <sstream>

namespace Tavix::Testing {

// Replays the log line by line against a map of the objects currently alive, keyed by address
// text. Each event is compared with the count last logged for its object, a destroy removes the
// entry, and whatever remains at the end is reported as leaked. Malformed lines, unknown events
// and events on addresses that are not alive add a problem but leave the map and the totals
// untouched.
std::vector<std::string> CheckRefCountLog(const std::string& log, RefCountLogSummary* summary) {
  struct Object {
    std::int64_t count = 0;
    std::string type;
    int createdOnLine = 0;
  };
  std::map<std::string, Object> alive;  // by address
  std::vector<std::string> problems;
  RefCountLogSummary counts;
  std::istringstream lines(log);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    const std::string where = "line " + std::to_string(number) + " \"" + line + "\": ";
    std::istringstream fields(line);
    std::string tag;
    std::string event;
    std::string address;
    std::int64_t count = -1;
    std::string type;
    // A count that is not a number fails the extraction too; text after the fifth field is
    // ignored.
    if (!(fields >> tag >> event >> address >> count >> type) || tag != "qmf") {
      problems.push_back(where + "not a log line");
      continue;
    }
    const auto found = alive.find(address);
    if (event == "create") {
      ++counts.creations;
      if (found != alive.end()) problems.push_back(where + "created while alive");
      if (count != 0) problems.push_back(where + "created with references");
      // On a duplicate create this replaces the earlier object, so that one is not reported again
      // as never destroyed.
      alive[address] = Object{count, type, number};
      continue;
    }
    if (event != "addref" && event != "release" && event != "destroy" && event != "kept") {
      problems.push_back(where + "unknown event");
      continue;
    }
    if (found == alive.end()) {
      problems.push_back(where + event + " of an object that is not alive");
      continue;
    }
    Object& object = found->second;
    if (object.type == "-") object.type = type;  // creation is logged before the type is known
    if (event == "addref") {
      ++counts.addRefs;
      if (count != object.count + 1) problems.push_back(where + "count does not follow");
      // The logged count is taken over even when wrong, so one jump gives one problem: after
      // create 0, addref 2 is reported, but release 1 then follows.
      object.count = count;
    } else if (event == "release") {
      ++counts.releases;
      if (count != object.count - 1) problems.push_back(where + "count does not follow");
      object.count = count;
    } else if (event == "kept") {
      problems.push_back(where + "FinalRelease kept a reference; the object was left alive");
      object.count = count;
    } else {
      ++counts.destructions;
      // The tracked count is tested as well, so a destroy logged with 0 after an unreleased addref
      // is still reported.
      if (count != 0 || object.count != 0) problems.push_back(where + "destroyed with references");
      alive.erase(found);
    }
  }
  // Leaks come in the text order of their addresses, so 0x10 precedes 0x2.
  for (const auto& [address, object] : alive) {
    problems.push_back("object " + address + " created on line " +
                       std::to_string(object.createdOnLine) + " never destroyed (" + object.type +
                       ", " + std::to_string(object.count) + " references)");
  }
  if (summary != nullptr) *summary = counts;
  return problems;
}

}  // namespace Tavix::Testing
