// Helpers of the host tests: a private temporary folder, and running a program to completion.
#include "host/HostTestSupport.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace Tavix::Host::Testing {
namespace {

/// Attempts at a fresh random folder name before giving up: a clash is already unlikely once.
constexpr int kFolderNameAttempts = 100;

}  // namespace

// A failed creation, whatever its cause, only leads to the next random name, so a temporary folder
// that cannot be written to also ends in the exception after the last attempt.
ScopedTempDir::ScopedTempDir() {
  std::random_device entropy;
  for (int attempt = 0; attempt < kFolderNameAttempts; ++attempt) {
    const std::filesystem::path candidate =
        std::filesystem::temp_directory_path() / ("tavix-host-test-" + std::to_string(entropy()));
    std::error_code error;
    // create_directory creates the folder only when no entry of that name exists.
    if (std::filesystem::create_directory(candidate, error)) {
      m_path = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

ScopedTempDir::~ScopedTempDir() {
  // Errors of the removal are dropped, since an exception leaving a destructor would end the whole
  // test program.
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

std::string ScopedTempDir::Write(const std::string& name, const std::string& content) const {
  const std::filesystem::path path = m_path / name;
  // Binary mode keeps line ends exactly as given. The stream closes when the function returns, so
  // the caller finds the content already written out.
  std::ofstream file(path, std::ios::binary);
  file << content;
  return path.string();
}

std::vector<std::string> ScopedTempDir::Entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(m_path)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator gives entries in no specified order; sorting lets a test compare them
  // with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  return RunProgram(program, arguments, ProgramOptions());
}

bool SeekableTextSource::SeekTo(std::uint64_t offset) {
  // An offset equal to the size is accepted and makes the next Read return 0. The check also keeps
  // m_at within the text, so the subtraction in Read cannot wrap around.
  if (offset > m_text.size()) return false;
  m_at = static_cast<std::size_t>(offset);
  return true;
}

std::size_t SeekableTextSource::Read(char* buffer, std::size_t capacity) {
  const std::size_t count = std::min(capacity, m_text.size() - m_at);
  if (count != 0) std::memcpy(buffer, m_text.data() + m_at, count);
  m_at += count;
  return count;
}

std::size_t ChunkedSource::Read(char* buffer, std::size_t capacity) {
  // With a text of 10 bytes, a chunk of 4 and a capacity of 100, successive reads give 4, 4, 2 and
  // then 0 bytes.
  const std::size_t count = std::min({capacity, m_chunk, m_rest.size()});
  if (count != 0) std::memcpy(buffer, m_rest.data(), count);
  m_rest.remove_prefix(count);
  return count;
}

std::size_t EndlessSource::Read(char* buffer, std::size_t capacity) {
  std::size_t count = 0;
  // One read never mixes prefix and filler: with a prefix of 3 bytes and a capacity of 8, the
  // first read gives 3 bytes and the next gives 8 of filler.
  if (m_bytesRead < m_prefix.size()) {
    count = std::min(capacity, m_prefix.size() - m_bytesRead);
    std::memcpy(buffer, m_prefix.data() + m_bytesRead, count);
  } else {
    count = capacity;
    std::memset(buffer, m_filler, count);
  }
  m_bytesRead += count;
  return count;
}

}  // namespace Tavix::Host::Testing
