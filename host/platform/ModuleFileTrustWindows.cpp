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

/// The rights to a file object that Everyone (`everyone`) holds by `access`, as the system's
/// access check grants them: the access list's entries in their order, each denial or grant
/// counting for the bits that no earlier entry decided; entries that only pass down to what the
/// folder holds are skipped, generic rights mapped to the file rights they stand for. The list
/// is read entry by entry since Wine has no GetEffectiveRightsFromAclW (it fails, and its ANSI
/// form grants everything to everyone).
ACCESS_MASK EveryonesRights(const ACL& access, PSID everyone) {
  GENERIC_MAPPING fileRights = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                                FILE_ALL_ACCESS};
  ACCESS_MASK granted = 0;
  ACCESS_MASK denied = 0;
  for (DWORD index = 0; index < access.AceCount; ++index) {
    void* entry = nullptr;
    if (GetAce(const_cast<ACL*>(&access), index, &entry) == FALSE) continue;
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
    // Allowed and denied entries share their layout: header, mask, then the SID.
    const bool allows = header->AceType == ACCESS_ALLOWED_ACE_TYPE;
    if (!allows && header->AceType != ACCESS_DENIED_ACE_TYPE) continue;
    auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    if (EqualSid(&ace->SidStart, everyone) == FALSE) continue;
    ACCESS_MASK rights = ace->Mask;
    MapGenericMask(&rights, &fileRights);
    if (allows) {
      granted |= rights & ~denied;
    } else {
      denied |= rights & ~granted;
    }
  }
  return granted;
}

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
  const bool judged = CreateWellKnownSid(WinWorldSid, nullptr, sid, &sidSize) != FALSE;
  if (judged) {
    // No access list at all lets everyone do everything.
    rights = access == nullptr ? GENERIC_ALL | kFolderWriteRights : EveryonesRights(*access, sid);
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
