// The spectra of an mzML file cut from its bytes: MSn spectra by their header alone.
#include "host/io/mzml/MzmlSpectrumScan.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "host/io/mzml/MzmlIndex.h"
#include "host/io/mzml/MzmlReader.h"
#include "host/io/mzml/MzmlTerms.h"
#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

/// Bytes read per block: as MzmlReader reads them.
constexpr std::size_t kBlock = 256 * 1024;
/// The most bytes after a '<' that tell what it starts ("</spectrumList" and one more).
constexpr std::size_t kLookahead = 16;
constexpr std::string_view kSpectrumName = "spectrum";
constexpr std::string_view kSpectrumListEndName = "/spectrumList";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kDeclarationOpen = "<?xml";
constexpr std::string_view kDeclarationClose = "?>";

/// What a '<' of the document starts, as far as the cut cares.
enum class Mark { kSpectrum, kSpectrumListEnd, kOther, kNotPlainMarkup };

/// `text` holds at least kLookahead bytes after `at`, or all there are.
Mark MarkAt(std::string_view text, std::size_t at) {
  const std::string_view after = text.substr(at + 1);
  if (after.empty()) return Mark::kOther;
  if (after.front() == '!' || after.front() == '?') return Mark::kNotPlainMarkup;
  if (after.compare(0, kSpectrumName.size(), kSpectrumName) == 0 &&
      after.size() > kSpectrumName.size()) {
    const char c = after[kSpectrumName.size()];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/')
      return Mark::kSpectrum;
  }
  if (after.compare(0, kSpectrumListEndName.size(), kSpectrumListEndName) == 0) {
    return Mark::kSpectrumListEnd;
  }
  return Mark::kOther;
}

std::size_t Occurrences(std::string_view text, std::string_view pattern) {
  std::size_t count = 0;
  for (std::size_t at = text.find(pattern); at != std::string_view::npos;
       at = text.find(pattern, at + pattern.size())) {
    ++count;
  }
  return count;
}

/// Whether an XML declaration names an encoding other than UTF-8.
bool DeclaresOtherEncoding(std::string_view declaration) {
  const std::size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) return false;
  const std::size_t quote = declaration.find_first_of("\"'", at);
  if (quote == std::string_view::npos) return true;
  const std::size_t close = declaration.find(declaration[quote], quote + 1);
  if (close == std::string_view::npos) return true;
  std::string value(declaration.substr(quote + 1, close - quote - 1));
  for (char& c : value) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return value != "UTF-8";
}

bool ParseCount(const char* text, std::size_t& count) {
  const char* end = text + std::strlen(text);
  const auto [ptr, error] = std::from_chars(text, end, count);
  return error == std::errc() && ptr == end && text != end;
}

bool ParseLevel(const char* text, int& level) {
  const char* end = text + std::strlen(text);
  std::size_t value = 0;
  const auto [ptr, error] = std::from_chars(text, end, value);
  if (error != std::errc() || ptr != end || text == end ||
      value > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return false;
  }
  level = static_cast<int>(value);
  return true;
}

/// The header of a spectrum: the start tag's id and index and the MS level its own cvParams
/// state before its first other child element, read with expat from the record's bytes.
struct SpectrumHeader {
  std::string id;
  std::size_t index = 0;
  int msLevel = 0;  // as MzmlReader reads it: a count that fits an int, else none
  bool isSpectrum = false;
  bool done = false;  // the first child that is not a parameter, or the end, was reached
  int depth = 0;
  XML_Parser parser = nullptr;

  static const XML_Char* Attribute(const XML_Char** attributes, const char* name) {
    for (; *attributes != nullptr; attributes += 2) {
      if (std::strcmp(attributes[0], name) == 0) return attributes[1];
    }
    return nullptr;
  }

