// The streaming mzML reader: expat's SAX events, suspended at the end of each record.
#include "host/io/mzml/MzmlReader.h"

#include <expat.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <iterator>
#include <limits>
#include <map>
#include <new>
#include <vector>

#include "host/io/mzml/Base64.h"
#include "host/io/mzml/MzmlDocumentFacts.h"
#include "host/io/mzml/MzmlTerms.h"
#include "host/io/mzml/MzmlWriter.h"
#include "host/io/mzml/ZlibCodec.h"
#include "host/support/Failures.h"

namespace Tavix::Host {
namespace {

/// Bytes handed to expat per read: large enough that the calls cost nothing, small enough that
/// the bytes held beyond the current record stay small.
constexpr std::size_t kReadChunk = 256 * 1024;
/// How many emptied value arrays of earlier records the reader keeps to fill again: those of a
/// spectrum's usual arrays (m/z, intensity, a few more), not of an odd record with hundreds.
constexpr std::size_t kSpareValueArrays = 8;
/// How far into a file LooksLikeMzml looks for the root element.
constexpr std::size_t kHeadLimit = 4096;

/// The elements the reader acts on; all others are kOther.
enum class Element {
  kOther,
  kIndexedMzml,
  kMzml,
  kCv,
  kReferenceableParamGroup,
  kSoftwareList,
  kSoftware,
  kDataProcessingList,
  kDataProcessing,
  kProcessingMethod,
  kRun,
  kSpectrumList,
  kChromatogramList,
  kSpectrum,
  kChromatogram,
  kScanList,
  kScan,
  kPrecursorList,
  kPrecursor,
  kIsolationWindow,
  kSelectedIonList,
  kSelectedIon,
  kBinaryDataArrayList,
  kBinaryDataArray,
  kBinary,
  kCvParam,
  kReferenceableParamGroupRef,
};

struct ElementName {
  const char* name;
  Element element;
};
/// The most frequent first: the cvParams, then the elements of every spectrum.
constexpr ElementName kElementNames[] = {
    {"cvParam", Element::kCvParam},
    {"binary", Element::kBinary},
    {"binaryDataArray", Element::kBinaryDataArray},
    {"binaryDataArrayList", Element::kBinaryDataArrayList},
    {"spectrum", Element::kSpectrum},
    {"scanList", Element::kScanList},
    {"scan", Element::kScan},
    {"referenceableParamGroupRef", Element::kReferenceableParamGroupRef},
    {"precursorList", Element::kPrecursorList},
    {"precursor", Element::kPrecursor},
    {"isolationWindow", Element::kIsolationWindow},
    {"selectedIonList", Element::kSelectedIonList},
    {"selectedIon", Element::kSelectedIon},
    {"chromatogram", Element::kChromatogram},
    {"indexedmzML", Element::kIndexedMzml},
    {"mzML", Element::kMzml},
    {"cv", Element::kCv},
    {"referenceableParamGroup", Element::kReferenceableParamGroup},
    {"softwareList", Element::kSoftwareList},
    {"software", Element::kSoftware},
    {"dataProcessingList", Element::kDataProcessingList},
    {"dataProcessing", Element::kDataProcessing},
    {"processingMethod", Element::kProcessingMethod},
    {"run", Element::kRun},
    {"spectrumList", Element::kSpectrumList},
    {"chromatogramList", Element::kChromatogramList},
};

Element ElementOf(const XML_Char* name) {
  // The first character rules out most names before a comparison (once per element, so the
  // table's order and this test are what matter, not hashing).
  for (const ElementName& entry : kElementNames) {
    if (entry.name[0] == name[0] && std::strcmp(entry.name, name) == 0) return entry.element;
  }
  return Element::kOther;
}

/// Where the elements that frame the document must stand, and whether one may appear again: the
/// writer copies the input around them, so a document that places them elsewhere is refused.
struct Placement {
  Element element;
  Element parent;
  const char* name;
  const char* parentName;
  bool once;
};
constexpr Placement kPlacements[] = {
    {Element::kIndexedMzml, Element::kOther, "indexedmzML", "", true},
    {Element::kSoftwareList, Element::kMzml, "softwareList", "mzML", true},
    {Element::kDataProcessingList, Element::kMzml, "dataProcessingList", "mzML", true},
    {Element::kDataProcessing, Element::kDataProcessingList, "dataProcessing", "dataProcessingList",
     false},
    {Element::kProcessingMethod, Element::kDataProcessing, "processingMethod", "dataProcessing",
     false},
    {Element::kRun, Element::kMzml, "run", "mzML", true},
    {Element::kSpectrumList, Element::kRun, "spectrumList", "run", true},
    {Element::kChromatogramList, Element::kRun, "chromatogramList", "run", true},
    {Element::kSpectrum, Element::kSpectrumList, "spectrum", "spectrumList", false},
    {Element::kChromatogram, Element::kChromatogramList, "chromatogram", "chromatogramList", false},
};

const Placement* PlacementOf(Element element) {
  for (const Placement& placement : kPlacements) {
    if (placement.element == element) return &placement;
  }
  return nullptr;
}

const XML_Char* Attribute(const XML_Char** attributes, const char* name) {
  for (; *attributes != nullptr; attributes += 2) {
    if (std::strcmp(attributes[0], name) == 0) return attributes[1];
  }
  return nullptr;
}

/// A cvParam as the reader needs it: views of expat's attribute values (or of a StoredParam),
/// valid during the handler that gets it.
struct Param {
  std::string_view accession;
  std::string_view name;
  std::string_view value;
  std::string_view unitAccession;
  bool hasValue = false;
};

/// A cvParam of a referenceableParamGroup, kept for the elements that refer to the group.
struct StoredParam {
  explicit StoredParam(const Param& param)
      : accession(param.accession),
        name(param.name),
        value(param.value),
        unitAccession(param.unitAccession),
        hasValue(param.hasValue) {}
  Param View() const { return {accession, name, value, unitAccession, hasValue}; }

