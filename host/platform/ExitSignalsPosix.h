// The POSIX side of ExitSignals that output files use: pending temporary files, and holding
// the exit signals back while one is created or renamed.
#pragma once

#include <signal.h>

namespace Tavix::Host::Platform {

/// While it exists, the exit signals are held back for the calling thread (and delivered when it
/// goes), so that a temporary file is never created without being registered, nor renamed or
/// removed while still registered.
class ExitSignalBlock {
 public:
  ExitSignalBlock();
  ~ExitSignalBlock();
  ExitSignalBlock(const ExitSignalBlock&) = delete;
  ExitSignalBlock& operator=(const ExitSignalBlock&) = delete;

 private:
  sigset_t m_previous;
};

/// A temporary file that an exit signal removes: the name `name` in the folder open as
/// `folder`. The registration ends with Forget or with the object. Registration and the file's
/// creation (or its renaming, or removal, and Forget) belong inside one ExitSignalBlock.
class PendingTemporaryFile {
 public:
  /// Throws DataError naming `path` (the output the file is for) when too many temporary files
  /// are pending at once, or when `name` is too long to be kept (temporary names are short).
  PendingTemporaryFile(const char* path, int folder, const char* name);
  ~PendingTemporaryFile() { Forget(); }
  PendingTemporaryFile(PendingTemporaryFile&& other) noexcept : m_slot(other.m_slot) {
    other.m_slot = -1;
  }
  PendingTemporaryFile& operator=(PendingTemporaryFile&&) = delete;
  PendingTemporaryFile(const PendingTemporaryFile&) = delete;
  PendingTemporaryFile& operator=(const PendingTemporaryFile&) = delete;

  void Forget() noexcept;

  /// How many temporary files may be pending at once.
  static constexpr int kCapacity = 16;
  /// The longest name kept, in bytes (temporary names are made short on purpose).
  static constexpr int kNameCapacity = 63;

 private:
  int m_slot;
};

}  // namespace Tavix::Host::Platform