  static void XMLCALL OnStart(void* user, const XML_Char* name, const XML_Char** attributes) {
    auto* self = static_cast<SpectrumHeader*>(user);
    const int depth = self->depth++;
    if (depth == 0) {
      self->isSpectrum = std::strcmp(name, "spectrum") == 0;
      const XML_Char* id = Attribute(attributes, "id");
      self->id = id != nullptr ? id : "";
      const XML_Char* index = Attribute(attributes, "index");
      std::size_t value = 0;
      if (index != nullptr && ParseCount(index, value)) self->index = value;
      if (!self->isSpectrum) self->Stop();
      return;
    }
    if (depth != 1) return;
    if (std::strcmp(name, "cvParam") == 0) {
      const XML_Char* accession = Attribute(attributes, "accession");
      const XML_Char* value = Attribute(attributes, "value");
      int level = 0;
      if (accession != nullptr && std::strcmp(accession, MzmlTerms::kMsLevel) == 0 &&
          value != nullptr && ParseLevel(value, level)) {
        self->msLevel = level;
      }
      return;
    }
    if (std::strcmp(name, "userParam") == 0 || std::strcmp(name, "referenceableParamGroupRef") == 0)
      return;
    self->Stop();
  }
  static void XMLCALL OnEnd(void* user, const XML_Char* /*name*/) {
    auto* self = static_cast<SpectrumHeader*>(user);
    if (--self->depth == 0) self->Stop();
  }
  void Stop() {
    done = true;
    XML_StopParser(parser, XML_FALSE);
  }
};

}  // namespace

struct MzmlSpectrumScan::Impl {
  Impl(ByteSource& input, std::string fileName) : source(input), name(std::move(fileName)) {
    parser = XML_ParserCreate(nullptr);
    if (parser == nullptr) throw std::bad_alloc();
    if (source.SizeHint() != 0 && source.SeekTo(0)) {
      index = ReadSpectrumIndex(source);
      if (!source.SeekTo(0)) Unfit("the file cannot be read again from its start");
    }
  }
  ~Impl() { XML_ParserFree(parser); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  ByteSource& source;
  std::string name;
  std::optional<MzmlSpectrumIndex> index;
  std::string buffer;  // the file's bytes from bufferBegin on
  std::uint64_t bufferBegin = 0;
  bool inputEnded = false;
  bool started = false;
  bool lastGiven = false;       // the record before the end of the spectrum list was given
  std::size_t recordStart = 0;  // in buffer: the next record's start tag
  std::size_t given = 0;
  XML_Parser parser;  // for the headers, reset for each

  [[noreturn]] void Unfit(const std::string& problem) const {
    throw DataError(name + ": the spectra cannot be cut from the bytes: " + problem);
  }

  /// Appends a block of the file, first dropping the bytes before the current record (so
  /// positions counted from recordStart stay valid); false at its end.
  bool Fill() {
    if (inputEnded) return false;
    if (recordStart > 0) {
      buffer.erase(0, recordStart);
      bufferBegin += recordStart;
      recordStart = 0;
    }
    const std::size_t kept = buffer.size();
    buffer.resize(kept + kBlock);
    std::size_t count = 0;
    while (count < kBlock) {
      const std::size_t got = source.Read(&buffer[kept + count], kBlock - count);
      if (got == 0) break;
      count += got;
    }
    buffer.resize(kept + count);
    inputEnded = count == 0;
    return count != 0;
  }

  /// The first '<' at or after `from` (both counted from recordStart) that starts a spectrum or
  /// ends the spectrum list (npos at the end of the input), and what it is; a comment, CDATA
  /// section, processing instruction or declaration on the way makes the cut unsound.
  std::pair<std::size_t, Mark> FindMark(std::size_t from) {
    std::size_t at = from;
    for (;;) {
      const std::size_t hit = buffer.find('<', recordStart + at);
      if (hit == std::string::npos) {
        at = buffer.size() - recordStart;
        if (!Fill()) return {std::string::npos, Mark::kOther};
        continue;
      }
      at = hit - recordStart;
      while (buffer.size() - (recordStart + at) <= kLookahead && Fill()) {
      }
      const Mark mark = MarkAt(buffer, recordStart + at);
      if (mark == Mark::kNotPlainMarkup) {
        Unfit("it holds a comment, CDATA section, processing instruction or declaration");
      }
      if (mark != Mark::kOther) return {at, mark};
      ++at;
    }
  }

  /// Reads up to the first spectrum's start tag: an XML declaration of UTF-8 (or none), and
  /// nothing but plain markup.
  void Start() {
    started = true;
    while (buffer.size() < kLookahead && Fill()) {
    }
    std::size_t from = 0;
    if (std::string_view(buffer).substr(0, kUtf8Mark.size()) == kUtf8Mark) from = kUtf8Mark.size();
    if (buffer.compare(from, kDeclarationOpen.size(), kDeclarationOpen) == 0) {
      std::size_t close = std::string::npos;
      while ((close = buffer.find(kDeclarationClose, from)) == std::string::npos && Fill()) {
      }
      if (close == std::string::npos) Unfit("its XML declaration does not end");
      if (DeclaresOtherEncoding(std::string_view(buffer).substr(from, close - from))) {
        Unfit("it is not in UTF-8");
      }
      from = close + kDeclarationClose.size();
    } else if (from == buffer.size() || buffer[from] != '<') {
      Unfit("it does not start with markup in UTF-8");
    }
    const auto [at, mark] = FindMark(from);
    if (at == std::string::npos || mark != Mark::kSpectrum) Unfit("it holds no spectrum");
    recordStart = at;
  }

  SpectrumHeader ReadHeader(std::string_view bytes) {
    if (XML_ParserReset(parser, nullptr) != XML_TRUE) throw std::bad_alloc();
    SpectrumHeader header;
    header.parser = parser;
    XML_SetUserData(parser, &header);
    XML_SetElementHandler(parser, &SpectrumHeader::OnStart, &SpectrumHeader::OnEnd);
    const XML_Status status =
        XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_FALSE);
    if (!header.done ||
        (status == XML_STATUS_ERROR && XML_GetErrorCode(parser) != XML_ERROR_ABORTED)) {
      Unfit("a spectrum's start cannot be read alone");
    }
    return header;
  }

