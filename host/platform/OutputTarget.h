// OutputTarget: the operating system's side of an output file (see host/io/OutputFile.h).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace Tavix::Host::Platform {

/// Where the bytes of one output go, chosen when it is opened:
/// - `-`: standard output, written as they come;
/// - an existing character device, fifo or socket (a socket is connected to as a stream
///   socket): opened and written in place, never replaced; so is the regular file that
///   standard output already writes (`/dev/stdout` redirected to a file);
/// - an existing regular file, or none: a new temporary file in the folder of the file, which
///   Commit moves over it at once (a symbolic link is followed: the file it points to is
///   replaced and the link stays). A replaced file's permission bits (read, write, execute) are
///   kept; a new file gets those of any new file (0666 less the umask).
/// - anything else (a folder, a block device) is refused.
/// Every failure throws DataError naming the path and the system's reason. Until Commit, a
/// replaced file is unchanged; Abandon, the destructor or an exit signal (ExitSignals.h) remove
/// the temporary file.
class OutputTarget {
 public:
  explicit OutputTarget(const std::string& path);
  ~OutputTarget();
  OutputTarget(OutputTarget&&) noexcept;
  OutputTarget& operator=(OutputTarget&&) = delete;
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;

  /// Writes all `size` bytes of `data`.
  void Write(const char* data, std::size_t size);
  /// Makes the output final: a temporary file is flushed to disk and moved over the target; a
  /// target written in place is closed.
  void Commit();
  /// Ends the output without making it final (what was written in place stays written).
  void Abandon() noexcept;

  const std::string& Path() const;

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace Tavix::Host::Platform
