// RunWithVariable with _wspawnv: the child inherits this process's environment, so the variable
// is set here for the child's start and restored afterwards.
#include <process.h>
#include <stdlib.h>

#include <optional>

#include "support/ChildProcess.h"
#include "support/WideText.h"

namespace Tavix::Testing {

int RunWithVariable(const std::string& program, const std::string& name, const std::string& value) {
  const std::wstring wideName = Widen(name);
  std::optional<std::wstring> previous;
  if (const wchar_t* old = _wgetenv(wideName.c_str())) previous = old;
  if (_wputenv_s(wideName.c_str(), Widen(value).c_str()) != 0) return -1;
  const std::wstring wideProgram = Widen(program);
  // The program's path is argv[0]; quoted, since the runtime joins the arguments with spaces.
  const std::wstring quoted = L"\"" + wideProgram + L"\"";
  const wchar_t* argv[] = {quoted.c_str(), nullptr};
  const intptr_t status = _wspawnv(_P_WAIT, wideProgram.c_str(), argv);
  _wputenv_s(wideName.c_str(), previous ? previous->c_str() : L"");
  return status < 0 ? -1 : static_cast<int>(status);
}

}  // namespace Tavix::Testing
