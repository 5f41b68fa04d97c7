// An input file of the host opened for reading, or its standard input for the name "-" (POSIX).
#include "host/io/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/support/Failures.h"

namespace Tavix::Host {

std::string InputName(const std::string& path) {
  return path == kStandardInputPath ? std::string("standard input") : path;
}

InputFile::InputFile(const std::string& path) : m_name(InputName(path)) {
  if (path == kStandardInputPath) {
    m_descriptor = STDIN_FILENO;
  } else {
    m_descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_descriptor < 0) Fail(errno);
    m_ownsDescriptor = true;
  }
  // A directory opens, but reading it fails with a less helpful reason on some systems.
  struct stat status {};
  int error = 0;
  if (::fstat(m_descriptor, &status) != 0) {
    error = errno;
  } else if (S_ISDIR(status.st_mode)) {
    error = EISDIR;
  } else if (S_ISREG(status.st_mode) && status.st_size > 0) {
    m_sizeHint = static_cast<std::uint64_t>(status.st_size);
  }
  if (error != 0) {
    if (m_ownsDescriptor) ::close(m_descriptor);
    Fail(error);
  }
}

InputFile::~InputFile() {
  if (m_ownsDescriptor) ::close(m_descriptor);
}

std::size_t InputFile::Read(char* buffer, std::size_t capacity) {
  while (true) {
    const ssize_t count = ::read(m_descriptor, buffer, capacity);
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) Fail(errno);
  }
}

bool InputFile::SeekTo(std::uint64_t offset) {
  if (m_sizeHint == 0) return false;
  if (::lseek(m_descriptor, static_cast<off_t>(offset), SEEK_SET) < 0) Fail(errno);
  return true;
}

void InputFile::Fail(int error) const {
  throw DataError(m_name + ": cannot read the file: " + std::strerror(error));
}

}  // namespace Tavix::Host
