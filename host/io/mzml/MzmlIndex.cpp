// The spectrum index of an indexed mzML file.
#include "host/io/mzml/MzmlIndex.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Tavix::Host {
namespace {

/// How much of the file's end holds indexListOffset: it and fileChecksum take under 200 bytes.
constexpr std::size_t kTailBytes = 1024;
/// The index list is read in pieces of this size; a list is at most about 60 bytes a record.
constexpr std::size_t kIndexChunk = 64 * 1024;
/// An index list larger than this is not read (a file of millions of spectra is read through).
constexpr std::uint64_t kLargestIndexList = std::uint64_t{256} * 1024 * 1024;

// Calls Read until `count` bytes have come or it returns 0, since one call may deliver fewer than
// asked; the result is then shorter than `count`, and empty when nothing was left.
std::string ReadSome(ByteSource& source, std::size_t count) {
  std::string text(count, '\0');
  std::size_t filled = 0;
  while (filled < count) {
    const std::size_t got = source.Read(&text[filled], count - filled);
    if (got == 0) break;
    filled += got;
  }
  text.resize(filled);
  return text;
}

// The whole text has to be one decimal number that fits 64 bits: "1234" passes, while "", " 1234",
// "12x" and an overflowing number return false.
bool ParseOffset(std::string_view text, std::uint64_t& value) {
  const auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && ptr == text.data() + text.size() && !text.empty();
}

/// The spectrum entries of an index list: each idRef and offset, in order.
struct IndexList {
  // `ids` and `offsets` grow together in OnEnd, so the same position in both is one entry.
  std::vector<std::string> ids;
  std::vector<std::uint64_t> offsets;
  bool inSpectrumIndex = false;
  bool inOffset = false;
  bool ended = false;
  bool bad = false;
  std::string text;
  std::string id;
  // Borrowed from ReadSpectrumIndex, which frees it; the handlers need it to stop the parse.
  XML_Parser parser = nullptr;

  static void XMLCALL OnStart(void* user, const XML_Char* name, const XML_Char** attributes) {
    auto* self = static_cast<IndexList*>(user);
    if (std::strcmp(name, "index") == 0) {
      // Set anew at each <index>, so the offsets of an index with another name, such as
      // "chromatogram", are passed over.
      self->inSpectrumIndex = false;
      for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
        if (std::strcmp(a[0], "name") == 0)
          self->inSpectrumIndex = std::strcmp(a[1], "spectrum") == 0;
      }
    } else if (std::strcmp(name, "offset") == 0 && self->inSpectrumIndex) {
      self->inOffset = true;
      self->text.clear();
      // An entry without idRef keeps an empty id and is still listed, so the positions of later
      // entries do not shift.
      self->id.clear();
      for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
        if (std::strcmp(a[0], "idRef") == 0) self->id = a[1];
      }
    }
  }
  static void XMLCALL OnEnd(void* user, const XML_Char* name) {
    auto* self = static_cast<IndexList*>(user);
    if (std::strcmp(name, "offset") == 0 && self->inOffset) {
      self->inOffset = false;
      std::uint64_t offset = 0;
      // One unreadable offset gives up the whole list, as dropping the entry would shift the
      // positions after it.
      if (!ParseOffset(self->text, offset)) {
        self->bad = true;
        XML_StopParser(self->parser, XML_FALSE);
        return;
      }
      self->ids.push_back(self->id);
      self->offsets.push_back(offset);
    } else if (std::strcmp(name, "indexList") == 0) {
      // Set before the stop, because a stopped parse returns an error status and this flag is what
      // marks it as a success. Parsing on would fail: to expat the index list is the root element,
      // and more markup follows it in the file.
      self->ended = true;
      XML_StopParser(self->parser, XML_FALSE);
    }
  }
  // Appends, because expat may hand over one offset's digits in several calls, for instance when a
  // chunk ends between them.
  static void XMLCALL OnText(void* user, const XML_Char* text, int length) {
    auto* self = static_cast<IndexList*>(user);
    if (self->inOffset) self->text.append(text, static_cast<std::size_t>(length));
  }
};

}  // namespace

