// CommandOutputs: the files one command reads and writes, checked against each other before
// anything is read, written before the command's report and committed only after it.
//
//   CommandOutputs files(warn);
//   files.Reads("--points", pointsPath);
//   files.Writes("--plot", plotPath);
//   files.RefuseConflicts();             // usage errors, before anything is read
//   ...                                  // read and compute
//   files.WriteWhole("--plot", svg);     // before the report: a file that fails, fails first
//   out << report;
//   files.CommitAfter(out);              // only once the report is out do the files change
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/io/OutputFile.h"
#include "host/io/SameFileCheck.h"
#include "host/support/Warnings.h"

namespace Tavix::Host {

/// Every command that writes files goes through one of these, so that all follow one sequence:
/// their paths are checked before anything is read; each file is opened (and, when it is
/// small, written whole) before the report is printed, so that a file that cannot be written
/// fails the command before any report appears and a file written in place comes before it;
/// standard output is then flushed, and only when all of it was written are the files
/// committed, in the order they were named. A command that fails leaves every file as it was
/// (what went to a target written in place stays written).
class CommandOutputs {
 public:
  /// `warn` receives the notes of the files' opening (OutputFile).
  explicit CommandOutputs(WarningSink warn) : m_warn(std::move(warn)) {}

  /// Names a file the command reads (`-` for standard input).
  void Reads(std::string option, std::string path);
  /// Names a file the command writes (`-` for standard output).
  void Writes(std::string option, std::string path);

  /// Throws UsageError when the files cannot all be what they are named for: two inputs read
  /// standard input, an output is one of the inputs, two outputs are one file, or the
  /// reference-count log of the object framework is one of these files.
  void RefuseConflicts() const;

  /// Opens the output named by `option` (Writes must have named it) and returns it.
  OutputFile& Open(std::string_view option);
  /// Opens the output named by `option`, writes `content` and hands it on to the target.
  void WriteWhole(std::string_view option, std::string_view content);

  /// Flushes `out` and throws DataError "cannot write the output" when any of it was lost;
  /// then commits every file opened, in the order they were named.
  void CommitAfter(std::ostream& out);

 private:
  struct Output {
    NamedFile name;
    std::optional<OutputFile> file;
  };
  WarningSink m_warn;
  std::vector<NamedFile> m_inputs;
  std::vector<Output> m_outputs;
};

}  // namespace Tavix::Host