  std::string accession;
  std::string name;
  std::string value;
  std::string unitAccession;
  bool hasValue = false;
};

bool ParseDouble(std::string_view text, double& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin != end && (*begin == ' ' || *begin == '\t' || *begin == '\n' || *begin == '\r')) {
    ++begin;
  }
  while (end != begin &&
         (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\n' || end[-1] == '\r')) {
    --end;
  }
  if (begin != end && *begin == '+') ++begin;
  const auto [ptr, error] = std::from_chars(begin, end, value);
  return error == std::errc() && ptr == end && begin != end;
}

bool ParseCount(std::string_view text, std::size_t& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  const auto [ptr, error] = std::from_chars(begin, end, value);
  return error == std::errc() && ptr == end && begin != end;
}

bool ParseCount(const XML_Char* text, std::size_t& value) {
  return text != nullptr && ParseCount(std::string_view(text), value);
}

/// Where an array's element bytes are read from, little-endian as mzML stores them.
template <typename T>
void ConvertElements(const unsigned char* bytes, std::size_t count, std::vector<double>& out) {
  out.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    T element;
    std::memcpy(&element, bytes + i * sizeof(T), sizeof(T));
    out[i] = static_cast<double>(element);
  }
}

static_assert(sizeof(float) == 4 && sizeof(double) == 8, "mzML arrays are IEEE binary32/64");
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the mzML array code reads and writes little-endian bytes as the machine's own"
#endif

}  // namespace

