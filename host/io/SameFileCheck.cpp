// SameFileCheck: an output may not be one of the files the command reads.
#include "host/io/SameFileCheck.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "host/platform/FileIdentity.h"
#include "host/support/Failures.h"

namespace Tavix::Host {

void RefuseOutputThatIsAnInput(std::string_view option, const std::string& output,
                               const std::vector<std::string>& inputs) {
  using Platform::kStandardStreamPath;
  const std::optional<Platform::FileIdentity> written = output == kStandardStreamPath
                                                            ? Platform::IdentifyStandardOutput()
                                                            : Platform::IdentifyRegularFile(output);
  if (!written) return;
  for (const std::string& input : inputs) {
    const std::optional<Platform::FileIdentity> read = input == kStandardStreamPath
                                                           ? Platform::IdentifyStandardInput()
                                                           : Platform::IdentifyRegularFile(input);
    if (read == written) {
      throw UsageError(std::string(option) + ": '" + output + "' is the input file '" + input +
                       "': writing it would destroy what is read");
    }
  }
}

void RefuseTwoReadsOfStandardInput(const std::vector<NamedFile>& inputs) {
  const NamedFile* first = nullptr;
  for (const NamedFile& input : inputs) {
    if (input.path != Platform::kStandardStreamPath) continue;
    if (first != nullptr) {
      throw UsageError(input.option + ": '-' is standard input, which " + first->option +
                       " already reads: one stream cannot be read twice");
    }
    first = &input;
  }
}

namespace {

/// What an output writes over, to tell when two outputs would be one file: the identity of an
/// existing regular file, or the full path of a file yet to be made; nothing for what is written
/// in place (standard output, a device, a fifo, a socket) or cannot be examined.
struct WrittenFile {
  std::optional<Platform::FileIdentity> identity;
  std::string newPath;
  bool operator==(const WrittenFile& other) const {
    if (identity || other.identity) return identity == other.identity;
    return !newPath.empty() && newPath == other.newPath;
  }
};

WrittenFile FileWrittenBy(const std::string& path) {
  namespace fs = std::filesystem;
  WrittenFile written;
  if (path == Platform::kStandardStreamPath) return written;
  written.identity = Platform::IdentifyRegularFile(path);
  if (written.identity) return written;
  std::error_code error;
  const fs::path name = fs::u8path(path);
  // (Reporting a missing file, symlink_status sets `error` as well.)
  if (fs::symlink_status(name, error).type() != fs::file_type::not_found) return written;
  error.clear();
  // The folders' links resolved, the rest spelt plainly: "./a/../x.svg" and "x.svg" meet.
  const fs::path full = fs::weakly_canonical(fs::absolute(name, error), error);
  if (!error) written.newPath = full.lexically_normal().u8string();
  return written;
}

}  // namespace

void RefuseOutputsOverOneAnother(const std::vector<NamedFile>& outputs) {
  std::vector<WrittenFile> written;
  for (const NamedFile& output : outputs) {
    const WrittenFile file = FileWrittenBy(output.path);
    for (std::size_t earlier = 0; earlier < written.size(); ++earlier) {
      if (file == written[earlier]) {
        throw UsageError(output.option + ": '" + output.path + "' is also the file of " +
                         outputs[earlier].option + ": one output would replace the other");
      }
    }
    written.push_back(file);
  }
}

}  // namespace Tavix::Host
