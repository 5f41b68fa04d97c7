// FileIdentity on Windows: the volume serial number and file index of an open handle.
#include <windows.h>

#include "host/platform/FileIdentity.h"
#include "host/platform/WindowsText.h"

namespace Tavix::Host::Platform {
namespace {

std::optional<FileIdentity> IdentifyHandle(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return std::nullopt;
  if (GetFileType(handle) != FILE_TYPE_DISK) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) return std::nullopt;
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
  return FileIdentity{
      information.dwVolumeSerialNumber,
      (std::uintmax_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

}  // namespace

std::optional<FileIdentity> IdentifyRegularFile(const std::string& path) {
  std::wstring widePath;
  try {
    widePath = Widen(path);
  } catch (...) {
    return std::nullopt;
  }
  // No access asked for: only the file's identity is read, whoever holds it open.
  HANDLE handle =
      CreateFileW(widePath.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileIdentity> identity = IdentifyHandle(handle);
  CloseHandle(handle);
  return identity;
}

std::optional<FileIdentity> IdentifyStandardInput() {
  return IdentifyHandle(GetStdHandle(STD_INPUT_HANDLE));
}

std::optional<FileIdentity> IdentifyStandardOutput() {
  return IdentifyHandle(GetStdHandle(STD_OUTPUT_HANDLE));
}

}  // namespace Tavix::Host::Platform