bool LooksLikeMzml(std::string_view head) {
  head = head.substr(0, std::min(head.size(), kHeadLimit));
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (head.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    head.remove_prefix(kByteOrderMark.size());
  if (head.substr(0, 5) != "<?xml") return false;
  std::size_t i = head.find("?>");
  if (i == std::string_view::npos) return false;
  i += 2;
  while (i < head.size()) {
    const char c = head[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (head.substr(i, 4) == "<!--") {
      const std::size_t end = head.find("-->", i + 4);
      if (end == std::string_view::npos) return false;
      i = end + 3;
      continue;
    }
    if (head.substr(i, 2) == "<?") {
      const std::size_t end = head.find("?>", i + 2);
      if (end == std::string_view::npos) return false;
      i = end + 2;
      continue;
    }
    const std::string_view rest = head.substr(i);
    for (std::string_view root : {std::string_view("<mzML"), std::string_view("<indexedmzML")}) {
      if (rest.substr(0, root.size()) == root && rest.size() > root.size()) {
        const char after = rest[root.size()];
        if (after == ' ' || after == '>' || after == '\t' || after == '\r' || after == '\n') {
          return true;
        }
      }
    }
    return false;
  }
  return false;
}

/// The base64 text of each `<binary>` element, taken out of the bytes expat is fed: expat would
/// otherwise look at every character of it, most of an mzML file, only to hand it back. Only
/// text of printable ASCII other than '<', '&' and ']' (so no whitespace, reference, comment,
/// CDATA or markup: character data expat would hand back as it stands) up to "</binary>" right
/// after the tag "<binary>" is taken; anything else there is fed as it is and parsed as usual.
/// The text stays where it is in the caller's copy of the file; a text taken where expat then
/// finds no binary element (inside a comment) is passed over unused.
class PayloadBypass {
 public:
  /// A text taken out: where it stood in the bytes fed (right after "<binary>"), its length.
  struct Taken {
    std::uint64_t fedPosition;
    std::uint64_t length;
  };

  /// The file offset of the first byte not yet decided on: Filter's next `bytes` start there.
  std::uint64_t Undecided() const { return m_undecided; }

  /// Appends to `fed` the bytes expat gets for `bytes`, the file's bytes from Undecided() to
  /// the end of those read so far, `fedSoFar` bytes having been fed before; `final`: no more
  /// bytes follow. Bytes it cannot decide on yet (a text whose end is not read) it leaves for
  /// the next call, which gets them again.
  void Filter(std::string_view bytes, bool final, std::uint64_t fedSoFar, std::string& fed) {
    const std::size_t n = bytes.size();
    std::size_t pos = 0;
    while (pos < n) {
      if (!m_inText) {
        const std::size_t hit = bytes.find(kOpen, pos);
        if (hit == std::string_view::npos) {
          // Keep what may be the start of a "<binary>" split by the end of these bytes.
          const std::size_t keep = final ? 0 : std::min(kOpen.size() - 1, n - pos);
          fed.append(bytes.data() + pos, n - keep - pos);
          pos = n - keep;
          break;
        }
        // "<binary>" itself waits until its text is known to be taken or not, so that expat
        // never reports the element before the text is where the handler looks for it.
        fed.append(bytes.data() + pos, hit - pos);
        pos = hit;
        m_inText = true;
        m_scanned = m_undecided + hit + kOpen.size();
        continue;
      }
      const std::size_t textBegin = pos + kOpen.size();
      const std::size_t stop =
          EndOfPlainText(bytes, static_cast<std::size_t>(m_scanned - m_undecided));
      const bool closeKnown = stop < n && n - stop >= kClose.size();
      if (!closeKnown && !final) {
        m_scanned = m_undecided + std::min(stop, n);  // more bytes are needed to tell
        break;
      }
      m_inText = false;
      if (closeKnown && bytes.compare(stop, kClose.size(), kClose) == 0) {
        fed += kOpen;
        taken.push_back(Taken{fedSoFar + fed.size(), stop - textBegin});
      } else {
        // Not plain text: expat parses it as it stands.
        fed.append(bytes.data() + pos, std::min(stop, n) - pos);
      }
      pos = std::min(stop, n);
    }
    m_undecided += pos;
  }

  /// Hands the bytes not decided on to `fed` as they are, and takes nothing more: the caller
  /// feeds the rest of the file itself.
  void Stop(std::string_view bytes, std::string& fed) {
    fed.append(bytes.data(), bytes.size());
    m_undecided += bytes.size();
    m_inText = false;
  }

  /// The file offset of fed position `position`: taken texts that stood before it added back
  /// (and one that stood exactly there too when `inclusive`). Positions asked for never go down.
  std::uint64_t FileOffset(std::uint64_t position, bool inclusive) {
    while (!taken.empty() && (taken.front().fedPosition < position ||
                              (inclusive && taken.front().fedPosition == position))) {
      m_removedBefore += taken.front().length;
      taken.pop_front();
    }
    return position + m_removedBefore;
  }

  std::deque<Taken> taken;  // in file order, not yet passed by expat's events

 private:
  static bool IsPlainTextCharacter(unsigned char c) {
    return c > kSpace && c < kDelete && c != '<' && c != '&' && c != ']';
  }

  /// The first position from `from` on of a byte that is not plain text, or bytes.size().
  /// Eight bytes at a time: a word none of whose bytes is below '!', above '~' or one of the
  /// three excluded is passed whole (the tests of "Bit Twiddling Hacks", S. E. Anderson).
  static std::size_t EndOfPlainText(std::string_view bytes, std::size_t from) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    auto hasLess = [](std::uint64_t x, unsigned n) { return (x - kOnes * n) & ~x & kHighBits; };
    auto hasMore = [](std::uint64_t x, unsigned n) {
      return ((x + kOnes * (127 - n)) | x) & kHighBits;
    };
    auto hasByte = [&](std::uint64_t x, unsigned char b) { return hasLess(x ^ (kOnes * b), 1); };
    const char* data = bytes.data();
    std::size_t i = from;
    for (; i + sizeof(std::uint64_t) <= bytes.size(); i += sizeof(std::uint64_t)) {
      std::uint64_t word;
      std::memcpy(&word, data + i, sizeof word);
      if ((hasLess(word, kSpace + 1) | hasMore(word, kDelete - 1) | hasByte(word, '<') |
           hasByte(word, '&') | hasByte(word, ']')) != 0) {
        break;
      }
    }
    for (; i < bytes.size(); ++i) {
      if (!IsPlainTextCharacter(static_cast<unsigned char>(data[i]))) return i;
    }
    return i;
  }

  static constexpr unsigned char kSpace = 0x20;
  static constexpr unsigned char kDelete = 0x7F;
  static constexpr std::string_view kOpen = "<binary>";
  static constexpr std::string_view kClose = "</binary>";

  std::uint64_t m_undecided = 0;
  bool m_inText = false;
  std::uint64_t m_scanned = 0;  // while in a text: the file offset up to which it is plain
  std::uint64_t m_removedBefore = 0;
};

struct MzmlReader::Impl {
  Impl(ByteSource& input, std::string fileName, bool atRecord)
      : source(input),
        name(std::move(fileName)),
        recordOnly(atRecord),
        blockBytes(BlockBytes(input, atRecord)) {
    parser = XML_ParserCreate(nullptr);
    if (parser == nullptr) throw std::bad_alloc();
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &Impl::OnStart, &Impl::OnEnd);
  }
  ~Impl() { XML_ParserFree(parser); }

  // ---- input and the bytes kept ----
  ByteSource& source;
  std::string name;
  XML_Parser parser;
  bool suspended = false;
  bool inputEnded = false;
  std::uint64_t fed = 0;       // bytes handed to expat so far
  std::uint64_t consumed = 0;  // bytes of the file read so far
  PayloadBypass bypass;
  std::string raw;     // scratch: one block of the file, once its bytes are no longer kept
  std::string toFeed;  // scratch: the bytes of a block that expat gets
  std::string window;  // the bytes of the file from windowBegin on
  std::uint64_t windowBegin = 0;
  /// Bytes before it are no longer needed: they are dropped from the window when the next
  /// block is read, in one move of what is kept.
  std::uint64_t heldFrom = 0;
  bool bypassStopped = false;
  bool keepBytes = true;    // false after </mzML>: nobody needs the rest
  bool recordOnly = false;  // the source starts at a record; only it is read
  /// Bytes read per block: kReadChunk, or for a record alone a source that holds less all of
  /// it in one block (the window of a reader made per record is not kReadChunk each time).
  std::size_t blockBytes = kReadChunk;
  MzmlWriter* writer = nullptr;

  // ---- document ----
  detail::MzmlDocumentFacts facts;
  bool rootSeen = false;
  bool mzmlSeen = false;
  bool placementsSeen[std::size(kPlacements)] = {};
  std::vector<Element> stack;
  std::map<std::string, std::vector<StoredParam>, std::less<>> paramGroups;
  std::vector<StoredParam>* currentGroup = nullptr;
  std::string currentDataProcessing;
  std::uint64_t processingMethodBegin = 0;
  std::uint64_t processingMethodOrder = 0;

  // ---- the record being read ----
  MzmlRecord* record = nullptr;
  bool inRecord = false;
  bool recordReady = false;
  bool textTaken = false;  // the current <binary>'s text came through the bypass
  /// The value arrays of the records handed out before, emptied, to fill again.
  std::vector<std::vector<double>> spareValues;
  std::size_t scanCount = 0;
  std::vector<std::string> arrayTexts;    // the base64 text of each array of the record
  std::vector<std::size_t> arrayLengths;  // each array's arrayLength, or npos
  std::vector<std::size_t> encodedLengths;
  struct ArrayTerms {
    bool precisionSet = false;
    bool kindSet = false;
    std::string numpress;  // the numpress term, when the array has one
    std::string unsupportedPrecision;
    bool textInWindow = false;  // its text is the bytes of binaryText (plain, no whitespace)
  };
  std::vector<ArrayTerms> arrayTerms;
  std::string lastRecordName;  // for messages about what follows a record

  // ---- the record handed out last, not yet given to the writer ----
  bool pendingUnwritten = false;
  MzmlRecordKind pendingKind = MzmlRecordKind::kSpectrum;
  std::string pendingId;
  MzmlSpan pendingElement;

  // ---- an error raised inside a handler, thrown once expat has returned ----
  std::exception_ptr failure;
  std::string dataFailure;

  // ---- decoding buffers, kept between records ----
  std::vector<unsigned char> decoded;
  std::vector<unsigned char> inflated;

  static std::size_t BlockBytes(const ByteSource& input, bool atRecord) {
    const std::uint64_t hint = input.SizeHint();
    if (!atRecord || hint == 0 || hint >= kReadChunk) return kReadChunk;
    // One more than the hint: a source that holds just that is read whole by the first block.
    return static_cast<std::size_t>(hint) + 1;
  }

  // ------------------------------------------------------------------------------------------
  /// The file offset of an expat position.
  std::uint64_t Offset(XML_Index index, bool inclusive = false) {
    return bypass.FileOffset(FedOffset(index), inclusive);
  }
  std::uint64_t FedOffset(XML_Index index) const {
    if constexpr (sizeof(XML_Index) >= sizeof(std::uint64_t)) {
      return static_cast<std::uint64_t>(index);
    } else {
      // A 32-bit expat position: the event lies within the bytes fed, so the full position is
      // the latest one at or below `fed` with these low 32 bits.
      constexpr std::uint64_t kWrap = std::uint64_t{1} << 32;
      const std::uint64_t low = static_cast<std::uint32_t>(index);
      std::uint64_t full = (fed & ~(kWrap - 1)) | low;
      if (full > fed) full -= kWrap;
      return full;
    }
  }
  MzmlSpan CurrentEvent() {
    const XML_Index index = XML_GetCurrentByteIndex(parser);
    const std::uint64_t begin = Offset(index);
    const std::uint64_t end =
        Offset(index + static_cast<XML_Index>(XML_GetCurrentByteCount(parser)));
    return {begin, end};
  }

  std::string RecordName() const {
    if (record == nullptr) return "a record";
    const char* kind = record->kind == MzmlRecordKind::kSpectrum ? "spectrum" : "chromatogram";
    return std::string(kind) + " '" + record->id + "' (index " + std::to_string(record->index) +
           ")";
  }
  /// Raises a fault of the file from inside a handler: expat stops, and Parse throws it.
  void Fail(const std::string& problem) {
    if (dataFailure.empty() && !failure) dataFailure = problem;
    XML_StopParser(parser, XML_FALSE);
  }
  [[noreturn]] void ThrowInRecord(const std::string& problem) const {
    throw DataError(name + ": " + RecordName() + ": " + problem);
  }

  // ---- handlers: never let an exception through expat's C frames ----
  static void XMLCALL OnStart(void* user, const XML_Char* element, const XML_Char** attributes) {
    auto* self = static_cast<Impl*>(user);
    try {
      self->Start(element, attributes);
    } catch (...) {
      self->failure = std::current_exception();
      XML_StopParser(self->parser, XML_FALSE);
    }
  }
  static void XMLCALL OnEnd(void* user, const XML_Char* element) {
    auto* self = static_cast<Impl*>(user);
    try {
      self->End(element);
    } catch (...) {
      self->failure = std::current_exception();
      XML_StopParser(self->parser, XML_FALSE);
    }
  }
  static void XMLCALL OnText(void* user, const XML_Char* text, int length) {
    auto* self = static_cast<Impl*>(user);
    try {
      self->arrayTexts.back().append(text, static_cast<std::size_t>(length));
    } catch (...) {
      self->failure = std::current_exception();
      XML_StopParser(self->parser, XML_FALSE);
    }
  }

  /// Checks where a framing element stands (below the root); a misplaced one fails the file.
  bool PlaceIsRight(Element element) {
    const Element parent = Parent();
    if (element == Element::kMzml) {
      if (mzmlSeen || parent != Element::kIndexedMzml || stack.size() != 2) {
        Fail(mzmlSeen ? "a second <mzML> element" : "an <mzML> element inside another element");
        return false;
      }
      mzmlSeen = true;
      return true;
    }
    const Placement* placement = PlacementOf(element);
    if (placement == nullptr) return true;
    if (placement->element == Element::kIndexedMzml || parent != placement->parent) {
      Fail(std::string("a <") + placement->name + "> " +
           (placement->element == Element::kIndexedMzml
                ? "inside another element"
                : std::string("outside a <") + placement->parentName + ">"));
      return false;
    }
    if (placement->once) {
      const auto index = static_cast<std::size_t>(placement - kPlacements);
      if (placementsSeen[index]) {
        Fail(std::string("a second <") + placement->name + "> element");
        return false;
      }
      placementsSeen[index] = true;
    }
    return true;
  }

  Element Parent(std::size_t up = 1) const {
    return stack.size() > up ? stack[stack.size() - 1 - up] : Element::kOther;
  }

  void Mark(detail::MzmlMarkKind kind, MzmlSpan span) {
    if (writer == nullptr) return;
    facts.marks.push_back({kind, span, {}, 0});
  }

  void Start(const XML_Char* elementName, const XML_Char** attributes) {
    const Element element = ElementOf(elementName);
    // Pushed first: expat may still report the end of an element whose start failed.
    stack.push_back(element);
    if (!rootSeen) {
      rootSeen = true;
      const bool isRecord = element == Element::kSpectrum || element == Element::kChromatogram;
      if (recordOnly ? !isRecord : element != Element::kMzml && element != Element::kIndexedMzml) {
        Fail(std::string("not an mzML file (its root element is '") + elementName + "')");
        return;
      }
      facts.indexed = element == Element::kIndexedMzml;
      if (element == Element::kMzml) mzmlSeen = true;
    } else if (!PlaceIsRight(element)) {
      return;
    }
    switch (element) {
      case Element::kCv: {
        const XML_Char* id = Attribute(attributes, "id");
        const XML_Char* uri = Attribute(attributes, "URI");
        if (id != nullptr && uri != nullptr) {
          const std::string_view location(uri);
          if (location.find("psi-ms") != std::string_view::npos) facts.psiMsCv = id;
          if (location.find("unit.obo") != std::string_view::npos) facts.unitCv = id;
        }
        break;
      }
      case Element::kReferenceableParamGroup: {
        const XML_Char* id = Attribute(attributes, "id");
        currentGroup = &paramGroups[id != nullptr ? id : ""];
        break;
      }
      case Element::kSoftware:
      case Element::kDataProcessing: {
        const XML_Char* id = Attribute(attributes, "id");
        if (id != nullptr) facts.ids.insert(id);
        if (element == Element::kDataProcessing) currentDataProcessing = id != nullptr ? id : "";
        break;
      }
      case Element::kProcessingMethod: {
        processingMethodBegin = CurrentEvent().begin;
        std::size_t order = 0;
        processingMethodOrder = ParseCount(Attribute(attributes, "order"), order) ? order : 0;
        break;
      }
      case Element::kSoftwareList:
        Mark(detail::MzmlMarkKind::kSoftwareListStart, CurrentEvent());
        break;
      case Element::kDataProcessingList:
        Mark(detail::MzmlMarkKind::kDataProcessingListStart, CurrentEvent());
        break;
      case Element::kSpectrumList:
        Mark(detail::MzmlMarkKind::kSpectrumListStart, CurrentEvent());
        break;
      case Element::kChromatogramList:
        Mark(detail::MzmlMarkKind::kChromatogramListStart, CurrentEvent());
        break;
      case Element::kSpectrum:
      case Element::kChromatogram:
        StartRecord(element, attributes);
        break;
      case Element::kScan:
        if (inRecord && Parent() == Element::kScanList) ++scanCount;
        break;
      case Element::kPrecursor:
        if (inRecord && record->kind == MzmlRecordKind::kSpectrum &&
            Parent() == Element::kPrecursorList) {
          record->precursors.emplace_back();
        }
        break;
      case Element::kBinaryDataArrayList:
        if (inRecord) record->arrayListStart = CurrentEvent();
        break;
      case Element::kBinaryDataArray:
        if (inRecord) StartArray(attributes);
        break;
      case Element::kBinary:
        if (inRecord && Parent() == Element::kBinaryDataArray) {
          const XML_Index index = XML_GetCurrentByteIndex(parser);
          const std::uint64_t fedEnd =
              FedOffset(index + static_cast<XML_Index>(XML_GetCurrentByteCount(parser)));
          const MzmlSpan tag = CurrentEvent();
          MzmlBinaryArray& array = record->arrays.back();
          array.binaryText = {tag.end, tag.end};
          if (!bypass.taken.empty() && bypass.taken.front().fedPosition == fedEnd) {
            // Its text was taken out before expat saw it; nothing more comes as characters.
            array.binaryText.end = tag.end + bypass.taken.front().length;
            arrayTerms.back().textInWindow = true;
            textTaken = true;
          } else {
            textTaken = false;
            XML_SetCharacterDataHandler(parser, &Impl::OnText);
          }
        }
        break;
      case Element::kCvParam:
        OnParam(ReadParam(attributes), CurrentEvent(), true);
        break;
      case Element::kReferenceableParamGroupRef: {
        const XML_Char* ref = Attribute(attributes, "ref");
        const auto group = paramGroups.find(std::string_view(ref != nullptr ? ref : ""));
        if (group == paramGroups.end()) {
          Fail(std::string("a referenceableParamGroupRef names the unknown group '") +
               (ref != nullptr ? ref : "") + "'");
          return;
        }
        // The group's parameters count as the referring element's own, without a place to
        // change them.
        const std::vector<StoredParam> params = group->second;
        for (const StoredParam& param : params) OnParam(param.View(), {}, false);
        break;
      }
      default:
        break;
    }
  }

  static Param ReadParam(const XML_Char** attributes) {
    Param param;
    for (; *attributes != nullptr; attributes += 2) {
      const char* key = attributes[0];
      if (std::strcmp(key, "accession") == 0) {
        param.accession = attributes[1];
      } else if (std::strcmp(key, "name") == 0) {
        param.name = attributes[1];
      } else if (std::strcmp(key, "value") == 0) {
        param.value = attributes[1];
        param.hasValue = true;
      } else if (std::strcmp(key, "unitAccession") == 0) {
        param.unitAccession = attributes[1];
      }
    }
    return param;
  }

  void StartRecord(Element element, const XML_Char** attributes) {
    if (inRecord || record == nullptr) {
      Fail("a spectrum or chromatogram inside another");
      return;
    }
    inRecord = true;
    scanCount = 0;
    arrayTexts.clear();
    arrayLengths.clear();
    encodedLengths.clear();
    arrayTerms.clear();
    MzmlRecord& r = *record;
    r.kind =
        element == Element::kSpectrum ? MzmlRecordKind::kSpectrum : MzmlRecordKind::kChromatogram;
    const XML_Char* id = Attribute(attributes, "id");
    r.id = id != nullptr ? id : "";
    std::size_t index = 0;
    r.index = ParseCount(Attribute(attributes, "index"), index) ? index : 0;
    const XML_Char* lengthText = Attribute(attributes, "defaultArrayLength");
    std::size_t length = 0;
    if (!ParseCount(lengthText, length)) {
      Fail(RecordName() + ": its defaultArrayLength '" + (lengthText != nullptr ? lengthText : "") +
           "' is not a count");
      return;
    }
    r.defaultArrayLength = length;
    r.element = CurrentEvent();
    r.arrayListStart = {};
  }

  void StartArray(const XML_Char** attributes) {
    MzmlBinaryArray& array = record->arrays.emplace_back();
    if (!spareValues.empty()) {
      array.values = std::move(spareValues.back());
      spareValues.pop_back();
    }
    array.startTag = CurrentEvent();
    arrayTexts.emplace_back();
    arrayTerms.emplace_back();
    std::size_t length = std::string::npos;
    const XML_Char* lengthText = Attribute(attributes, "arrayLength");
    if (lengthText != nullptr && !ParseCount(lengthText, length)) {
      Fail(RecordName() + ": an arrayLength '" + lengthText + "' that is not a count");
      return;
    }
    arrayLengths.push_back(length);
    std::size_t encoded = std::string::npos;
    const XML_Char* encodedText = Attribute(attributes, "encodedLength");
    if (encodedText != nullptr && !ParseCount(encodedText, encoded)) {
      Fail(RecordName() + ": an encodedLength '" + encodedText + "' that is not a count");
      return;
    }
    encodedLengths.push_back(encoded);
  }

  /// A cvParam of the current element (`editable`: stated there, at `tag`; else from a group).
  void OnParam(const Param& param, MzmlSpan tag, bool editable) {
    // The element that holds the cvParam or the referenceableParamGroupRef.
    const Element owner = Parent();
    if (owner == Element::kReferenceableParamGroup && currentGroup != nullptr) {
      currentGroup->emplace_back(param);
      return;
    }
    if (!inRecord) return;
    MzmlRecord& r = *record;
    switch (owner) {
      case Element::kSpectrum:
      case Element::kChromatogram:
        if (param.accession == MzmlTerms::kMsLevel) {
          std::size_t level = 0;
          if (ParseCount(param.value, level) &&
              level <= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
            r.msLevel = static_cast<int>(level);
          }
        }
        break;
      case Element::kScan:
        if (scanCount == 1 && param.accession == MzmlTerms::kScanStartTime) {
          double time = 0.0;
          if (!ParseDouble(param.value, time)) {
            Fail(RecordName() + ": its scan start time '" + std::string(param.value) +
                 "' is not a number");
            return;
          }
          const bool minutes = param.unitAccession == MzmlTerms::kUnitMinute ||
                               param.unitAccession == MzmlTerms::kUnitMinuteMs;
          r.retentionTimeSeconds = minutes ? time * MzmlTerms::kSecondsPerMinute : time;
        }
        break;
      case Element::kSelectedIon:
      case Element::kIsolationWindow:
        if (!r.precursors.empty() && editable) OnPrecursorParam(owner, param, tag);
        break;
      case Element::kBinaryDataArray:
        OnArrayParam(param);
        break;
      default:
        break;
    }
  }

  void OnPrecursorParam(Element owner, const Param& param, MzmlSpan tag) {
    const bool selected =
        owner == Element::kSelectedIon && Parent(2) == Element::kSelectedIonList &&
        Parent(3) == Element::kPrecursor && param.accession == MzmlTerms::kSelectedIonMz;
    const bool target = owner == Element::kIsolationWindow && Parent(2) == Element::kPrecursor &&
                        param.accession == MzmlTerms::kIsolationWindowTarget;
    if (!selected && !target) return;
    MzmlValue value;
    if (!ParseDouble(param.value, value.value)) {
      Fail(RecordName() + ": its " + std::string(param.name) + " '" + std::string(param.value) +
           "' is not a number");
      return;
    }
    value.asRead = value.value;
    value.tag = tag;
    MzmlPrecursor& precursor = record->precursors.back();
    if (selected) {
      precursor.selectedIonMz.push_back(value);
    } else {
      precursor.isolationTarget = value;
    }
  }

  void OnArrayParam(const Param& param) {
    MzmlBinaryArray& array = record->arrays.back();
    ArrayTerms& terms = arrayTerms.back();
    const std::string_view a = param.accession;
    if (a == MzmlTerms::kFloat32 || a == MzmlTerms::kFloat64 || a == MzmlTerms::kInt32 ||
        a == MzmlTerms::kInt64) {
      array.precision = a == MzmlTerms::kFloat32   ? MzmlPrecision::kFloat32
                        : a == MzmlTerms::kFloat64 ? MzmlPrecision::kFloat64
                        : a == MzmlTerms::kInt32   ? MzmlPrecision::kInt32
                                                   : MzmlPrecision::kInt64;
      terms.precisionSet = true;
      return;
    }
    if (a == MzmlTerms::kFloat16) {
      terms.unsupportedPrecision = Described(param);
      return;
    }
    if (a == MzmlTerms::kZlib) {
      array.compression = MzmlCompression::kZlib;
      return;
    }
    if (a == MzmlTerms::kNoCompression) return;
    for (const char* numpress : MzmlTerms::kNumpressTerms) {
      if (a == numpress) {
        terms.numpress = Described(param);
        return;
      }
    }
    if (terms.kindSet) return;
    terms.kindSet = true;
    array.unitAccession = param.unitAccession;
    if (a == MzmlTerms::kMzArray) {
      array.kind = MzmlArrayKind::kMz;
    } else if (a == MzmlTerms::kIntensityArray) {
      array.kind = MzmlArrayKind::kIntensity;
    } else if (a == MzmlTerms::kTimeArray) {
      array.kind = MzmlArrayKind::kTime;
    } else if (a == MzmlTerms::kNonStandardArray) {
      array.kind = param.value == MzmlTerms::kFlightTimeArrayName ? MzmlArrayKind::kFlightTime
                                                                  : MzmlArrayKind::kOther;
      array.name = param.value;
      return;
    }
    array.name = param.name.empty() ? a : param.name;
  }

  /// "name (accession)", or the accession alone when the cvParam has no name.
  static std::string Described(const Param& param) {
    if (param.name.empty()) return std::string(param.accession);
    return std::string(param.name) + " (" + std::string(param.accession) + ")";
  }

  void End(const XML_Char* /*elementName*/) {
    if (stack.empty()) return;
    const Element element = stack.back();
    switch (element) {
      case Element::kReferenceableParamGroup:
        currentGroup = nullptr;
        break;
      case Element::kProcessingMethod:
        if (writer != nullptr) {
          detail::MzmlMark mark{detail::MzmlMarkKind::kProcessingMethod,
                                {processingMethodBegin, CurrentEvent().end},
                                currentDataProcessing,
                                processingMethodOrder};
          facts.marks.push_back(std::move(mark));
        }
        break;
      case Element::kSoftwareList:
        Mark(detail::MzmlMarkKind::kSoftwareListEnd, CurrentEvent());
        break;
      case Element::kDataProcessingList:
        Mark(detail::MzmlMarkKind::kDataProcessingListEnd, CurrentEvent());
        break;
      case Element::kRun:
        Mark(detail::MzmlMarkKind::kRunEnd, CurrentEvent());
        break;
      case Element::kMzml:
        Mark(detail::MzmlMarkKind::kMzmlEnd, CurrentEvent());
        keepBytes = false;
        break;
      case Element::kBinary:
        if (inRecord && Parent() == Element::kBinaryDataArray) {
          XML_SetCharacterDataHandler(parser, nullptr);
          // For <binary/> the end event has no bytes of its own and stands where the tag ends.
          const MzmlSpan tag = CurrentEvent();
          MzmlSpan& text = record->arrays.back().binaryText;
          if (!textTaken) text.end = std::max(text.begin, tag.begin);
        }
        break;
      case Element::kSpectrum:
      case Element::kChromatogram:
        if (inRecord) {
          record->element.end = CurrentEvent().end;
          inRecord = false;
          recordReady = true;
          XML_StopParser(parser, XML_TRUE);
        }
        break;
      default:
        break;
    }
    stack.pop_back();
  }

  // ---- driving expat ----
  /// Parses on until a record is complete or the document has ended.
  void ParseMore() {
    XML_Status status;
    if (suspended) {
      status = XML_ResumeParser(parser);
    } else {
      if (inputEnded) {
        facts.ended = true;
        return;
      }
      // Whole blocks, however the source splits its reads: expat's view of the input (and so
      // where it reports a fault) does not depend on them.
      toFeed.clear();
      if (keepBytes) {
        // The block goes straight behind the bytes kept, where the bypass finds it.
        const std::uint64_t keepFrom = std::min(heldFrom, bypass.Undecided());
        if (keepFrom > windowBegin) {
          window.erase(0, static_cast<std::size_t>(keepFrom - windowBegin));
          windowBegin = keepFrom;
        }
        const std::size_t before = window.size();
        window.resize(before + blockBytes);
        const std::size_t count = ReadBlock(&window[before]);
        window.resize(before + count);
        consumed += count;
        inputEnded = count == 0;
        bypass.Filter(std::string_view(window).substr(
                          static_cast<std::size_t>(bypass.Undecided() - windowBegin)),
                      inputEnded, fed, toFeed);
      } else {
        // After </mzML> nobody needs the bytes: they go to expat as they are.
        if (!bypassStopped) {
          bypass.Stop(std::string_view(window).substr(
                          static_cast<std::size_t>(bypass.Undecided() - windowBegin)),
                      toFeed);
          bypassStopped = true;
        }
        raw.resize(blockBytes);
        const std::size_t count = ReadBlock(raw.data());
        consumed += count;
        inputEnded = count == 0;
        toFeed.append(raw.data(), count);
      }
      fed += toFeed.size();
      status = XML_Parse(parser, toFeed.data(), static_cast<int>(toFeed.size()),
                         inputEnded ? XML_TRUE : XML_FALSE);
    }
    suspended = status == XML_STATUS_SUSPENDED;
    if (status == XML_STATUS_ERROR) ThrowParseFailure();
    if (status == XML_STATUS_OK && inputEnded) {
      if (!recordOnly && !mzmlSeen) {
        throw DataError(name + ": not an mzML file (its <indexedmzML> holds no <mzML> element)");
      }
      facts.ended = true;
    }
  }

  /// Reads a whole block (fewer bytes only at the end of the input), however the source splits
  /// its reads: expat's view of the input (and so where it reports a fault) does not depend on
  /// them.
  std::size_t ReadBlock(char* into) {
    std::size_t count = 0;
    while (count < blockBytes) {
      const std::size_t got = source.Read(into + count, blockBytes - count);
      if (got == 0) break;
      count += got;
    }
    return count;
  }

  [[noreturn]] void ThrowParseFailure() {
    if (failure) std::rethrow_exception(failure);
    const std::string where = inRecord                  ? "in " + RecordName()
                              : !lastRecordName.empty() ? "after " + lastRecordName
                                                        : "before the first spectrum";
    if (!dataFailure.empty()) {
      throw DataError(name + ": " + dataFailure);
    }
    const XML_Error code = XML_GetErrorCode(parser);
    if (inputEnded && (code == XML_ERROR_NO_ELEMENTS || code == XML_ERROR_UNCLOSED_TOKEN ||
                       code == XML_ERROR_PARTIAL_CHAR)) {
      if (!rootSeen) throw DataError(name + ": not an mzML file (it holds no XML element)");
      throw DataError(name + ": the file ends " + where + ", before the document does (truncated)");
    }
    throw DataError(name + ": the XML is damaged " + where + ": " + XML_ErrorString(code) +
                    " (line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ", column " +
                    std::to_string(XML_GetCurrentColumnNumber(parser) + 1) + ")");
  }

  // ---- decoding a record's arrays ----
  void DecodeArrays() {
    MzmlRecord& r = *record;
    for (std::size_t i = 0; i < r.arrays.size(); ++i) {
      MzmlBinaryArray& array = r.arrays[i];
      const ArrayTerms& terms = arrayTerms[i];
      const std::string label =
          array.name.empty() ? "binary data array " + std::to_string(i + 1) : "the " + array.name;
      if (!terms.numpress.empty()) {
        ThrowInRecord(label + " is in the numpress encoding " + terms.numpress +
                      ", which this program does not read; convert the file to zlib or no "
                      "compression first");
      }
      if (!terms.unsupportedPrecision.empty()) {
        ThrowInRecord(label + " has the precision " + terms.unsupportedPrecision +
                      ", which this program does not read");
      }
      if (!terms.precisionSet) {
        ThrowInRecord(label + " states no precision (32-bit or 64-bit float, or an integer type)");
      }
      const std::string_view text =
          terms.textInWindow ? WindowBytes(array.binaryText) : std::string_view(arrayTexts[i]);
      const std::size_t textLength = terms.textInWindow ? text.size() : Base64TextLength(text);
      if (encodedLengths[i] != std::string::npos && encodedLengths[i] != textLength) {
        ThrowInRecord(label + " has encodedLength " + std::to_string(encodedLengths[i]) +
                      ", but its base64 text is " + std::to_string(textLength) +
                      " characters long");
      }
      if (!DecodeBase64(text, decoded)) ThrowInRecord(label + " is not valid base64");
      const std::vector<unsigned char>* bytes = &decoded;
      if (array.compression == MzmlCompression::kZlib) {
        if (!InflateZlib(decoded, inflated)) {
          ThrowInRecord(label + " does not inflate: its zlib data is damaged");
        }
        bytes = &inflated;
      }
      const std::size_t elementBytes = ElementBytes(array.precision);
      const std::size_t expected =
          arrayLengths[i] != std::string::npos ? arrayLengths[i] : r.defaultArrayLength;
      if (bytes->size() % elementBytes != 0 || bytes->size() / elementBytes != expected) {
        const std::string count = bytes->size() % elementBytes != 0
                                      ? std::to_string(bytes->size()) +
                                            " bytes, not a whole number of " +
                                            std::to_string(elementBytes) + "-byte values"
                                      : std::to_string(bytes->size() / elementBytes) + " values";
        const std::string stated =
            arrayLengths[i] != std::string::npos
                ? "its arrayLength is " + std::to_string(arrayLengths[i])
                : "the defaultArrayLength is " + std::to_string(r.defaultArrayLength);
        ThrowInRecord(label + " holds " + count + ", but " + stated);
      }
      switch (array.precision) {
        case MzmlPrecision::kFloat32:
          ConvertElements<float>(bytes->data(), expected, array.values);
          break;
        case MzmlPrecision::kFloat64:
          ConvertElements<double>(bytes->data(), expected, array.values);
          break;
        case MzmlPrecision::kInt32:
          ConvertElements<std::int32_t>(bytes->data(), expected, array.values);
          break;
        case MzmlPrecision::kInt64:
          ConvertElements<std::int64_t>(bytes->data(), expected, array.values);
          break;
      }
    }
  }

  // ---- the bytes kept ----
  void DropBytesBefore(std::uint64_t position) {
    heldFrom = std::max(heldFrom, std::min(position, windowBegin + window.size()));
  }
  std::string_view WindowBytes(MzmlSpan span) const {
    assert(span.begin >= heldFrom && span.end <= windowBegin + window.size() &&
           "only bytes the reader still holds are asked for");
    return std::string_view(window).substr(static_cast<std::size_t>(span.begin - windowBegin),
                                           static_cast<std::size_t>(span.end - span.begin));
  }
};

