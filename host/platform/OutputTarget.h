// OutputTarget: the operating system's side of an output file (see host/io/OutputFile.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "host/support/Warnings.h"

namespace Tavix::Host::Platform {

/// How long opening a fifo waits for its reader before it says that it waits.
inline constexpr std::chrono::milliseconds kFifoNoticeDelay{1000};

/// Where the bytes of one output go, chosen when it is opened:
/// - `-`: standard output, written as they come;
/// - an existing character device, fifo or socket (a socket is connected to as a stream
///   socket): opened and written in place, never replaced; so is the regular file that
///   standard output already writes (`/dev/stdout` redirected to a file). A fifo without a
///   reader is waited for, with one note after kFifoNoticeDelay;
/// - an existing regular file, or none: a new temporary file in the folder of the file, which
///   Commit moves over it at once. A symbolic link is followed (the file it points to is
///   replaced and the link stays), but only where the kernel's rule for sticky folders that
///   anyone may write lets it be followed. A replaced file keeps its permission bits (read,
///   write, execute), and its owner and group where the writer may give them; a file whose
///   owner changes loses its group and other write bits. A new file gets those of any new file
///   (0666 less the umask). The temporary file never gives anyone more than the final file.
///   A file the writer may not write is refused, and so is another user's file (or fifo) in a
///   sticky folder that anyone may write (the kernel's rule for such folders). When no temporary
///   file can be made beside a file the writer may write, the file is written in place (emptied at
///   the first write), with one note;
/// - anything else (a folder, a block device) is refused.
/// Every failure throws DataError naming the path and the system's reason. Until Commit, a
/// replaced file is unchanged; Abandon, the destructor or an exit signal (ExitSignals.h) remove
/// the temporary file. Notes go to the sink given (none: they are dropped), one line each.

class OutputTarget {
 public:
  OutputTarget(const std::string& path, const WarningSink& note);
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
