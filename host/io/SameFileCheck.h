// SameFileCheck: an output may not be one of the files the command reads, nor another output;
// standard input is read once.
//
//   RefuseOutputThatIsAnInput("--plot", plotPath, {pointsPath});
//   RefuseOutputsOverOneAnother({{"--plot", plotPath}, {"--write-constants", constantsPath}});
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Tavix::Host {

/// Throws UsageError naming `option` when `output` is the same regular file as one of `inputs`
/// (same file system and file, so also through a symbolic or hard link). `-` is standard output
/// as an output and standard input as an input. Paths that name no regular file (missing ones,
/// devices, fifos) are never the same file: a terminal may well be both input and output.
void RefuseOutputThatIsAnInput(std::string_view option, const std::string& output,
                               const std::vector<std::string>& inputs);

/// A file that a command reads or writes, and the option that names it.
struct NamedFile {
  std::string option;
  std::string path;
};

/// Throws UsageError naming both options when two of `inputs` are standard input (`-`): the
/// second would find it already read.
void RefuseTwoReadsOfStandardInput(const std::vector<NamedFile>& inputs);

/// Throws UsageError naming both options when two of `outputs` would be one file, so that one
/// would replace the other: the same regular file by any name, or the same path (spelt any way,
/// through the links of its folders) of a file yet to be made. Standard output, devices, fifos
/// and sockets are written in place, and may take several outputs one after the other.
void RefuseOutputsOverOneAnother(const std::vector<NamedFile>& outputs);

}  // namespace Tavix::Host
