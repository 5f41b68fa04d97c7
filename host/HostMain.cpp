// The whole tavix-calib program as a function, so that tests can run it in-process too.
#include "host/HostMain.h"

#include <exception>
#include <ostream>

#include "Tavix/QMF/IException.h"
#include "host/AtomicFile.h"
#include "host/CommandLine.h"
#include "host/HostErrors.h"
#include "host/HostModules.h"
#include "host/PointsFile.h"
#include "host/ReportJson.h"
#include "host/ReportText.h"
#include "host/ReportWarnings.h"
#include "host/ResidualPlot.h"
#include "host/TypeListing.h"

namespace Tavix::Host {
namespace {

constexpr const char* kErrorPrefix = "tavix-calib: error: ";
constexpr const char* kWarningPrefix = "tavix-calib: warning: ";

/// Messages of components may carry line breaks; the host prints each message as one line.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

HostModules LoadModulesFrom(const std::optional<std::string>& directory) {
  return LoadHostModules(directory ? *directory : DefaultModuleDirectory());
}

int RunTypes(const ParsedCommand& command, std::ostream& out) {
  const HostModules modules = LoadModulesFrom(command.moduleDirectory);
  out << FormatTypeTable(ListTypes(modules.factories));
  return kExitSuccess;
}

int RunReportCommand(const ReportRequest& request, std::ostream& out, std::ostream& err) {
  std::vector<CalibrationPoint> points = ReadPointsFile(request.pointsPath);
  const HostModules modules = LoadModulesFrom(request.moduleDirectory);
  const HostComponents components = CreateHostComponents(modules);
  const CalibrationReport report = RunReport(request, points, components);
  std::vector<CalibrationPoint>().swap(points);  // the report holds what it shows
  // The plot is written before anything is printed: a plot that cannot be written fails the
  // whole command, and then no report appears either.
  if (request.plotPath) WriteFileAtomically(*request.plotPath, RenderResidualPlot(report));
  if (request.json) {
    WriteReportJson(report, out);
  } else {
    WriteReportText(report, out);
  }
  for (const std::string& warning : CollectWarnings(report)) {
    err << kWarningPrefix << OneLine(warning) << '\n';
  }
  return kExitSuccess;
}

}  // namespace

int RunHost(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  int code = kExitSuccess;
  try {
    const ParsedCommand command = ParseCommandLine(argc, argv, out);
    switch (command.kind) {
      case ParsedCommand::Kind::kDone:
        break;
      case ParsedCommand::Kind::kTypes:
        code = RunTypes(command, out);
        break;
      case ParsedCommand::Kind::kReport:
        code = RunReportCommand(command.report, out, err);
        break;
    }
  } catch (const UsageError& error) {
    err << kErrorPrefix << OneLine(error.what()) << '\n';
    return kExitUsageError;
  } catch (const DataError& error) {
    err << kErrorPrefix << OneLine(error.what()) << '\n';
    return kExitDataError;
  } catch (const QMF::CQMFPtr<QMF::IException>& exception) {
    err << kErrorPrefix << "a component failed: " << OneLine(exception->GetMessage()) << '\n';
    return kExitDataError;
  } catch (const std::exception& error) {
    err << kErrorPrefix << OneLine(error.what()) << '\n';
    return kExitDataError;
  }
  out.flush();
  if (!out) {
    err << kErrorPrefix << "cannot write the output\n";
    return kExitDataError;
  }
  return code;
}

}  // namespace Tavix::Host
