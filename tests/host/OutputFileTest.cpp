// Tests of the host's output files: a regular file is replaced whole or not at all, anything
// else at the path is written in place or refused, and no temporary file is ever left behind.
#include "host/io/OutputFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/HostTestSupport.h"
#include "host/OtherUser.h"
#include "host/platform/ExitSignals.h"
#include "host/platform/OutputTarget.h"
#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

namespace fs = std::filesystem;
using Testing::ReadWholeFile;
using Testing::ScopedTempDir;

/// Permission bits of a file, without its type.
mode_t PermissionsOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

std::string ExpectDataError(const std::function<void()>& action) {
  try {
    action();
  } catch (const DataError& error) {
    return error.what();
  }
  ADD_FAILURE() << "no DataError";
  return "";
}

/// A character device node of its own in `folder` (root may make them): a test that goes wrong
/// then replaces that node, not the system's. Where nodes cannot be made, the system's node.
std::string DeviceNode(const ScopedTempDir& folder, const char* name, unsigned minor) {
  constexpr unsigned kMemoryDevicesMajor = 1;  // /dev/null is 1:3 and /dev/full 1:7 on Linux
  const std::string path = (folder.Path() / name).string();
  if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(kMemoryDevicesMajor, minor)) == 0) return path;
  return std::string("/dev/") + name;
}

TEST(OutputFileTest, WrittenPiecesAppearWholeOnlyOnCommit) {
  const ScopedTempDir temp;
  const fs::path path = temp.Path() / "plot.svg";
  // A new file, then one replaced: pieces of every size, through Write and through the stream.
  const std::string large(3 * 64 * 1024 + 17, 'x');  // more than a block, not a multiple of one
  for (const std::string old : {"", "the old content"}) {
    if (!old.empty()) temp.Write("plot.svg", old);
    OutputFile output(path.string());
    output.Write("first ");
    output.Stream() << large << 42;
    output.Write("");
    output.Flush();
    // Nothing visible yet: the old file (or none) and one temporary file beside it, short named.
    EXPECT_EQ(ReadWholeFile(path), old);
    const std::vector<std::string> entries = temp.Entries();
    ASSERT_EQ(entries.size(), old.empty() ? 1U : 2U);
    EXPECT_EQ(entries[0].rfind(".tavix-", 0), 0U) << entries[0];
    output.Commit();
    EXPECT_EQ(ReadWholeFile(path), "first " + large + "42");
    EXPECT_EQ(temp.Entries(), (std::vector<std::string>{"plot.svg"}));
  }
}

TEST(OutputFileTest, AbandonedOutputLeavesTheOldFileAndNoTemporary) {
  const ScopedTempDir temp;
  const fs::path path = temp.Write("plot.svg", "old");
  {
    OutputFile output(path.string());
    output.Write("new");
    output.Abandon();
    output.Abandon();  // twice is harmless, as is the destructor after it
  }
  {
    OutputFile output(path.string());
    output.Write("new");
    output.Flush();
  }  // the destructor abandons
  EXPECT_EQ(ReadWholeFile(path), "old");
  EXPECT_EQ(temp.Entries(), (std::vector<std::string>{"plot.svg"}));
}

TEST(OutputFileTest, UnwritablePathsFailAndLeaveEverythingAsItWas) {
  struct TestCase {
    const char* what;    // the situation
    std::string target;  // relative to the temporary folder
    const char* reason;  // substring of the message
  };
  const TestCase kCases[] = {
      {"missing folder", "no/such/folder/plot.svg", "No such file or directory"},
      {"a file where a folder should be", "file/plot.svg", "Not a directory"},
      {"target is a folder", "folder", "it is a folder"},
      {"target is a folder, named with a slash", "folder/", "it is a folder"},
      {"path ends in a dot entry", "folder/..", "it is a folder"},
  };
  for (const TestCase& test : kCases) {
    const ScopedTempDir temp;
    fs::create_directory(temp.Path() / "folder");
    temp.Write("file", "content");
    const std::string path = (temp.Path() / test.target).string();
    const std::string message = ExpectDataError([&] { OutputFile output(path); });
    EXPECT_EQ(message.rfind(path + ": cannot write the file", 0), 0U) << message;
    EXPECT_NE(message.find(test.reason), std::string::npos) << test.what << ": " << message;
    EXPECT_EQ(temp.Entries(), (std::vector<std::string>{"file", "folder"})) << test.what;
    EXPECT_TRUE(fs::is_directory(temp.Path() / "folder")) << test.what;
    EXPECT_TRUE(fs::is_empty(temp.Path() / "folder")) << test.what;
    EXPECT_EQ(ReadWholeFile(temp.Path() / "file"), "content") << test.what;
  }
  EXPECT_NE(ExpectDataError([] { OutputFile output(""); }).find("the path names no file"),
            std::string::npos);
}

