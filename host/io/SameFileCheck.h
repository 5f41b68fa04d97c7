// SameFileCheck: an output may not be one of the files the command reads.
//
//   RefuseOutputThatIsAnInput("--plot", plotPath, {pointsPath});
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

}  // namespace Tavix::Host
