// Running programs from the host tests on POSIX systems: posix_spawn, and fork and exec where a
// resource limit is set in the child.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

#include "host/HostTestSupport.h"

// Starts programs as child processes in two ways and collects how they end. StartProgram returns
// the id of a running process, which WaitForProgram then polls until the child ends or its time
// runs out, so a caller can act on the program in between. RunProgram does the whole cycle itself:
// it forks, redirects the streams to files in a temporary folder, applies the limits and
// variables, executes the program, waits without a time limit and reads the files back. Both ways
// unblock the same four signals in the child and reset them to their default actions.
extern char** environ;

namespace Tavix::Host::Testing {
namespace {

/// The exit status of a child that could not set itself up or start the program.
constexpr int kCannotStartStatus = 127;

}  // namespace

int StartProgram(const std::string& program, const std::vector<std::string>& arguments, int in,
                 int out, int err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signal : {SIGHUP, SIGINT, SIGTERM, SIGPIPE}) sigaddset(&defaults, signal);
  sigset_t unblocked;
  sigemptyset(&unblocked);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &unblocked);
  // posix_spawn uses the two signal sets only when these flags are given; otherwise the child
  // would inherit the signals this process ignores and its signal mask.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // These pointers refer into the strings of argv, which must stay unchanged until the spawn; the
  // null pointer marks the end of the list.
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  pid_t child = 0;
  const int spawned =
      posix_spawn(&child, program.c_str(), &actions, &attributes, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) throw std::runtime_error("cannot start " + program);
  return child;
}

int WaitForProgram(int process, int timeoutSeconds) {
  constexpr auto kPollInterval = std::chrono::milliseconds(5);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  for (;;) {
    // WNOHANG gives 0 while the child still runs, which leads on to the deadline check and a short
    // sleep. An interrupted call is retried in the same way.
    const pid_t ended = ::waitpid(process, &status, WNOHANG);
    // The status is returned undecoded, so callers need WIFEXITED, WTERMSIG and the like to read
    // it.
    if (ended == process) return status;
    if (ended < 0 && errno != EINTR) throw std::runtime_error("cannot wait for a child");
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(process, SIGKILL);
      ::waitpid(process, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const ProgramOptions& options) {
  const ScopedTempDir capture;
  const std::string outPath = (capture.Path() / "out").string();
  const std::string errPath = (capture.Path() / "err").string();
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // The argument list is built before the fork because filling a vector allocates memory, which is
  // not async-signal-safe in the child.
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);

  // fork and exec rather than posix_spawn, which cannot set a resource limit in the child.
  // Between the two only async-signal-safe calls are made.
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("cannot start " + program);
  if (child == 0) {
    const int in = ::open(options.standardInput.c_str(), O_RDONLY);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, STDIN_FILENO) < 0 ||
        ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0) {
      ::_exit(kCannotStartStatus);
    }
    // The exit signals get their default actions, whatever this process does with them.
    sigset_t exitSignals;
    sigemptyset(&exitSignals);
    for (const int signal : {SIGHUP, SIGINT, SIGTERM, SIGPIPE}) {
      ::signal(signal, SIG_DFL);
      sigaddset(&exitSignals, signal);
    }
    ::sigprocmask(SIG_UNBLOCK, &exitSignals, nullptr);
    if (options.addressSpaceLimit != 0) {
      // The soft and hard limits get the same value, so an unprivileged program cannot raise its
      // limit again.
      const rlimit limit{options.addressSpaceLimit, options.addressSpaceLimit};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(kCannotStartStatus);
    }
    if (options.fileSizeLimit != 0) {
      const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(kCannotStartStatus);
    }
    // (setenv may allocate: the tests that use it start the program from a single thread.)
    for (const auto& [name, value] : options.environment) {
      // The final 1 replaces an inherited variable of the same name. Only the child's copy of the
      // environment changes, and execv passes that copy on.
      if (::setenv(name.c_str(), value.c_str(), 1) != 0) ::_exit(kCannotStartStatus);
    }
    ::execv(program.c_str(), pointers.data());
    ::_exit(kCannotStartStatus);
  }
  ProgramResult result;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("cannot wait for " + program);
  }
  // A child ended by a signal keeps the initial exitCode of -1, for instance when SIGXFSZ stops it
  // at the file size limit; its captured output is still read below.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (result.exitCode == kCannotStartStatus) throw std::runtime_error("cannot start " + program);
  result.out = ReadWholeFile(outPath);
  result.err = ReadWholeFile(errPath);
  return result;
}

}  // namespace Tavix::Host::Testing
