// Helpers of the host tests: a private temporary folder, and running a program.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Tavix::Host::Testing {

/// A new empty folder under the system's temporary folder, removed with its contents at the end
/// of the scope. Each object has its own, so tests may run in parallel.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  /// Writes `content` to the file `name` in the folder; returns its path.
  std::string Write(const std::string& name, const std::string& content) const;
  /// The names of the folder's entries, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::filesystem::path m_path;
};

/// The whole content of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);

/// What a finished program left behind.
struct ProgramResult {
  int exitCode = -1;  // the exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

/// Runs `program` with `arguments` (without argv[0]) to completion, its standard output and
/// error captured separately, its standard input empty.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments);

/// Starts `program` with `arguments` (without argv[0]) and the descriptors `in`, `out` and
/// `err` as its standard streams; the exit signals (hangup, interrupt, termination, broken
/// pipe) have their default actions in it, whatever this process does with them. Returns its
/// process id.
int StartProgram(const std::string& program, const std::vector<std::string>& arguments, int in,
                 int out, int err);

/// Waits for the child `process` to end, at most `timeoutSeconds` (then it is killed, and the
/// result is -1): its wait status.
int WaitForProgram(int process, int timeoutSeconds);

}  // namespace Tavix::Host::Testing