  /// Whether the record's MS level is the one its header states: one cvParam of the term, and
  /// nothing that could state it in other words (a param group, a character reference).
  static bool HeaderLevelIsTheRecords(std::string_view bytes) {
    return Occurrences(bytes, MzmlTerms::kMsLevel) == 1 &&
           bytes.find("referenceableParamGroupRef") == std::string_view::npos &&
           bytes.find('&') == std::string_view::npos;
  }

  bool Next(MzmlRecord& spectrum) {
    if (!started) Start();
    if (lastGiven) {
      if (index && given != index->offsets.size()) Unfit("the index lists other spectra");
      return false;
    }
    const auto [end, mark] = FindMark(1);
    if (end == std::string::npos) Unfit("the spectrum list does not end");
    const std::string_view bytes = std::string_view(buffer).substr(recordStart, end);
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
      Unfit("a record too large to read alone");
    }
    const SpectrumHeader header = ReadHeader(bytes);
    if (!header.isSpectrum) Unfit("a spectrum's start cannot be read alone");
    if (index &&
        (given >= index->offsets.size() || index->offsets[given] != bufferBegin + recordStart ||
         index->ids[given] != header.id)) {
      Unfit("the index does not give spectrum '" + header.id + "' where it stands");
    }
    if (header.msLevel > 1 && HeaderLevelIsTheRecords(bytes)) {
      spectrum = MzmlRecord();
      spectrum.id = header.id;
      spectrum.index = header.index;
      spectrum.msLevel = header.msLevel;
    } else {
      TextByteSource record(bytes);
      MzmlReader reader(record, name, MzmlReader::Start::kRecord);
      if (!reader.Next(spectrum) || spectrum.kind != MzmlRecordKind::kSpectrum ||
          spectrum.id != header.id) {
        Unfit("spectrum '" + header.id + "' cannot be read alone");
      }
    }
    ++given;
    recordStart += end;
    lastGiven = mark == Mark::kSpectrumListEnd;
    return true;
  }
};

MzmlSpectrumScan::MzmlSpectrumScan(ByteSource& source, std::string name)
    : m_impl(std::make_unique<Impl>(source, std::move(name))) {}
MzmlSpectrumScan::~MzmlSpectrumScan() = default;

bool MzmlSpectrumScan::Next(MzmlRecord& spectrum) { return m_impl->Next(spectrum); }

}  // namespace Tavix::Host
