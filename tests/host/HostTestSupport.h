// Helpers of the host tests: a private temporary folder, and running a program.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/io/ByteSource.h"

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

/// How a program is run, beyond its arguments.
struct ProgramOptions {
  std::string standardInput = "/dev/null";  // the file its standard input reads
  std::size_t addressSpaceLimit = 0;        // its RLIMIT_AS in bytes; 0 for the inherited one
  std::size_t fileSizeLimit = 0;            // its RLIMIT_FSIZE in bytes; 0 for the inherited one
  // Variables set in its environment, beyond this process's (POSIX only).
  std::vector<std::pair<std::string, std::string>> environment;
};

/// Runs `program` with `arguments` (without argv[0]) to completion, its standard output and
/// error captured separately, its standard input empty.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments);

/// The same with its standard input and address-space limit given by `options`.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const ProgramOptions& options);

/// Whether the tests run under a sanitizer, whose runtime reserves far more address space than
/// the program uses (an address-space limit then measures the sanitizer).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kUnderSanitizer = true;
#elif defined(__has_feature)
inline constexpr bool kUnderSanitizer =
    __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
inline constexpr bool kUnderSanitizer = false;
#endif

/// The bytes of a text at most `chunkSize` at a time, as a pipe may give them: readers must not
/// depend on where one read ends.
class ChunkedSource final : public ByteSource {
 public:
  ChunkedSource(std::string_view text, std::size_t chunkSize) : m_rest(text), m_chunk(chunkSize) {}
  std::size_t Read(char* buffer, std::size_t capacity) override;

 private:
  std::string_view m_rest;
  std::size_t m_chunk;
};

/// The bytes of a text that can seek and knows its size, as a regular file: readers that look
/// at the file's end (an index) do.
class SeekableTextSource final : public ByteSource {
 public:
  explicit SeekableTextSource(std::string_view text) : m_text(text) {}
  std::uint64_t SizeHint() const override { return m_text.size(); }
  bool SeekTo(std::uint64_t offset) override;
  std::size_t Read(char* buffer, std::size_t capacity) override;

 private:
  std::string_view m_text;
  std::size_t m_at = 0;
};

/// `prefix`, then `filler` bytes without end, as a device or an endless pipe gives them; counts
/// what was read.
class EndlessSource final : public ByteSource {
 public:
  EndlessSource(std::string prefix, char filler) : m_prefix(std::move(prefix)), m_filler(filler) {}
  std::size_t Read(char* buffer, std::size_t capacity) override;
  std::size_t BytesRead() const { return m_bytesRead; }

 private:
  std::string m_prefix;
  char m_filler;
  std::size_t m_bytesRead = 0;
};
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