TEST(OutputFileTest, DevicesAreWrittenInPlaceAndNeverReplaced) {
  const ScopedTempDir temp;
  const std::string null = DeviceNode(temp, "null", 3);
  const std::string full = DeviceNode(temp, "full", 7);
  struct stat before {};
  ASSERT_EQ(::stat(full.c_str(), &before), 0);

  OutputFile discarded(null);
  discarded.Write(std::string(100000, 'x'));
  discarded.Commit();
  EXPECT_TRUE(fs::is_character_file(null));

  // A full device refuses the first block handed to it: at Flush, and so at Commit.
  OutputFile refused(full);
  refused.Write("small");
  const std::string message = ExpectDataError([&] { refused.Commit(); });
  EXPECT_NE(message.find(full + ": cannot write the file: write: No space left on device"),
            std::string::npos)
      << message;
  struct stat after {};
  ASSERT_EQ(::stat(full.c_str(), &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_rdev, before.st_rdev);
  EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST(OutputFileTest, FifoIsWrittenInPlaceForItsReader) {
  const ScopedTempDir temp;
  const fs::path fifo = temp.Path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string content(200000, 'f');  // more than a pipe holds: the writer waits for reads
  std::string received;
  std::thread reader([&] { received = ReadWholeFile(fifo); });
  {
    OutputFile output(fifo.string());  // opening waits for the reader
    output.Write(content);
    output.Commit();
  }
  reader.join();
  EXPECT_EQ(received, content);
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(temp.Entries(), (std::vector<std::string>{"fifo"}));
}

/// A stream socket bound at `path`, listening or not.
int BoundSocket(const fs::path& path, bool listening) {
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.string().copy(address.sun_path, sizeof address.sun_path - 1);
  EXPECT_EQ(::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  if (listening) {
    EXPECT_EQ(::listen(descriptor, 1), 0);
  }
  return descriptor;
}

TEST(OutputFileTest, SocketIsConnectedToAndWrittenInPlace) {
  const ScopedTempDir temp;
  const fs::path path = temp.Path() / "socket";
  const int listener = BoundSocket(path, true);
  const std::string content(200000, 's');
  std::string received;
  std::thread server([&] {
    const int connection = ::accept(listener, nullptr, nullptr);
    char block[4096];
    for (ssize_t count; (count = ::read(connection, block, sizeof block)) > 0;) {
      received.append(block, static_cast<std::size_t>(count));
    }
    ::close(connection);
  });
  {
    OutputFile output(path.string());
    output.Write(content);
    output.Commit();
  }
  server.join();
  ::close(listener);
  EXPECT_EQ(received, content);
  EXPECT_TRUE(fs::is_socket(path));

  // Nobody listens at this one: a clear failure, and the socket stays.
  const fs::path deaf = temp.Path() / "deaf";
  const int unlistened = BoundSocket(deaf, false);
  const std::string message = ExpectDataError([&] { OutputFile output(deaf.string()); });
  EXPECT_NE(message.find("cannot connect to the socket"), std::string::npos) << message;
  EXPECT_TRUE(fs::is_socket(deaf));
  ::close(unlistened);
  EXPECT_EQ(temp.Entries(), (std::vector<std::string>{"deaf", "socket"}));
}

TEST(OutputFileTest, SymbolicLinksAreFollowedAndStayLinks) {
  struct TestCase {
    const char* what;                // the situation
    const char* path;                // what is written, relative to the temporary folder
    std::vector<std::string> links;  // pairs: a link and what it points to, made in order
    const char* file;                // the file that must receive the content
    bool existing;                   // whether that file exists beforehand
  };
  const TestCase kCases[] = {
      {"a link to a file", "link", {"link", "plot.svg"}, "plot.svg", true},
      {"a link to a link to a file",
       "outer",
       {"inner", "plot.svg", "outer", "inner"},
       "plot.svg",
       true},
      {"a dangling link: its target is made", "link", {"link", "plot.svg"}, "plot.svg", false},
      // A relative link is read from its own folder, not from the working folder.
      {"a relative link in another folder",
       "sub/link",
       {"sub/link", "../plot.svg"},
       "plot.svg",
       true},
      {"an absolute link", "link", {"link", "ABSOLUTE/sub/plot.svg"}, "sub/plot.svg", true},
  };
  for (const TestCase& test : kCases) {
    const ScopedTempDir temp;
    fs::create_directory(temp.Path() / "sub");
    if (test.existing) temp.Write(test.file, "old");
    for (std::size_t i = 0; i + 1 < test.links.size(); i += 2) {
      std::string target = test.links[i + 1];
      if (target.rfind("ABSOLUTE", 0) == 0) target = temp.Path().string() + target.substr(8);
      fs::create_symlink(target, temp.Path() / test.links[i]);
    }
    OutputFile output((temp.Path() / test.path).string());
    output.Write("new");
    output.Commit();
    EXPECT_EQ(ReadWholeFile(temp.Path() / test.file), "new") << test.what;
    for (std::size_t i = 0; i + 1 < test.links.size(); i += 2) {
      EXPECT_TRUE(fs::is_symlink(temp.Path() / test.links[i])) << test.what << test.links[i];
    }
    for (const auto& entry : fs::recursive_directory_iterator(temp.Path())) {
      EXPECT_NE(entry.path().filename().string().rfind(".tavix-", 0), 0U)
          << test.what << ": " << entry.path();
    }
  }
}

TEST(OutputFileTest, ReplacedFileKeepsItsPermissionBitsAndANewOneFollowsTheUmask) {
  struct TestCase {
    mode_t old;       // the mode of the file replaced
    mode_t expected;  // the mode of its replacement
  };
  const TestCase kCases[] = {
      {0600, 0600},
      {0640, 0640},
      {0755, 0755},
      {0444, 0444},  // read-only: still replaced, and still read-only
      // Set-user-ID and sticky bits are not handed on to a file its writer now owns.
      {04755, 0755},
      {01777, 0777},
  };
  for (const TestCase& test : kCases) {
    const ScopedTempDir temp;
    const fs::path path = temp.Write("plot.svg", "old");
    ASSERT_EQ(::chmod(path.c_str(), test.old), 0);
    OutputFile output(path.string());
    output.Write("new");
    output.Commit();
    EXPECT_EQ(ReadWholeFile(path), "new");
    EXPECT_EQ(PermissionsOf(path), test.expected) << std::oct << test.old;
  }
  const ScopedTempDir temp;
  constexpr mode_t kTestUmask = 027;
  const mode_t previous = ::umask(kTestUmask);
  {
    OutputFile output((temp.Path() / "new.svg").string());
    output.Commit();
  }
  ::umask(previous);
  EXPECT_EQ(PermissionsOf(temp.Path() / "new.svg"), 0640U);
}

TEST(OutputFileTest, TheTemporaryFileNeverLetsAnyoneDoMoreThanTheFinalFile) {
  struct TestCase {
    mode_t old;        // the mode of the file replaced, and of its replacement
    mode_t temporary;  // the mode of the temporary file while it is written
  };
  const TestCase kCases[] = {
      // A private file's content is never readable by others on its way.
      {0600, 0600},
      {0640, 0640},
      // Nobody but the writer writes into the temporary file: others get their write bits with
      // the finished file.
      {0666, 0644},
      {0664, 0644},
  };
  constexpr mode_t kPermissiveUmask = 0;
  const mode_t previous = ::umask(kPermissiveUmask);
  for (const TestCase& test : kCases) {
    const ScopedTempDir temp;
    const fs::path path = temp.Write("plot.svg", "old");
    ASSERT_EQ(::chmod(path.c_str(), test.old), 0);
    OutputFile output(path.string());
    output.Write("new");
    output.Flush();
    std::vector<std::string> temporaries;
    for (const std::string& entry : temp.Entries()) {
      if (entry != "plot.svg") temporaries.push_back(entry);
    }
    ASSERT_EQ(temporaries.size(), 1U);
    EXPECT_EQ(PermissionsOf(temp.Path() / temporaries[0]), test.temporary) << std::oct << test.old;
    output.Commit();
    EXPECT_EQ(PermissionsOf(path), test.old) << std::oct << test.old;
  }
  ::umask(previous);
}

TEST(OutputFileTest, ReplacingAHardLinkedFileLeavesTheOtherNameWithTheOldContent) {
  const ScopedTempDir temp;
  const fs::path path = temp.Write("plot.svg", "old");
  fs::create_hard_link(path, temp.Path() / "other-name.svg");
  OutputFile output(path.string());
  output.Write("new");
  output.Commit();
  EXPECT_EQ(ReadWholeFile(path), "new");
  EXPECT_EQ(ReadWholeFile(temp.Path() / "other-name.svg"), "old");
}

TEST(OutputFileTest, TargetNameOfTheLongestAllowedLengthWorks) {
  const ScopedTempDir temp;
  const long longest = ::pathconf(temp.Path().c_str(), _PC_NAME_MAX);
  ASSERT_GT(longest, 0);
  const std::string name(static_cast<std::size_t>(longest), 'n');
  for (const char* content : {"new", "replaced"}) {
    OutputFile output((temp.Path() / name).string());
    output.Write(content);
    output.Commit();
    EXPECT_EQ(ReadWholeFile(temp.Path() / name), content);
  }
  EXPECT_EQ(temp.Entries(), std::vector<std::string>{name});
}

TEST(OutputFileTest, ExitSignalRemovesEveryPendingTemporaryFile) {
  struct TestCase {
    int signal;
    bool ignoredAtStart;  // the program was started with the signal ignored (nohup)
  };
  const TestCase kCases[] = {
      {SIGHUP, false},
      {SIGINT, false},
      {SIGTERM, false},
      {SIGPIPE, false},
      // Every other signal whose default ends the program: from the terminal, the timers, the
      // user signals, the CPU limit, the realtime ones.
      {SIGQUIT, false},
      {SIGUSR1, false},
      {SIGUSR2, false},
      {SIGALRM, false},
      {SIGVTALRM, false},
      {SIGPROF, false},
      {SIGXCPU, false},
      {SIGRTMIN, false},
      {SIGRTMAX, false},
      // A hangup, interrupt or quit ignored at the start stays ignored, and the program goes on.
      {SIGHUP, true},
      {SIGINT, true},
      {SIGQUIT, true},
      // A broken pipe ends the program even when its parent ignored it.
      {SIGPIPE, true},
  };
  for (const TestCase& test : kCases) {
    const ScopedTempDir temp;
    const fs::path old = temp.Write("old.svg", "old");
    const fs::path created = temp.Path() / "new.svg";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Only exit codes leave the child: a failed check here would confuse the parent's output.
      // Signals whose default dumps core dump none here.
      const rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      if (test.ignoredAtStart) ::signal(test.signal, SIG_IGN);
      Platform::InstallExitSignalHandlers();
      OutputFile replacement(old.string());
      OutputFile fresh(created.string());
      replacement.Write("new");
      fresh.Write("new");
      replacement.Flush();
      fresh.Flush();
      ::raise(test.signal);
      // Still here: the signal was ignored, and the program ends its outputs itself.
      replacement.Abandon();
      fresh.Abandon();
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (test.ignoredAtStart && test.signal != SIGPIPE) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << test.signal << ": " << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == test.signal)
          << test.signal << ": " << status;
    }
    EXPECT_EQ(temp.Entries(), std::vector<std::string>{"old.svg"}) << test.signal;
    EXPECT_EQ(ReadWholeFile(old), "old") << test.signal;
  }
}

TEST(OutputFileTest, WritePastTheFileSizeLimitFailsWithAMessageAndLeavesNoTemporary) {
  const ScopedTempDir temp;
  const fs::path old = temp.Write("old.csv", "old");
  constexpr rlim_t kLimit = 4096;
  const std::string content(4 * kLimit, 'x');
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{kLimit, kLimit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Without the handlers, SIGXFSZ would end the child silently, its temporary file left.
    Platform::InstallExitSignalHandlers();
    try {
      OutputFile output(old.string());
      output.Write(content);
      output.Commit();
    } catch (const DataError& error) {
      const std::string expected = old.string() +
                                   ": cannot write the file: file size limit "
                                   "exceeded writing it";
      ::_exit(error.what() == expected ? 0 : 2);
    }
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(temp.Entries(), std::vector<std::string>{"old.csv"});
  EXPECT_EQ(ReadWholeFile(old), "old");
}

/// Collects notes of output files, from any thread.
class NoteCollector {
 public:
  WarningSink Sink() {
    return [this](const std::string& note) {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_notes.push_back(note);
    };
  }
  std::vector<std::string> Notes() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_notes;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_notes;
};

TEST(OutputFileTest, FifoWithoutAReaderIsWaitedForWithOneNote) {
  const ScopedTempDir temp;
  const fs::path fifo = temp.Path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  NoteCollector notes;
  std::thread writer([&] {
    OutputFile output(fifo.string(), notes.Sink());  // waits for the reader
    output.Write("rows");
    output.Commit();
  });
  constexpr auto kMargin = std::chrono::milliseconds(500);
  std::this_thread::sleep_for(Platform::kFifoNoticeDelay + kMargin);
  EXPECT_EQ(notes.Notes(),
            std::vector<std::string>{fifo.string() + ": waiting for a reader of FIFO"});
  EXPECT_EQ(ReadWholeFile(fifo), "rows");
  writer.join();
  EXPECT_EQ(notes.Notes().size(), 1U);

  // With a reader already there, there is nothing to say.
  NoteCollector none;
  std::string received;
  std::thread reader([&] { received = ReadWholeFile(fifo); });
  {
    OutputFile output(fifo.string(), none.Sink());
    output.Write("more");
    output.Commit();
  }
  reader.join();
  EXPECT_EQ(received, "more");
  EXPECT_EQ(none.Notes(), std::vector<std::string>{});
}

/// The owner, group and permission bits of a file.
struct Ownership {
  uid_t owner;
  gid_t group;
  mode_t mode;
  bool operator==(const Ownership& other) const {
    return owner == other.owner && group == other.group && mode == other.mode;
  }
};

std::ostream& operator<<(std::ostream& out, const Ownership& ownership) {
  return out << ownership.owner << ":" << ownership.group << " " << std::oct << ownership.mode
             << std::dec;
}

Ownership OwnershipOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return {status.st_uid, status.st_gid, status.st_mode & 07777};
}

/// A folder for two users: `folder` in the test's folder, with `mode`, owned by `owner`.
fs::path SharedFolder(const ScopedTempDir& temp, const char* name, mode_t mode, uid_t owner,
                      gid_t group) {
  EXPECT_EQ(::chmod(temp.Path().c_str(), 0755), 0);  // the other user may pass through
  const fs::path folder = temp.Path() / name;
  fs::create_directory(folder);
  EXPECT_EQ(::chown(folder.c_str(), owner, group), 0);
  EXPECT_EQ(::chmod(folder.c_str(), mode), 0);
  return folder;
}

/// A file of `owner` with `content` and `mode`.
fs::path FileOf(const fs::path& path, const std::string& content, mode_t mode, uid_t owner,
                gid_t group) {
  std::ofstream(path) << content;
  EXPECT_EQ(::chown(path.c_str(), owner, group), 0);
  EXPECT_EQ(::chmod(path.c_str(), mode), 0);
  return path;
}

/// The names in `folder`, sorted.
std::vector<std::string> EntriesOf(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

/// Writes `content` to `path` as an output file, committed; the message of its failure, or "".
std::string WriteOutput(const fs::path& path, const std::string& content,
                        const WarningSink& note = {}) {
  try {
    OutputFile output(path.string(), note);
    output.Write(content);
    output.Commit();
  } catch (const DataError& error) {
    return error.what();
  }
  return "";
}

TEST(OutputFileTest, LinksInASharedStickyFolderAreFollowedOnlyWhereTheKernelWould) {
  if (!Testing::CanActAsOtherUser()) GTEST_SKIP() << Testing::kNeedsRoot;
  struct TestCase {
    const char* what;
    bool othersLink;    // the link is the other user's (else root's own)
    bool targetExists;  // what it points to exists (else it dangles)
    bool followed;      // root's output goes through it
  };
  const TestCase kCases[] = {
      // Another user's link would make root replace a file of root's choosing: never.
      {"another user's link to root's file", true, true, false},
      {"another user's dangling link", true, false, false},
      // Root's own links are followed, there as anywhere.
      {"root's own link", false, true, true},
      {"root's own dangling link", false, false, true},
  };
  for (const TestCase& test : kCases) {
    const ScopedTempDir temp;
    const fs::path shared = SharedFolder(temp, "shared", 01777, 0, 0);
    const fs::path target = temp.Path() / "secret.txt";
    if (test.targetExists) FileOf(target, "secret", 0600, 0, 0);
    const fs::path link = shared / "race.svg";
    if (test.othersLink) {
      ASSERT_EQ(Testing::AsOtherUser([&] { return ::symlink(target.c_str(), link.c_str()); }), 0);
    } else {
      ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    }
    const std::string message = WriteOutput(link, "plot");
    EXPECT_TRUE(fs::is_symlink(link)) << test.what;
    if (test.followed) {
      EXPECT_EQ(message, "") << test.what;
      EXPECT_EQ(ReadWholeFile(target), "plot") << test.what;
      continue;
    }
    EXPECT_NE(message.find("cannot follow the symbolic link 'race.svg': it belongs to another "
                           "user, in a sticky folder that anyone may write"),
              std::string::npos)
        << test.what << ": " << message;
    EXPECT_EQ(fs::exists(target), test.targetExists) << test.what;
    if (test.targetExists) {
      EXPECT_EQ(ReadWholeFile(target), "secret") << test.what;
      EXPECT_EQ(OwnershipOf(target), (Ownership{0, 0, 0600})) << test.what;
    }
  }
}

TEST(OutputFileTest, ReplacedFilesKeepTheirOwnersAndNeverLendWriteBitsToOthers) {
  if (!Testing::CanActAsOtherUser()) GTEST_SKIP() << Testing::kNeedsRoot;
  using Testing::kOtherGroupId;
  using Testing::kOtherUserId;
  struct TestCase {
    const char* what;
    bool byOtherUser;  // the writer is the other user (else root)
    Ownership folder;  // the folder's owner, group and mode
    Ownership before;  // the replaced file's
    Ownership after;   // its replacement's
  };
  const TestCase kCases[] = {
      // Root keeps a user's file that user's: the user can still read and write it.
      {"root replaces a user's private file",
       false,
       {0, 0, 0755},
       {kOtherUserId, kOtherGroupId, 0640},
       {kOtherUserId, kOtherGroupId, 0640}},
      {"root replaces a user's shared file",
       false,
       {0, 0, 0755},
       {kOtherUserId, kOtherGroupId, 0666},
       {kOtherUserId, kOtherGroupId, 0666}},
      // A user cannot give root's file back to root: it becomes the user's, and its group and
      // others no longer may write what is now the user's file.
      {"a user replaces root's world-writable file in the user's folder",
       true,
       {kOtherUserId, kOtherGroupId, 0755},
       {0, 0, 0666},
       {kOtherUserId, kOtherGroupId, 0644}},
  };
  for (const TestCase& test : kCases) {
    const ScopedTempDir temp;
    const fs::path folder =
        SharedFolder(temp, "folder", test.folder.mode, test.folder.owner, test.folder.group);
    const fs::path path =
        FileOf(folder / "k.txt", "old", test.before.mode, test.before.owner, test.before.group);
    if (test.byOtherUser) {
      EXPECT_EQ(Testing::AsOtherUser([&] { return WriteOutput(path, "new").empty() ? 0 : 1; }), 0)
          << test.what;
    } else {
      EXPECT_EQ(WriteOutput(path, "new"), "") << test.what;
    }
    EXPECT_EQ(ReadWholeFile(path), "new") << test.what;
    EXPECT_EQ(OwnershipOf(path), test.after) << test.what;
    EXPECT_EQ(EntriesOf(folder), std::vector<std::string>{"k.txt"}) << test.what;
  }
}

TEST(OutputFileTest, FilesTheWriterMayNotReplaceAreRefusedAndLeftAlone) {
  if (!Testing::CanActAsOtherUser()) GTEST_SKIP() << Testing::kNeedsRoot;
  using Testing::kOtherGroupId;
  using Testing::kOtherUserId;
  struct TestCase {
    const char* what;
    bool byOtherUser;  // the writer is the other user (else root)
    Ownership folder;  // the folder's owner, group and mode
    Ownership file;    // the file's
    const char* reason;
    bool fifo = false;  // the file is a fifo
  };
  const TestCase kCases[] = {
      // The kernel keeps root from opening another user's file in /tmp for writing
      // (fs.protected_regular); a root that replaced it would hand that user root's content.
      {"another user's file in a shared sticky folder",
       false,
       {0, 0, 01777},
       {kOtherUserId, kOtherGroupId, 0666},
       "it belongs to another user, in a sticky folder that anyone may write: only its owner or "
       "the folder's may replace it"},
      // As a shell's redirection and cp refuse it.
      {"a read-only file of the writer's own",
       true,
       {kOtherUserId, kOtherGroupId, 0755},
       {kOtherUserId, kOtherGroupId, 0444},
       "its permissions do not let you write it"},
      {"root's file that the user may only read, in the user's folder",
       true,
       {kOtherUserId, kOtherGroupId, 0755},
       {0, 0, 0644},
       "its permissions do not let you write it"},
      // The kernel's rule for fifos there (fs.protected_fifos): a writer of another user's fifo
      // would wait for, and write to, whatever that user reads.
      {"another user's fifo in a shared sticky folder",
       false,
       {0, 0, 01777},
       {kOtherUserId, kOtherGroupId, 0666},
       "it belongs to another user, in a sticky folder that anyone may write",
       true},
  };
  for (const TestCase& test : kCases) {
    const ScopedTempDir temp;
    const fs::path folder =
        SharedFolder(temp, "folder", test.folder.mode, test.folder.owner, test.folder.group);
    const fs::path path =
        FileOf(folder / "k.txt", "old", test.file.mode, test.file.owner, test.file.group);
    if (test.fifo) {
      // Another user's fifo, made by the test in its place.
      ASSERT_EQ(::unlink(path.c_str()), 0);
      ASSERT_EQ(::mkfifo(path.c_str(), test.file.mode), 0);
      ASSERT_EQ(::chown(path.c_str(), test.file.owner, test.file.group), 0);
      ASSERT_EQ(::chmod(path.c_str(), test.file.mode), 0);
    }
    // A reader of the fifo is there, so that a writer would not wait: nothing must reach it.
    const int reader = test.fifo ? ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    const std::string expected = path.string() + ": cannot write the file: " + test.reason;
    if (test.byOtherUser) {
      EXPECT_EQ(Testing::AsOtherUser([&] { return WriteOutput(path, "new") == expected ? 0 : 1; }),
                0)
          << test.what;
    } else {
      EXPECT_EQ(WriteOutput(path, "new"), expected) << test.what;
    }
    if (test.fifo) {
      char received[8];
      EXPECT_LE(::read(reader, received, sizeof received), 0) << test.what;
      ::close(reader);
    } else {
      EXPECT_EQ(ReadWholeFile(path), "old") << test.what;
    }
    EXPECT_EQ(OwnershipOf(path), test.file) << test.what;
    EXPECT_EQ(EntriesOf(folder), std::vector<std::string>{"k.txt"}) << test.what;
  }
}

TEST(OutputFileTest, FileInAFolderTheWriterMayNotWriteIsWrittenInPlaceWithOneNote) {
  if (!Testing::CanActAsOtherUser()) GTEST_SKIP() << Testing::kNeedsRoot;
  using Testing::kOtherGroupId;
  using Testing::kOtherUserId;
  const ScopedTempDir temp;
  const fs::path folder = SharedFolder(temp, "folder", 0755, 0, 0);
  const fs::path path =
      FileOf(folder / "mine.svg", "a longer old content", 0644, kOtherUserId, kOtherGroupId);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  const std::string expectedNote =
      path.string() +
      ": cannot create a temporary file beside it (Permission denied): the file is written in "
      "place, and is incomplete if the command fails";
  // The child says through its exit code what went wrong: 1 the write, 2 the notes.
  EXPECT_EQ(Testing::AsOtherUser([&] {
              NoteCollector notes;
              if (!WriteOutput(path, "new", notes.Sink()).empty()) return 1;
              return notes.Notes() == std::vector<std::string>{expectedNote} ? 0 : 2;
            }),
            0);
  EXPECT_EQ(ReadWholeFile(path), "new");
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(OwnershipOf(path), (Ownership{kOtherUserId, kOtherGroupId, 0644}));
  // Opened and abandoned before anything was written, it is as it was.
  EXPECT_EQ(Testing::AsOtherUser([&] {
              OutputFile output(path.string());
              output.Abandon();
              return 0;
            }),
            0);
  EXPECT_EQ(ReadWholeFile(path), "new");
  EXPECT_EQ(EntriesOf(folder), std::vector<std::string>{"mine.svg"});
}

}  // namespace
}  // namespace Tavix::Host
