// `tavix-calib types`: its options and its run.
//
//   TypesRequest request;
//   CommandSpec spec = DeclareTypesCommand(request, [] { /* the command line chose it */ });
//   int code = RunTypesCommand(request, std::cout, warn);
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "host/cli/CommandSpec.h"
#include "host/support/Warnings.h"

namespace Tavix::Host {

/// The options of `tavix-calib types`.
struct TypesRequest {
  std::optional<std::string> moduleDirectory;
};

CommandSpec DeclareTypesCommand(TypesRequest& request, std::function<void()> chosen);

/// Prints every component type of the loaded modules' factories as a table.
int RunTypesCommand(const TypesRequest& request, std::ostream& out, const WarningSink& warn);

}  // namespace Tavix::Host
