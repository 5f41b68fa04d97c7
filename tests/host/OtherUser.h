// OtherUser: acting as a second, unprivileged user, for the tests of what one user's files and
// links do to another's program. They need root (CI runs as root) and skip otherwise.
//
//   if (!Testing::CanActAsOtherUser()) GTEST_SKIP() << Testing::kNeedsRoot;
//   EXPECT_EQ(Testing::AsOtherUser([&] { return ::symlink(target, link) == 0 ? 0 : 1; }), 0);
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <functional>

namespace Tavix::Host::Testing {

/// The user and group of the second user. The kernel knows users by number only: no account
/// needs to exist, nothing is added to the system and nothing needs removing. A number far above
/// those that account tools hand out, so that it is nobody's on the test machine.
inline constexpr uid_t kOtherUserId = 48611;
inline constexpr gid_t kOtherGroupId = 48611;

/// Why a test that acts as another user was skipped.
inline constexpr const char* kNeedsRoot = "acting as a second user needs root";

/// Whether this process may act as the second user: only root may become another user.
inline bool CanActAsOtherUser() { return ::geteuid() == 0; }

/// Runs `action` in a child process that is the second user (its group only, no supplementary
/// groups) and returns what `action` returned (0 to 255) as the child's exit code; -1 when the
/// child could not become that user, threw, or did not end normally.
inline int AsOtherUser(const std::function<int()>& action) {
  constexpr int kCannotBecomeTheUser = 126;
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherGroupId) != 0 ||
        ::setuid(kOtherUserId) != 0) {
      ::_exit(kCannotBecomeTheUser);
    }
    int result = kCannotBecomeTheUser;
    try {
      result = action();
    } catch (...) {
    }
    ::_exit(result);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) == kCannotBecomeTheUser) return -1;
  return WEXITSTATUS(status);
}

}  // namespace Tavix::Host::Testing
