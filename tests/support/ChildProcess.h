// Running a program of the build as a child process, for tests of what happens at process
// start (settings read from the environment when a library loads). One form per platform:
// ChildProcessPosix.cpp (posix_spawn) and ChildProcessWindows.cpp (_wspawnv).
//
//   EXPECT_EQ(RunWithVariable(program, "TAVIX_QMF_REFCOUNT_LOG", logPath), 0);
#pragma once

#include <string>

namespace Tavix::Testing {

/// Runs `program` without arguments, with this process's environment in which the variable
/// `name` is set to `value`, and waits for it. Returns its exit status, or -1 when it could not
/// be started or did not exit normally.
int RunWithVariable(const std::string& program, const std::string& name, const std::string& value);

}  // namespace Tavix::Testing
