// An input file of the host opened for reading, or its standard input for the name "-".
//
//   InputFile file(path);                 // throws DataError naming the file and the reason
//   LineReader lines(file, file.Name());
#pragma once

#include <cstdint>
#include <string>

#include "host/io/ByteSource.h"

namespace Tavix::Host {

/// The path that names standard input on the command line.
inline constexpr const char* kStandardInputPath = "-";

/// How messages name the input at `path`: the path itself, or "standard input" for "-".
std::string InputName(const std::string& path);

/// The file at `path` (or standard input for "-"), read with plain system reads in the caller's
/// chunks: nothing is buffered here. A directory, a file that cannot be opened and a failed read
/// throw DataError "<name>: cannot read the file: <the system's reason>". Standard input is read
/// but never closed. Everything that is specific to the operating system lives here.
class InputFile final : public ByteSource {
 public:
  explicit InputFile(const std::string& path);
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  std::size_t Read(char* buffer, std::size_t capacity) override;
  /// The size of a regular file (also as standard input), 0 for anything else.
  std::uint64_t SizeHint() const override { return m_sizeHint; }
  /// Only in a regular file; a failed move throws as a failed read does.
  bool SeekTo(std::uint64_t offset) override;
  /// The name messages use (InputName of the path).
  const std::string& Name() const { return m_name; }

 private:
  [[noreturn]] void Fail(int error) const;

  std::string m_name;
  int m_descriptor = -1;
  bool m_ownsDescriptor = false;
  std::uint64_t m_sizeHint = 0;
};

}  // namespace Tavix::Host
