// OutputFile: a file the host writes, which never harms what is already at its path.
//
//   OutputFile plot(path);              // the target is examined and opened here
//   plot.Write(header);                 // in pieces, or through plot.Stream()
//   BufferedOutput rows(plot.Stream());
//   ...
//   plot.Commit();                      // only now does a replaced file change
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "host/support/Warnings.h"

namespace Tavix::Host {

/// An output file of the host. Where its bytes go is decided when it is opened
/// (platform/OutputTarget.h has the whole rule): `-` is standard output; an existing device,
/// fifo or socket is written in place and never replaced; a regular file (or a new one, or the
/// file a symbolic link points to) is written to a temporary file beside it that Commit moves
/// over it in one step, so that readers see the old file or the whole new one, the replaced
/// file's permission bits, owner and group are kept, and a hard link to the old file keeps the
/// old content, as with every writer that replaces files whole. A folder is refused, and so is a
/// file that the writer may not write or that the kernel's rules for sticky folders protect.
///
/// Writes are gathered in a block and handed on in large pieces, so any number of small writes
/// is cheap and the memory used stays fixed. Nothing becomes final before Commit: the caller
/// decides when the file appears. Abandoning it (Abandon, the destructor, an exception, or an
/// exit signal once ExitSignals' handlers are installed) leaves no temporary file behind and a
/// replaced file as it was; what went to a target written in place stays written.
///
/// Failures throw DataError naming the path and the system's reason: from the constructor,
/// from Write, and from Commit (which also reports a failure of earlier writes to Stream()).
class OutputFile {
 public:
  /// Opens the file; `note` receives the notes of opening it (a fifo waiting for its reader, a
  /// file written in place), one line each.
  explicit OutputFile(const std::string& path, const WarningSink& note = {});
  ~OutputFile();
  OutputFile(OutputFile&&) noexcept;
  OutputFile& operator=(OutputFile&&) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(std::string_view text);
  /// A stream onto the file, for writers that take a std::ostream. A failed write sets its
  /// badbit; Commit then throws the reason.
  std::ostream& Stream();

  /// Hands what was written so far on to the target: a target written in place has it then.
  void Flush();
  void Commit();
  void Abandon() noexcept;

  /// The path as it was given.
  const std::string& Path() const;

 private:
  class Channel;
  void ThrowIfFailed() const;
  std::unique_ptr<Channel> m_channel;
};

}  // namespace Tavix::Host
