// The whole tavix-calib program as a function, so that tests can run it in-process too.
#include "host/HostMain.h"

#include <exception>
#include <new>
#include <optional>
#include <ostream>
#include <utility>

#include "Tavix/QMF/IException.h"
#include "host/CommandLine.h"
#include "host/calibrate/CalibrateCommands.h"
#include "host/components/ComponentModules.h"
#include "host/components/TypeListing.h"
#include "host/io/OutputFile.h"
#include "host/io/SameFileCheck.h"
#include "host/report/PointsFile.h"
#include "host/report/ReportJson.h"
#include "host/report/ReportText.h"
#include "host/report/ReportWarnings.h"
#include "host/report/ResidualPlot.h"
#include "host/support/Failures.h"
#include "host/support/OutOfMemory.h"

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

ComponentModules LoadModulesFrom(const std::optional<std::string>& directory) {
  return LoadComponentModules(directory ? *directory : DefaultModuleDirectory());
}

/// Hands what is left to the stream on and throws when anything written to it was lost.
void FinishOutput(std::ostream& out) {
  out.flush();
  if (!out) throw DataError("cannot write the output");
}

int RunTypes(const ParsedCommand& command, std::ostream& out) {
  const ComponentModules modules = LoadModulesFrom(command.moduleDirectory);
  out << FormatTypeTable(ListTypes(modules.factories));
  return kExitSuccess;
}

int RunReportCommand(const ReportRequest& request, std::ostream& out, std::ostream& err) {
  if (request.plotPath) {
    RefuseOutputThatIsAnInput("--plot", *request.plotPath, {request.pointsPath});
  }
  PointTable points = ReadPointTableFile(request.pointsPath);
  const ComponentModules modules =
      WhileDoing("loading the modules", [&] { return LoadModulesFrom(request.moduleDirectory); });
  const CalibrationComponents components =
      WhileDoing("creating the components", [&] { return CreateCalibrationComponents(modules); });
  const CalibrationReport report = WhileDoing(
      "computing the report", [&] { return RunReport(request, std::move(points), components); });
  // The plot is written before anything is printed, so that a plot that cannot be written fails
  // the command before any report appears (and a plot written in place, to standard output or a
  // device, comes before the report); it is committed only once the report is out, so that
  // a report that cannot be written (a full disk, a closed pipe) leaves no new plot either.
  std::optional<OutputFile> plot;
  if (request.plotPath) {
    WhileDoing("writing the plot", [&] {
      plot.emplace(*request.plotPath);
      plot->Write(RenderResidualPlot(report));
      plot->Flush();
    });
  }
  WhileDoing("writing the report", [&] {
    if (request.json) {
      WriteReportJson(report, out);
    } else {
      WriteReportText(report, out);
    }
  });
  FinishOutput(out);
  if (plot) plot->Commit();
  for (const std::string& warning : CollectWarnings(report)) {
    err << kWarningPrefix << OneLine(warning) << '\n';
  }
  return kExitSuccess;
}

/// Warnings of the calibrate commands, one line each.
WarningSink Warner(std::ostream& err) {
  return [&err](const std::string& warning) { err << kWarningPrefix << OneLine(warning) << '\n'; };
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
      case ParsedCommand::Kind::kCalibrate:
        code = RunCalibrateCommand(command.calibrate, out, Warner(err));
        break;
      case ParsedCommand::Kind::kApply:
        code = RunApplyCommand(command.apply, out, Warner(err));
        break;
    }
    FinishOutput(out);
  } catch (const UsageError& error) {
    err << kErrorPrefix << OneLine(error.what()) << '\n';
    return kExitUsageError;
  } catch (const DataError& error) {
    err << kErrorPrefix << OneLine(error.what()) << '\n';
    return kExitDataError;
  } catch (const QMF::CQMFPtr<QMF::IException>& exception) {
    err << kErrorPrefix << "a component failed: " << OneLine(exception->GetMessage()) << '\n';
    return kExitDataError;
  } catch (const std::bad_alloc&) {
    // The last resort: steps that know what they were doing say so themselves (OutOfMemory.h).
    err << kErrorPrefix << "out of memory while running the command\n";
    return kExitDataError;
  } catch (const std::exception& error) {
    err << kErrorPrefix << OneLine(error.what()) << '\n';
    return kExitDataError;
  }
  return code;
}

}  // namespace Tavix::Host
