// FileIdentity: which file a path or a standard stream is, to tell when two names mean one file.
//
//   if (IdentifyRegularFile("plot.svg") == IdentifyRegularFile("points.csv")) ...
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Tavix::Host::Platform {

/// The path that names standard input where a file is read, and standard output where one is
/// written.
inline constexpr const char* kStandardStreamPath = "-";

/// A file as the file system knows it: the same for every name of the file (hard links, symbolic
/// links, a descriptor open on it).
struct FileIdentity {
  std::uintmax_t device = 0;  // the file system that holds the file
  std::uintmax_t file = 0;    // the file within it
  friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.file == b.file;
  }
};

/// The identity of the regular file that `path` names (symbolic links followed); nothing when
/// the path names no regular file (missing, a folder, a device, a fifo, a socket) or cannot be
/// examined. Only regular files are identified: a terminal or a pipe may well be both the input
/// and the output of one run.
std::optional<FileIdentity> IdentifyRegularFile(const std::string& path);

/// The same for the file that standard input reads, and that standard output writes.
std::optional<FileIdentity> IdentifyStandardInput();
std::optional<FileIdentity> IdentifyStandardOutput();

}  // namespace Tavix::Host::Platform
