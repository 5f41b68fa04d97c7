// ModuleFileTrust on Windows: the module folder's access list, as it applies to Everyone.
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>

#include <string>

#include "host/platform/ModuleFileTrust.h"
#include "host/platform/WindowsText.h"
#include "host/support/Failures.h"

namespace Tavix::Host::Platform {
namespace {

/// What would let anyone put a file into a folder, or take one out: adding files, deleting
/// entries, and changing who may do so.
constexpr ACCESS_MASK kFolderWriteRights =
    FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER;

/// The folder part of `path` (without its separator), "." for a bare name.
std::wstring FolderOf(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return L".";
  return separator == 0 ? path.substr(0, 1) : path.substr(0, separator);
}

}  // namespace

std::string TrustedModulePath(const std::string& path) {
  const std::wstring widePath = Widen(path);
  if (GetFileAttributesW(widePath.c_str()) == INVALID_FILE_ATTRIBUTES) return path;
  const std::wstring folder = FolderOf(widePath);
  PACL access = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD read =
      GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &access, nullptr, &descriptor);
  if (read != ERROR_SUCCESS) {
    throw DataError("refusing to load the module " + path +
                    ": cannot read who may write its folder: " + ErrorText(read));
  }
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD sidSize = sizeof sid;
  ACCESS_MASK rights = 0;
  bool judged = CreateWellKnownSid(WinWorldSid, nullptr, sid, &sidSize) != FALSE;
  if (judged) {
    TRUSTEEW everyone{};
    BuildTrusteeWithSidW(&everyone, sid);
    // No access list at all lets everyone do everything.
    judged = access == nullptr ||
             GetEffectiveRightsFromAclW(access, &everyone, &rights) == ERROR_SUCCESS;
    if (access == nullptr) rights = GENERIC_ALL | kFolderWriteRights;
  }
  LocalFree(descriptor);
  if (!judged) {
    throw DataError("refusing to load the module " + path +
                    ": cannot tell who may write its folder");
  }
  if ((rights & kFolderWriteRights) != 0) {
    throw DataError("refusing to load the module " + path +
                    ": its folder may be written by Everyone");
  }
  return path;
}

}  // namespace Tavix::Host::Platform
