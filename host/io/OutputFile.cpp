// OutputFile: a file the host writes, which never harms what is already at its path.
#include "host/io/OutputFile.h"

#include <exception>
#include <streambuf>
#include <vector>

#include "host/platform/OutputTarget.h"
#include "host/support/Failures.h"

namespace Tavix::Host {

/// The stream buffer between the writers and the platform's target. A failure of the target is
/// kept and the stream is failed: a stream buffer must not throw through the stream.
class OutputFile::Channel : public std::streambuf {
 public:
  Channel(const std::string& path, const WarningSink& note)
      : m_target(path, note), m_block(kBlockSize), m_stream(this) {
    setp(m_block.data(), m_block.data() + m_block.size());
  }

  std::ostream& Stream() { return m_stream; }
  const std::ostream& Stream() const { return m_stream; }
  Platform::OutputTarget& Target() { return m_target; }

  /// Throws the kept failure, if any.
  void RethrowFailure() const {
    if (m_failure) std::rethrow_exception(m_failure);
  }

 protected:
  int_type overflow(int_type c) override {
    if (!Drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }

  std::streamsize xsputn(const char* data, std::streamsize size) override {
    // Pieces of a block or more skip the copy into the block.
    if (size < static_cast<std::streamsize>(kBlockSize)) return std::streambuf::xsputn(data, size);
    if (!Drain() || !Send(data, static_cast<std::size_t>(size))) return 0;
    return size;
  }

  int sync() override { return Drain() ? 0 : -1; }

 private:
  /// Large enough that the system calls cost nothing next to the formatting.
  static constexpr std::size_t kBlockSize = 64 * 1024;

  bool Drain() {
    const bool sent = Send(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(m_block.data(), m_block.data() + m_block.size());
    return sent;
  }

  bool Send(const char* data, std::size_t size) {
    if (m_failure) return false;
    if (size == 0) return true;
    try {
      m_target.Write(data, size);
      return true;
    } catch (...) {
      m_failure = std::current_exception();
      return false;
    }
  }

  Platform::OutputTarget m_target;
  std::vector<char> m_block;
  std::exception_ptr m_failure;
  std::ostream m_stream;
};

OutputFile::OutputFile(const std::string& path, const WarningSink& note)
    : m_channel(std::make_unique<Channel>(path, note)) {}

OutputFile::~OutputFile() = default;
OutputFile::OutputFile(OutputFile&&) noexcept = default;
OutputFile& OutputFile::operator=(OutputFile&&) noexcept = default;

void OutputFile::Write(std::string_view text) {
  m_channel->Stream().write(text.data(), static_cast<std::streamsize>(text.size()));
  ThrowIfFailed();
}

std::ostream& OutputFile::Stream() { return m_channel->Stream(); }

void OutputFile::Flush() {
  m_channel->Stream().flush();
  ThrowIfFailed();
}

void OutputFile::Commit() {
  Flush();
  m_channel->Target().Commit();
}

void OutputFile::ThrowIfFailed() const {
  if (m_channel->Stream()) return;
  m_channel->RethrowFailure();
  // The stream was failed by its user, not by the file.
  throw DataError(Path() + ": cannot write the file: its stream is in a failed state");
}

void OutputFile::Abandon() noexcept {
  if (m_channel) m_channel->Target().Abandon();
}

const std::string& OutputFile::Path() const { return m_channel->Target().Path(); }

}  // namespace Tavix::Host
