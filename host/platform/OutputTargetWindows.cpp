// OutputTarget on Windows: a temporary file beside the target is moved over it with
// MoveFileExW; character devices (NUL, CON) and pipes are written in place. Paths are UTF-8 and
// reach the system as UTF-16, so that any file name works.
#include <windows.h>

#include <atomic>
#include <string>

#include "host/platform/ExitSignalsWindows.h"
#include "host/platform/FileIdentity.h"
#include "host/platform/OutputTarget.h"
#include "host/platform/WindowsText.h"
#include "host/support/Failures.h"

namespace Tavix::Host::Platform {
namespace {

/// Names tried for the temporary file before giving up: others may be writing beside us.
constexpr int kTemporaryNameAttempts = 100;
/// Every sharing mode: examining a file must not stand in the way of anyone else.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw DataError(path + ": cannot write the file: " + reason);
}

[[noreturn]] void FailWithLastError(const std::string& path, const std::string& what) {
  Fail(path, what + ": " + ErrorText(GetLastError()));
}

/// The folder part of `path` (with its separator), or an empty string for a bare name.
std::wstring FolderOf(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L"\\/:");
  return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

/// The file name part of `path`.
std::wstring NameOf(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L"\\/:");
  return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

/// Temporary names are short whatever the target's name, and differ between processes and
/// between the outputs of one process.
std::wstring TemporaryName() {
  static std::atomic<unsigned> counter{0};
  return L".tavix-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++) +
         L".tmp";
}

/// The path of the file `handle` is open on, with its links resolved.
std::wstring FinalPathOf(HANDLE handle, const std::string& path) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) FailWithLastError(path, "cannot examine it");
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(length + 1);
  }
}

}  // namespace

struct OutputTarget::State {
  std::string path;  // as given, for messages
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool ownsHandle = true;  // false for standard output
  // When a regular file is replaced: its final path and the temporary file beside it.
  std::wstring finalPath;
  std::wstring temporaryPath;
  bool pending = false;

  void OpenStandardOutput() {
    handle = GetStdHandle(STD_OUTPUT_HANDLE);
    ownsHandle = false;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
      Fail(path, "there is no standard output");
  }
  void OpenInPlace(const std::wstring& widePath) {
    handle = CreateFileW(widePath.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) FailWithLastError(path, "cannot open it");
  }
  void PrepareReplacement(const std::wstring& target) {
    finalPath = target;
    const std::wstring name = NameOf(target);
    if (name.empty() || name == L"." || name == L"..") Fail(path, "the path names no file");
    const std::wstring folder = FolderOf(target);
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
      const std::wstring candidate = folder + TemporaryName();
      RegisterPendingFile(candidate);
      // Shared for deletion, so that a console stop can remove it while it is still open here.
      handle = CreateFileW(candidate.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle != INVALID_HANDLE_VALUE) {
        temporaryPath = candidate;
        pending = true;
        return;
      }
      const DWORD error = GetLastError();
      ForgetPendingFile(candidate);
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
        Fail(path, "cannot create a temporary file beside it: " + ErrorText(error));
      }
    }
    Fail(path, "cannot create a temporary file beside it: every name tried is taken");
  }
  void Close() noexcept {
    if (handle != INVALID_HANDLE_VALUE && ownsHandle) CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
  }
  /// Removes the temporary file, if any, and closes everything.
  void Abandon() noexcept {
    Close();
    if (pending) {
      DeleteFileW(temporaryPath.c_str());
      ForgetPendingFile(temporaryPath);
      pending = false;
    }
  }

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() { Abandon(); }
};

OutputTarget::OutputTarget(const std::string& path, const WarningSink& /*note*/)
    : m_state(std::make_unique<State>()) {
  State& state = *m_state;
  state.path = path;
  if (path == kStandardStreamPath) {
    state.OpenStandardOutput();
    return;
  }
  if (path.empty()) Fail("''", "the path names no file");
  const std::wstring widePath = Widen(path);
  // Examined through a handle that asks for no access, which opens folders and devices too.
  HANDLE probe = CreateFileW(widePath.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      Fail(path, "cannot examine it: " + ErrorText(error));
    }
    state.PrepareReplacement(widePath);
    return;
  }
  const DWORD type = GetFileType(probe);
  BY_HANDLE_FILE_INFORMATION information{};
  const bool isDisk = type == FILE_TYPE_DISK && GetFileInformationByHandle(probe, &information);
  if (isDisk && (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(probe);
    Fail(path, "it is a folder");
  }
  if (!isDisk) {
    CloseHandle(probe);
    if (type != FILE_TYPE_CHAR && type != FILE_TYPE_PIPE) Fail(path, "it is not a file");
    state.OpenInPlace(widePath);
    return;
  }
  const std::wstring target = FinalPathOf(probe, path);
  CloseHandle(probe);
  if (const std::optional<FileIdentity> file = IdentifyRegularFile(path);
      file && file == IdentifyStandardOutput()) {
    // Replacing the file that standard output writes would lose what goes to standard output.
    state.OpenStandardOutput();
    return;
  }
  state.PrepareReplacement(target);
}

OutputTarget::~OutputTarget() = default;
OutputTarget::OutputTarget(OutputTarget&&) noexcept = default;

const std::string& OutputTarget::Path() const { return m_state->path; }

void OutputTarget::Write(const char* data, std::size_t size) {
  State& state = *m_state;
  if (state.handle == INVALID_HANDLE_VALUE) Fail(state.path, "it is already closed");
  while (size > 0) {
    constexpr std::size_t kLargestWrite = 1U << 30;  // WriteFile takes a 32-bit count
    const DWORD chunk = static_cast<DWORD>(size < kLargestWrite ? size : kLargestWrite);
    DWORD written = 0;
    if (!WriteFile(state.handle, data, chunk, &written, nullptr)) {
      FailWithLastError(state.path, "write");
    }
    data += written;
    size -= written;
  }
}

void OutputTarget::Commit() {
  State& state = *m_state;
  if (state.handle == INVALID_HANDLE_VALUE) Fail(state.path, "it is already closed");
  if (!state.pending) {
    const HANDLE handle = state.handle;
    state.handle = INVALID_HANDLE_VALUE;
    if (state.ownsHandle && !CloseHandle(handle)) FailWithLastError(state.path, "close");
    return;
  }
  if (!FlushFileBuffers(state.handle)) FailWithLastError(state.path, "flush");
  const HANDLE handle = state.handle;
  state.handle = INVALID_HANDLE_VALUE;
  if (!CloseHandle(handle)) FailWithLastError(state.path, "close");
  if (!MoveFileExW(state.temporaryPath.c_str(), state.finalPath.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    FailWithLastError(state.path, "rename");
  }
  ForgetPendingFile(state.temporaryPath);
  state.pending = false;
}

void OutputTarget::Abandon() noexcept {
  if (m_state) m_state->Abandon();
}

}  // namespace Tavix::Host::Platform
