// Running programs from the host tests on Windows: CreateProcessW with the standard streams
// redirected to files, and the arguments in UTF-16, so that any name reaches the program.
// Only RunProgram has this form; the tests of signals and resource limits are POSIX-only.
#include <windows.h>

#include <stdexcept>

#include "host/HostTestSupport.h"
#include "support/WideText.h"

namespace Tavix::Host::Testing {
namespace {

/// `argument` quoted as the C runtime and CommandLineToArgvW read a command line back: inside
/// quotes, backslashes count only before a quote, where each is doubled.
std::wstring Quoted(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

/// A handle of `path` that the child inherits, for reading or for writing anew.
HANDLE InheritableFile(const std::string& path, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const std::wstring widePath = path == "/dev/null" ? L"NUL" : Tavix::Testing::Widen(path);
  HANDLE file = CreateFileW(widePath.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  return file;
}

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const ProgramOptions& options) {
  if (options.addressSpaceLimit != 0 || options.fileSizeLimit != 0) {
    throw std::runtime_error("address-space and file size limits are POSIX resource limits");
  }
  if (!options.environment.empty()) {
    throw std::runtime_error("the tests set a program's environment on POSIX systems only");
  }
  const ScopedTempDir capture;
  const std::string outPath = (capture.Path() / "out").string();
  const std::string errPath = (capture.Path() / "err").string();
  const std::wstring wideProgram = Tavix::Testing::Widen(program);
  std::wstring commandLine = Quoted(wideProgram);
  for (const std::string& argument : arguments)
    commandLine += L" " + Quoted(Tavix::Testing::Widen(argument));

  HANDLE in = InheritableFile(options.standardInput, false);
  HANDLE out = InheritableFile(outPath, true);
  HANDLE err = InheritableFile(errPath, true);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(wideProgram.c_str(), commandLine.data(), nullptr, nullptr,
                                      TRUE, 0, nullptr, nullptr, &startup, &process);
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  if (!started) throw std::runtime_error("cannot start " + program);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 0;
  ProgramResult result;
  if (GetExitCodeProcess(process.hProcess, &exitCode)) result.exitCode = static_cast<int>(exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  result.out = ReadWholeFile(outPath);
  result.err = ReadWholeFile(errPath);
  return result;
}

}  // namespace Tavix::Host::Testing
