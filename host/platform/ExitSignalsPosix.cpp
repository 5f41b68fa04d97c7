// ExitSignals on POSIX systems: a handler that removes pending temporary files and re-raises.
//
// The handler may run at any instruction of the program, so it touches only what is safe there:
// a fixed table of folder descriptors and names (no allocation, no locks), lock-free atomics
// that say which entries are complete, unlinkat and raise.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "host/platform/ExitSignals.h"
#include "host/platform/ExitSignalsPosix.h"
#include "host/support/Failures.h"

namespace Tavix::Host::Platform {
namespace {

/// The signals whose default action ends the program, and whose handler removes the pending
/// temporary files first: those that others send (a terminal, kill, timers, a closed pipe).
/// The realtime signals, whose default also ends the program, are added at run time (their
/// numbers are not constants). Signals of faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
/// SIGTRAP, SIGSYS) keep their own default: they mean a bug, whose state a debugger, a core
/// file or a sanitizer's report should see untouched.
constexpr int kExitSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT,   SIGTERM, SIGPIPE, SIGALRM,
    SIGUSR1,   SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
/// Of those, the ones left alone when the program starts with them ignored: nohup and shells
/// that start background jobs ignore them on purpose. A closed pipe is not among them: it ends
/// the program whatever its parent chose.
constexpr int kIgnorableExitSignals[] = {SIGHUP, SIGINT, SIGQUIT};

/// Calls `use` with every exit signal, the realtime ones included.
template <class Use>
void ForEachExitSignal(Use use) {
  for (const int signal : kExitSignals) use(signal);
#ifdef SIGRTMIN
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) use(signal);
#endif
}

/// An entry of the table: free, being filled or emptied by the program, or complete (the
/// handler removes the file it names).
enum SlotState : int { kFree, kBusy, kPending };

struct Slot {
  std::atomic<int> state{kFree};
  int folder = -1;
  char name[PendingTemporaryFile::kNameCapacity + 1] = {};
};
static_assert(std::atomic<int>::is_always_lock_free,
              "the signal handler reads the table's states: they must be lock-free atomics");

Slot g_slots[PendingTemporaryFile::kCapacity];

extern "C" void RemovePendingFilesAndReraise(int signal) {
  const int savedErrno = errno;
  for (Slot& slot : g_slots) {
    if (slot.state.load(std::memory_order_acquire) == kPending) {
      ::unlinkat(slot.folder, slot.name, 0);
    }
  }
  errno = savedErrno;
  // SA_RESETHAND gave the signal back its default action; it is held back until this handler
  // returns, and then ends the program as if no handler had been there.
  ::raise(signal);
}

sigset_t ExitSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  ForEachExitSignal([&set](int signal) { sigaddset(&set, signal); });
  return set;
}

bool IsIgnorable(int signal) {
  for (const int ignorable : kIgnorableExitSignals) {
    if (ignorable == signal) return true;
  }
  return false;
}

}  // namespace

void InstallExitSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = RemovePendingFilesAndReraise;
  // One exit signal at a time: the others wait until the first has ended the program.
  action.sa_mask = ExitSignalSet();
  action.sa_flags = static_cast<int>(SA_RESETHAND);  // an unsigned constant on some systems
  ForEachExitSignal([&action](int signal) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) return;
    if (IsIgnorable(signal) && current.sa_handler == SIG_IGN) return;
    ::sigaction(signal, &action, nullptr);
  });
  // A write past the file size limit (ulimit -f) would end the program by SIGXFSZ, silently
  // and with its temporary file left behind; ignored, the write fails with EFBIG instead, and
  // the output says so like any failed write.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

ExitSignalBlock::ExitSignalBlock() {
  const sigset_t set = ExitSignalSet();
  ::pthread_sigmask(SIG_BLOCK, &set, &m_previous);
}

ExitSignalBlock::~ExitSignalBlock() { ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }

PendingTemporaryFile::PendingTemporaryFile(const char* path, int folder, const char* name)
    : m_slot(-1) {
  if (std::strlen(name) > static_cast<std::size_t>(kNameCapacity)) {
    throw DataError(std::string(path) + ": cannot write the file: the temporary name '" + name +
                    "' is too long");
  }
  for (int index = 0; index < kCapacity; ++index) {
    int expected = kFree;
    if (g_slots[index].state.compare_exchange_strong(expected, kBusy, std::memory_order_acquire)) {
      Slot& slot = g_slots[index];
      slot.folder = folder;
      std::strcpy(slot.name, name);
      slot.state.store(kPending, std::memory_order_release);
      m_slot = index;
      return;
    }
  }
  throw DataError(std::string(path) + ": cannot write the file: more than " +
                  std::to_string(kCapacity) + " output files are being written at once");
}

void PendingTemporaryFile::Forget() noexcept {
  if (m_slot < 0) return;
  g_slots[m_slot].state.store(kFree, std::memory_order_release);
  m_slot = -1;
}

}  // namespace Tavix::Host::Platform