std::size_t ElementBytes(MzmlPrecision precision) {
  switch (precision) {
    case MzmlPrecision::kFloat32:
    case MzmlPrecision::kInt32:
      return 4;
    case MzmlPrecision::kFloat64:
    case MzmlPrecision::kInt64:
      return 8;
  }
  return 8;
}

MzmlBinaryArray* MzmlRecord::FindArray(MzmlArrayKind arrayKind) {
  for (MzmlBinaryArray& array : arrays) {
    if (array.kind == arrayKind) return &array;
  }
  return nullptr;
}

const MzmlBinaryArray* MzmlRecord::FindArray(MzmlArrayKind arrayKind) const {
  for (const MzmlBinaryArray& array : arrays) {
    if (array.kind == arrayKind) return &array;
  }
  return nullptr;
}

MzmlBinaryArray& MzmlRecord::AddArray(MzmlArrayKind arrayKind, MzmlPrecision precision,
                                      MzmlCompression compression) {
  MzmlBinaryArray array;
  array.kind = arrayKind;
  array.precision = precision;
  array.compression = compression;
  array.added = true;
  array.replaced = true;
  if (arrayKind == MzmlArrayKind::kFlightTime) {
    array.name = MzmlTerms::kFlightTimeArrayName;
    array.unitAccession = MzmlTerms::kUnitNanosecond;
  } else {
    array.name = "m/z array";
    array.unitAccession = MzmlTerms::kUnitMz;
  }
  return arrays.emplace_back(std::move(array));
}

