// The whole tavix-calib program as a function, so that tests can run it in-process too.
#include "host/HostMain.h"

#include <exception>
#include <new>
#include <ostream>
#include <string>

#include "Tavix/QMF/IException.h"
#include "host/CommandLine.h"
#include "host/support/Failures.h"
#include "host/support/OutOfMemory.h"
#include "host/text/TerminalText.h"

namespace Tavix::Host {
namespace {

constexpr const char* kErrorPrefix = "tavix-calib: error: ";
constexpr const char* kWarningPrefix = "tavix-calib: warning: ";

/// Hands what is left to the stream on and throws when anything written to it was lost.
void FinishOutput(std::ostream& out) {
  out.flush();
  if (!out) throw DataError("cannot write the output");
}

}  // namespace

int RunHost(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  int code = kExitSuccess;
  try {
    const ParsedCommand command = ParseCommandLine(argc, argv, out);
    if (command.run) {
      // Every warning is one line on standard error, after what the command printed.
      const WarningSink warn = [&err](const std::string& warning) {
        err << kWarningPrefix << TerminalLine(warning) << '\n';
      };
      code = command.run(out, warn);
    }
    FinishOutput(out);
  } catch (const UsageError& error) {
    err << kErrorPrefix << TerminalLine(error.what()) << '\n';
    return kExitUsageError;
  } catch (const DataError& error) {
    err << kErrorPrefix << TerminalLine(error.what()) << '\n';
    return kExitDataError;
  } catch (const QualityGateError& error) {
    err << kErrorPrefix << TerminalLine(error.what()) << '\n';
    return kExitQualityGate;
  } catch (const QMF::CQMFPtr<QMF::IException>& exception) {
    err << kErrorPrefix << "a component failed: " << TerminalLine(exception->GetMessage()) << '\n';
    return kExitDataError;
  } catch (const std::bad_alloc&) {
    // The last resort: steps that know what they were doing say so themselves (OutOfMemory.h).
    err << kErrorPrefix << "out of memory while running the command\n";
    return kExitDataError;
  } catch (const std::exception& error) {
    err << kErrorPrefix << TerminalLine(error.what()) << '\n';
    return kExitDataError;
  }
  return code;
}

}  // namespace Tavix::Host
