// Tests of the Windows form of the rule that decides whether a module file may be loaded: a
// module folder whose access list lets Everyone add or remove files is refused.
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/HostTestSupport.h"
#include "host/platform/ModuleFileTrust.h"
#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

namespace fs = std::filesystem;
using Testing::ScopedTempDir;

/// Adds to the access list of `folder` an entry that lets Everyone add files to it.
DWORD LetEveryoneAddFiles(const fs::path& folder) {
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD sidSize = sizeof sid;
  if (!CreateWellKnownSid(WinWorldSid, nullptr, sid, &sidSize)) return GetLastError();
  PACL current = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD result = GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                       nullptr, nullptr, &current, nullptr, &descriptor);
  if (result != ERROR_SUCCESS) return result;
  EXPLICIT_ACCESSW entry{};
  entry.grfAccessPermissions = FILE_ADD_FILE;
  entry.grfAccessMode = GRANT_ACCESS;
  entry.grfInheritance = NO_INHERITANCE;
  entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  entry.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  entry.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sid);
  PACL updated = nullptr;
  result = SetEntriesInAclW(1, &entry, current, &updated);
  if (result == ERROR_SUCCESS) {
    std::wstring name = folder.wstring();
    result = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                   nullptr, updated, nullptr);
  }
  LocalFree(updated);
  LocalFree(descriptor);
  return result;
}

TEST(ModuleFileTrustWindowsTest, AModuleFolderThatEveryoneMayWriteIsRefused) {
  const ScopedTempDir temp;
  const fs::path folder = temp.Path() / "mods";
  fs::create_directory(folder);
  temp.Write("mods/module.dll", "code");
  const std::string module = (folder / "module.dll").u8string();
  // A folder as a user makes it: only its owner and the administrators may change it.
  EXPECT_EQ(Platform::TrustedModulePath(module), module);

  ASSERT_EQ(LetEveryoneAddFiles(folder), static_cast<DWORD>(ERROR_SUCCESS));
  try {
    Platform::TrustedModulePath(module);
    ADD_FAILURE() << "a module folder that Everyone may write was trusted";
  } catch (const DataError& error) {
    EXPECT_EQ(std::string(error.what()),
              "refusing to load the module " + module + ": its folder may be written by Everyone");
  }
}

}  // namespace
}  // namespace Tavix::Host