MzmlReader::MzmlReader(ByteSource& source, std::string name, Start start)
    : m_impl(std::make_unique<Impl>(source, std::move(name), start == Start::kRecord)) {}

MzmlReader::~MzmlReader() = default;

bool MzmlReader::Next(MzmlRecord& record) {
  Impl& impl = *m_impl;
  if (impl.pendingUnwritten && impl.writer != nullptr) {
    impl.writer->WriteUnchanged(impl.pendingKind, impl.pendingId, impl.pendingElement);
  }
  impl.pendingUnwritten = false;
  impl.DropBytesBefore(impl.writer != nullptr ? impl.writer->InputWritten()
                                              : impl.pendingElement.end);
  for (MzmlBinaryArray& array : record.arrays) {
    if (impl.spareValues.size() == kSpareValueArrays) break;
    array.values.clear();
    impl.spareValues.push_back(std::move(array.values));
  }
  record = MzmlRecord();
  impl.record = &record;
  while (!impl.recordReady && !impl.facts.ended) impl.ParseMore();
  if (!impl.recordReady) {
    impl.record = nullptr;
    return false;
  }
  impl.recordReady = false;
  // What follows the one record of a source that starts at it is not for this reader.
  if (impl.recordOnly) impl.facts.ended = true;
  impl.DecodeArrays();
  impl.lastRecordName = impl.RecordName();
  impl.pendingUnwritten = true;
  impl.pendingKind = record.kind;
  impl.pendingId = record.id;
  impl.pendingElement = record.element;
  return true;
}

bool MzmlReader::NextSpectrum(MzmlRecord& spectrum) {
  while (Next(spectrum)) {
    if (spectrum.kind == MzmlRecordKind::kSpectrum) return true;
  }
  return false;
}

bool MzmlReader::Indexed() const { return m_impl->facts.indexed; }

const std::string& MzmlReader::Name() const { return m_impl->name; }

detail::MzmlDocumentFacts& MzmlReader::Facts() { return m_impl->facts; }

std::string_view MzmlReader::Bytes(MzmlSpan span) const { return m_impl->WindowBytes(span); }

std::string_view MzmlReader::BytesBefore(std::uint64_t position, std::size_t most) const {
  const Impl& impl = *m_impl;
  const std::uint64_t held = position > impl.heldFrom ? position - impl.heldFrom : 0;
  const std::uint64_t count = std::min<std::uint64_t>(held, most);
  return Bytes({position - count, position});
}

void MzmlReader::Attach(MzmlWriter* writer) { m_impl->writer = writer; }

void MzmlReader::RecordWritten() { m_impl->pendingUnwritten = false; }

}  // namespace Tavix::Host
