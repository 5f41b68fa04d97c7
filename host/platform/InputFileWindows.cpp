// An input file of the host opened for reading, or its standard input for the name "-"
// (Windows: the path reaches the system in UTF-16, the file is read in binary mode).
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "host/io/InputFile.h"
#include "host/platform/WindowsText.h"
#include "host/support/Failures.h"

namespace Tavix::Host {

std::string InputName(const std::string& path) {
  return path == kStandardInputPath ? std::string("standard input") : path;
}

InputFile::InputFile(const std::string& path) : m_name(InputName(path)) {
  if (path == kStandardInputPath) {
    m_descriptor = _fileno(stdin);
    _setmode(m_descriptor, _O_BINARY);
  } else {
    const std::wstring widePath = Platform::Widen(path);
    m_descriptor = _wopen(widePath.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (m_descriptor < 0) {
      const int error = errno;
      // Windows refuses to open a folder as a file ("permission denied"): say what it is.
      const DWORD attributes = GetFileAttributesW(widePath.c_str());
      const bool isFolder =
          attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      Fail(isFolder ? EISDIR : error);
    }
    m_ownsDescriptor = true;
  }
  struct _stat64 status {};
  int error = 0;
  if (_fstat64(m_descriptor, &status) != 0) {
    error = errno;
  } else if ((status.st_mode & _S_IFMT) == _S_IFDIR) {
    error = EISDIR;
  } else if ((status.st_mode & _S_IFMT) == _S_IFREG && status.st_size > 0) {
    m_sizeHint = static_cast<std::uint64_t>(status.st_size);
  }
  if (error != 0) {
    if (m_ownsDescriptor) _close(m_descriptor);
    Fail(error);
  }
}

InputFile::~InputFile() {
  if (m_ownsDescriptor) _close(m_descriptor);
}

std::size_t InputFile::Read(char* buffer, std::size_t capacity) {
  // _read takes an unsigned count and returns an int.
  const unsigned count = capacity < INT_MAX ? static_cast<unsigned>(capacity) : INT_MAX;
  while (true) {
    const int result = _read(m_descriptor, buffer, count);
    if (result >= 0) return static_cast<std::size_t>(result);
    if (errno != EINTR) Fail(errno);
  }
}

bool InputFile::SeekTo(std::uint64_t offset) {
  if (m_sizeHint == 0) return false;
  if (_lseeki64(m_descriptor, static_cast<__int64>(offset), SEEK_SET) < 0) Fail(errno);
  return true;
}

void InputFile::Fail(int error) const {
  throw DataError(m_name + ": cannot read the file: " + std::strerror(error));
}

}  // namespace Tavix::Host