std::optional<MzmlSpectrumIndex> ReadSpectrumIndex(ByteSource& source) {
  const std::uint64_t size = source.SizeHint();
  if (size == 0) return std::nullopt;
  // A file of 5000 bytes is read from 3976 on, one of 1024 or fewer from its start.
  const std::uint64_t tailStart = size > kTailBytes ? size - kTailBytes : 0;
  if (!source.SeekTo(tailStart)) return std::nullopt;
  const std::string tail = ReadSome(source, kTailBytes);
  constexpr std::string_view kOpen = "<indexListOffset>";
  constexpr std::string_view kClose = "</indexListOffset>";
  // The last occurrence counts, should the tail hold the tag more than once.
  const std::size_t open = tail.rfind(kOpen);
  if (open == std::string::npos) return std::nullopt;
  const std::size_t close = tail.find(kClose, open);
  if (close == std::string::npos) return std::nullopt;
  std::uint64_t listOffset = 0;
  // The order of the tests matters: `size - listOffset` is reached only once listOffset is known
  // to be below size, so the unsigned subtraction cannot wrap.
  if (!ParseOffset(std::string_view(tail).substr(open + kOpen.size(), close - open - kOpen.size()),
                   listOffset) ||
      listOffset >= size || size - listOffset > kLargestIndexList) {
    return std::nullopt;
  }
  if (!source.SeekTo(listOffset)) return std::nullopt;

  IndexList list;
  const std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> parser(
      XML_ParserCreate(nullptr), &XML_ParserFree);
  if (!parser) return std::nullopt;
  list.parser = parser.get();
  XML_SetUserData(parser.get(), &list);
  XML_SetElementHandler(parser.get(), &IndexList::OnStart, &IndexList::OnEnd);
  XML_SetCharacterDataHandler(parser.get(), &IndexList::OnText);
  std::uint64_t left = size - listOffset;
  while (!list.ended && !list.bad && left > 0) {
    const std::string chunk =
        ReadSome(source, static_cast<std::size_t>(std::min<std::uint64_t>(left, kIndexChunk)));
    // The source ended before the size it stated, with the list still open.
    if (chunk.empty()) return std::nullopt;
    left -= chunk.size();
    if (XML_Parse(parser.get(), chunk.data(), static_cast<int>(chunk.size()), XML_FALSE) ==
        XML_STATUS_ERROR) {
      // Reached both when a handler stopped the parse and when the XML is malformed; the flags
      // tested after the loop tell these apart.
      break;
    }
  }
  if (!list.ended || list.bad) return std::nullopt;
  MzmlSpectrumIndex index;
  index.ids = std::move(list.ids);
  index.offsets = std::move(list.offsets);
  index.listOffset = listOffset;
  return index;
}

// Reads the whole index on each call, then looks through it in order, so the first of several
// equal ids wins.
std::optional<std::uint64_t> FindIndexedSpectrum(ByteSource& source, const std::string& selector) {
  const std::optional<MzmlSpectrumIndex> index = ReadSpectrumIndex(source);
  if (!index) return std::nullopt;

  std::size_t position = 0;
  const auto [ptr, error] =
      std::from_chars(selector.data(), selector.data() + selector.size(), position);
  // An all-digit selector is only a position, never compared with the ids, unless it overflows
  // size_t and is then taken as an id.
  const bool byPosition =
      error == std::errc() && ptr == selector.data() + selector.size() && !selector.empty();
  for (std::size_t i = 0; i < index->ids.size(); ++i) {
    if (byPosition ? i == position : index->ids[i] == selector) {
      // Spectra stand before the index list, so with a list at 9000 an offset of 9000 or more is
      // refused.
      if (index->offsets[i] >= index->listOffset) return std::nullopt;
      return index->offsets[i];
    }
  }
  return std::nullopt;
}

}  // namespace Tavix::Host
