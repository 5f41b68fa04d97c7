// Tests of the Windows rule that decides whether a module file may be loaded: refused when the
// access list of its folder lets Everyone add, remove or re-permit entries there.
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/HostTestSupport.h"
#include "host/platform/ModuleFileTrust.h"
#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

namespace fs = std::filesystem;
using Testing::ScopedTempDir;

/// One entry of an access list given to Everyone.
struct EveryoneEntry {
  bool allows;         // an allowed entry, else a denied one
  ACCESS_MASK rights;  // what it allows or denies
  BYTE flags;          // its inheritance flags
};

/// The program's own user, as a SID in `buffer`.
PSID CurrentUser(std::vector<BYTE>& buffer) {
  HANDLE token = nullptr;
  EXPECT_NE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token), FALSE);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  buffer.resize(size);
  EXPECT_NE(GetTokenInformation(token, TokenUser, buffer.data(), size, &size), FALSE);
  CloseHandle(token);
  return reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
}

/// Gives `folder` an access list of its own: full control for the program's user, then
/// `entries` for Everyone, in that order, nothing inherited from above.
void SetFolderAccess(const fs::path& folder, const std::vector<EveryoneEntry>& entries) {
  std::vector<BYTE> userBuffer;
  const PSID user = CurrentUser(userBuffer);
  BYTE everyone[SECURITY_MAX_SID_SIZE];
  DWORD everyoneSize = sizeof everyone;
  ASSERT_NE(CreateWellKnownSid(WinWorldSid, nullptr, everyone, &everyoneSize), FALSE);
  const DWORD entrySize = sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE;
  std::vector<BYTE> buffer(sizeof(ACL) + entrySize * (entries.size() + 1));
  auto* access = reinterpret_cast<ACL*>(buffer.data());
  ASSERT_NE(InitializeAcl(access, static_cast<DWORD>(buffer.size()), ACL_REVISION), FALSE);
  ASSERT_NE(AddAccessAllowedAceEx(access, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                                  FILE_ALL_ACCESS, user),
            FALSE);
  for (const EveryoneEntry& entry : entries) {
    const BOOL added =
        entry.allows
            ? AddAccessAllowedAceEx(access, ACL_REVISION, entry.flags, entry.rights, everyone)
            : AddAccessDeniedAceEx(access, ACL_REVISION, entry.flags, entry.rights, everyone);
    ASSERT_NE(added, FALSE);
  }
  std::wstring name = folder.wstring();
  ASSERT_EQ(SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, access, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
}

/// The message TrustedModulePath throws for `file`; empty when it passes.
std::string Refusal(const fs::path& file) {
  try {
    Platform::TrustedModulePath(file.string());
    return "";
  } catch (const DataError& error) {
    return error.what();
  }
}

TEST(ModuleFileTrustWindowsTest, AModuleIsRefusedWhenEveryoneMayWriteItsFolder) {
  constexpr char kRefused[] = "its folder may be written by Everyone";
  struct TestCase {
    const char* what;                    // the case, for a failure's message
    std::vector<EveryoneEntry> entries;  // Everyone's entries on the module folder
    bool refused;                        // whether the module is refused
  };
  // Wine keeps of a folder's access list only what Unix mode bits can say (Everyone's write
  // bit): the cases are those that both Wine and Windows keep as they are written.
  const TestCase kCases[] = {
      // What a folder of one's own is like: Everyone may read and list it, or nothing at all.
      {"reading only", {{true, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, 0}}, false},
      {"no entry for Everyone", {}, false},
      // Adding files lets someone else put a module in place.
      {"adding files", {{true, FILE_ADD_FILE, 0}}, true},
      // A generic right stands for the file rights it maps to.
      {"generic write", {{true, GENERIC_WRITE, 0}}, true},
      {"generic all", {{true, GENERIC_ALL, 0}}, true},
      // An entry that passes only to what the folder holds does not apply to the folder.
      {"write for the folder's files only",
       {{true, FILE_ALL_ACCESS, OBJECT_INHERIT_ACE | INHERIT_ONLY_ACE}},
       false},
      // The first entry that names a right decides it: a later denial takes back nothing.
      {"adding granted, then denied", {{true, FILE_ADD_FILE, 0}, {false, FILE_ADD_FILE, 0}}, true},
  };
  for (const TestCase& testCase : kCases) {
    const ScopedTempDir temp;
    const fs::path module = temp.Write("Tavix.Sample.dll", "code");
    SetFolderAccess(temp.Path(), testCase.entries);
    const std::string refusal = Refusal(module);
    if (testCase.refused) {
      EXPECT_NE(refusal.find(kRefused), std::string::npos) << testCase.what << ": " << refusal;
      EXPECT_NE(refusal.find(module.string()), std::string::npos) << testCase.what;
    } else {
      EXPECT_EQ(refusal, "") << testCase.what;
    }
    SetFolderAccess(temp.Path(), {});
  }
}

}  // namespace
}  // namespace Tavix::Host
