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
constexpr ACCESS_MASK kFolderWriteRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY |
                                           FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER |
                                           GENERIC_WRITE | GENERIC_ALL;

/// The folder part of `path` (without its separator), "." for a bare name.
std::wstring FolderOf(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return L".";
  return separator == 0 ? path.substr(0, 1) : path.substr(0, separator);
}

/// The rights the access list `access` grants Everyone (`everyone`) itself, its entries read in
/// order as Windows reads them (an earlier denial wins over a later grant); `judged` turns false
/// when the list cannot be read. Entries for other groups are not counted: Everyone is the
/// group that holds every user.
ACCESS_MASK EveryonesRights(PACL access, PSID everyone, bool& judged) {
  // No access list at all lets everyone do everything.
  if (access == nullptr) return GENERIC_ALL | kFolderWriteRights;
  ACL_SIZE_INFORMATION size{};
  if (!GetAclInformation(access, &size, sizeof size, AclSizeInformation)) {
    judged = false;
    return 0;
  }
  ACCESS_MASK allowed = 0;
  ACCESS_MASK denied = 0;
  for (DWORD index = 0; index < size.AceCount; ++index) {
    void* entry = nullptr;
    if (!GetAce(access, index, &entry)) {
      judged = false;
      return 0;
    }
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    // An entry only for what the folder holds says nothing about the folder itself.
    if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
    if (header->AceType == ACCESS_ALLOWED_ACE_TYPE) {
      auto* allow = static_cast<ACCESS_ALLOWED_ACE*>(entry);
      if (EqualSid(reinterpret_cast<PSID>(&allow->SidStart), everyone)) {
        allowed |= allow->Mask & ~denied;
      }
    } else if (header->AceType == ACCESS_DENIED_ACE_TYPE) {
      auto* deny = static_cast<ACCESS_DENIED_ACE*>(entry);
      if (EqualSid(reinterpret_cast<PSID>(&deny->SidStart), everyone)) {
        denied |= deny->Mask & ~allowed;
      }
    }
  }
  return allowed;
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
  if (judged) rights = EveryonesRights(access, sid, judged);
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
