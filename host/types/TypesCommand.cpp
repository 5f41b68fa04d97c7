// `tavix-calib types`: its options and its run.
#include "host/types/TypesCommand.h"

#include <utility>

#include "host/CommonOptions.h"
#include "host/components/ComponentModules.h"
#include "host/components/TypeListing.h"
#include "host/support/Failures.h"

namespace Tavix::Host {

// Declares the command and runs it, with a TypesRequest joining the two: the module directory
// option is declared on the request's field, and the run reads that field to choose the modules
// whose types it prints. The request must therefore be filled in before the run.
CommandSpec DeclareTypesCommand(TypesRequest& request, std::function<void()> chosen) {
  CommandSpec spec;
  spec.name = "types";
  spec.summary =
      "List every component type of the loaded modules: full name, identifier, version, library.";
  spec.options.push_back(ModuleDirectoryOption(request.moduleDirectory));
  spec.finish = std::move(chosen);
  return spec;
}

int RunTypesCommand(const TypesRequest& request, std::ostream& out, const WarningSink&) {
  // DefaultModuleDirectory is called only when the request holds no directory.
  const ComponentModules modules = LoadComponentModules(
      request.moduleDirectory ? *request.moduleDirectory : DefaultModuleDirectory());
  out << FormatTypeTable(ListTypes(modules.factories));
  return kExitSuccess;
}

}  // namespace Tavix::Host
