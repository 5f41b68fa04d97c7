// The mzML writer: the input's bytes copied between the few places that change.
#include "host/io/mzml/MzmlWriter.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <stdexcept>
#include <type_traits>

#include "host/io/mzml/Base64.h"
#include "host/io/mzml/MzmlDocumentFacts.h"
#include "host/io/mzml/MzmlTerms.h"
#include "host/io/mzml/XmlText.h"
#include "host/io/mzml/ZlibCodec.h"
#include "host/text/NumberText.h"

namespace Tavix::Host {
namespace {

/// The ids the writer gives its entries (made unique against the document's own).
constexpr const char* kDataProcessingIdStem = "tavix_calib_mz_calibration";
/// One level of indentation, where the document is laid out in lines.
constexpr std::string_view kIndentStep = "  ";
constexpr std::string_view kTabStep = "\t";
/// Where the document is not laid out in lines, the added elements are not either.
constexpr std::string_view kNoIndent = "";
/// How far back the writer looks for the indentation of the line a tag starts.
constexpr std::size_t kIndentLookBack = 256;

// Sizes `bytes` to exactly one T per value, so whatever an earlier call left in the buffer is
// overwritten: three values as float give 12 bytes. Elements are laid down in the machine's own
// byte order.
template <typename T>
void PutElements(const std::vector<double>& values, std::vector<unsigned char>& bytes) {
  bytes.resize(values.size() * sizeof(T));
  for (std::size_t i = 0; i < values.size(); ++i) {
    T element;
    if constexpr (std::is_integral_v<T>) {
      // Integer arrays round to the nearest whole number, halves away from zero, so 2.5 becomes 3;
      // the cast alone would cut 2.9 down to 2.
      element = static_cast<T>(std::llround(values[i]));
    } else {
      element = static_cast<T>(values[i]);
    }
    // Copied as bytes because the buffer is a plain byte array, not an array of T objects.
    std::memcpy(bytes.data() + i * sizeof(T), &element, sizeof(T));
  }
}

/// The base64 text of `array`'s values at its precision and compression.
void EncodeArray(const MzmlBinaryArray& array, std::string& text) {
  // Both buffers live on between calls and keep their capacity, so encoding array after array does
  // not allocate afresh each time. They are per thread, so concurrent callers do not share them.
  thread_local std::vector<unsigned char> bytes;
  thread_local std::vector<unsigned char> compressed;
  switch (array.precision) {
    case MzmlPrecision::kFloat32:
      PutElements<float>(array.values, bytes);
      break;
    case MzmlPrecision::kFloat64:
      PutElements<double>(array.values, bytes);
      break;
    case MzmlPrecision::kInt32:
      PutElements<std::int32_t>(array.values, bytes);
      break;
    case MzmlPrecision::kInt64:
      PutElements<std::int64_t>(array.values, bytes);
      break;
  }
  // Points at whichever buffer holds the final bytes, so an uncompressed array needs no extra
  // copy.
  const std::vector<unsigned char>* encoded = &bytes;
  if (array.compression == MzmlCompression::kZlib) {
    DeflateZlib(bytes.data(), bytes.size(), compressed);
    encoded = &compressed;
  }
  // The encoder appends, and callers pass a string they reuse, so the previous array's text has to
  // go first.
  text.clear();
  AppendBase64(encoded->data(), encoded->size(), text);
}

/// A value for a cvParam: the shortest round-trip text, "NaN" for a refused value.
std::string ValueText(double value) {
  if (std::isnan(value)) return "NaN";
  return FormatShortest(value);
}

// Returns the accession and sets `*name` to the matching term name, so that the two cannot drift
// apart in an element. The lines after the switch answer only for a value outside the enum.
const char* PrecisionTerm(MzmlPrecision precision, const char** name) {
  switch (precision) {
    case MzmlPrecision::kFloat32:
      *name = "32-bit float";
      return MzmlTerms::kFloat32;
    case MzmlPrecision::kFloat64:
      *name = "64-bit float";
      return MzmlTerms::kFloat64;
    case MzmlPrecision::kInt32:
      *name = "32-bit integer";
      return MzmlTerms::kInt32;
    case MzmlPrecision::kInt64:
      *name = "64-bit integer";
      return MzmlTerms::kInt64;
  }
  *name = "64-bit float";
  return MzmlTerms::kFloat64;
}

/// The indentation of the line the tag at `position` starts, and whether the document has one.
struct Layout {
  // Owned, because it is cut from the reader's bytes; the two views below refer to constants and
  // need no owner.
  std::string indent;
  // Empty together with `newline` when the document is not laid out in lines; the element builders
  // test this one to decide whether to break lines at all.
  std::string_view step;
  std::string_view newline;
};

// `position` is an offset into `bytes`. Callers pass the slice that ends right before a tag, and
// its size as the position.
Layout LayoutBefore(std::string_view bytes, std::size_t position) {
  const std::optional<std::string_view> indent = LineIndentBefore(bytes, position);
  if (!indent) return {std::string(), kNoIndent, kNoIndent};
  // A document indented with tabs gets tabs.
  const bool tabs = !indent->empty() && indent->front() == '\t';
  // An empty indent, a tag at the very start of its line, still counts as laid out and gets the
  // two-space step.
  return {std::string(*indent), tabs ? kTabStep : kIndentStep, "\n"};
}

}  // namespace

/// One change inside a record: the input's bytes in `span` give way to `text`.
struct MzmlWriter::Edit {
  // A span whose begin equals its end removes nothing and so inserts `text` at that point.
  MzmlSpan span;
  std::string text;
};

MzmlWriter::MzmlWriter(MzmlReader& reader, std::ostream& out, MzmlProcessing processing)
    : m_reader(reader), m_out(out), m_processing(std::move(processing)) {
  // The reader holds a pointer to this writer from here until the destructor clears it, so the
  // reader must outlive the writer.
  m_reader.Attach(this);
}

MzmlWriter::~MzmlWriter() { m_reader.Attach(nullptr); }

// Output goes through here up to the opening tag of the checksum, which keeps `m_written` equal to
// the output offset and the checksum in step with the bytes. Writing to `m_out` directly would
// shift the offsets recorded afterwards.
void MzmlWriter::Emit(std::string_view text) {
  if (text.empty()) return;
  m_out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Only an indexed document carries a checksum; the root element, which tells, is read
  // before anything is written.
  if (m_reader.Facts().indexed) m_checksum.Update(text.data(), text.size());
  m_written += text.size();
}

// `m_copied` is the input position up to which the input has been copied or replaced. With it at
// 100, a call for 250 copies 150 bytes; a call for 100 or less does nothing. It cannot go back, so
// changes must be made in ascending order of position.
void MzmlWriter::CopyInputTo(std::uint64_t position) {
  if (position <= m_copied) return;
  Emit(m_reader.Bytes({m_copied, position}));
  m_copied = position;
}

std::string MzmlWriter::UniqueId(const std::string& wanted) const {
  const std::set<std::string>& ids = m_reader.Facts().ids;
  if (ids.count(wanted) == 0) return wanted;
  // Counts from 2, so with "x" and "x_2" taken the answer is "x_3". The result is not added to the
  // set of ids.
  for (std::size_t suffix = 2;; ++suffix) {
    std::string candidate = wanted + "_" + std::to_string(suffix);
    if (ids.count(candidate) == 0) return candidate;
  }
}

// Rewrites the number in a start tag's count attribute: count="3" with one added goes out as
// count="4". A tag without the attribute, or with something other than a whole number in it, is
// left for a later copy to pass through as it was.
void MzmlWriter::ReplaceCount(MzmlSpan startTag, std::uint64_t added) {
  const std::string_view tag = m_reader.Bytes(startTag);
  const auto value = FindAttributeValue(tag, "count");
  if (!value) return;
  std::uint64_t count = 0;
  const char* first = tag.data() + value->first;
  const char* last = tag.data() + value->second;
  const auto [ptr, error] = std::from_chars(first, last, count);
  if (error != std::errc() || ptr != last) return;
  CopyInputTo(startTag.begin + value->first);
  Emit(std::to_string(count + added));
  // Steps over the old digits; the closing quote and the rest of the tag follow with the next
  // copy.
  m_copied = startTag.begin + value->second;
}

// The first line carries no indentation and the last no line break, because the caller writes both
// around the element. With an empty `step` the whole element comes out on one line.
std::string MzmlWriter::SoftwareElement(std::string_view indent, std::string_view step) const {
  const std::string newline = step.empty() ? "" : "\n";
  const detail::MzmlDocumentFacts& facts = m_reader.Facts();
  std::string out;
  out += "<software id=\"" + EscapeXmlAttribute(m_softwareId) + "\" version=\"" +
         EscapeXmlAttribute(m_processing.softwareVersion) + "\">" + newline;
  out += std::string(indent) + std::string(step) + "<cvParam cvRef=\"" +
         EscapeXmlAttribute(facts.psiMsCv) + "\" accession=\"" + MzmlTerms::kCustomSoftware +
         "\" name=\"custom unreleased software tool\" value=\"" +
         EscapeXmlAttribute(m_processing.softwareName) + "\"/>" + newline;
  out += std::string(indent) + "</software>";
  return out;
}

// Builds the new entry from the processing methods of the spectra's default processing, followed
// by one for this calibration. It relies on HandleMarks having gathered `m_methods` and settled
// `m_defaultProcessing` beforehand.
std::string MzmlWriter::DataProcessingElement(std::string_view indent,
                                              std::string_view step) const {
  const std::string newline = step.empty() ? "" : "\n";
  const std::string inner = std::string(indent) + std::string(step);
  const std::string innermost = inner + std::string(step);
  const detail::MzmlDocumentFacts& facts = m_reader.Facts();
  std::string out =
      "<dataProcessing id=\"" + EscapeXmlAttribute(m_dataProcessingId) + "\">" + newline;
  std::uint64_t order = 0;
  bool copied = false;
  for (const auto& [owner, method] : m_methods) {
    if (owner != m_defaultProcessing) continue;
    // The method is repeated as the input's own text, so its parameters and inner line breaks stay
    // as they were.
    out += inner + method + newline;
    copied = true;
  }
  // The highest order is taken over the methods of all processings, not just the copied ones. If
  // the copied ones have 0 and 1 and another processing goes up to 4, the new method gets 5, still
  // after those it follows. With nothing copied it stays 0.
  if (copied) order = m_highestOrder + 1;
  out += inner + "<processingMethod order=\"" + std::to_string(order) + "\" softwareRef=\"" +
         EscapeXmlAttribute(m_softwareId) + "\">" + newline;
  out += innermost + "<cvParam cvRef=\"" + EscapeXmlAttribute(facts.psiMsCv) + "\" accession=\"" +
         MzmlTerms::kMzCalibration + "\" name=\"m/z calibration\"/>" + newline;
  for (const auto& [name, value] : m_processing.userParams) {
    out += innermost + "<userParam name=\"" + EscapeXmlAttribute(name) +
           "\" type=\"xsd:string\" value=\"" + EscapeXmlAttribute(value) + "\"/>" + newline;
  }
  out += inner + "</processingMethod>" + newline;
  out += std::string(indent) + "</dataProcessing>";
  return out;
}

std::string MzmlWriter::ArrayElement(const MzmlBinaryArray& array, std::string_view indent,
                                     std::string_view step) const {
  const detail::MzmlDocumentFacts& facts = m_reader.Facts();
  const std::string newline = step.empty() ? "" : "\n";
  const std::string inner = std::string(indent) + std::string(step);
  const std::string ms = EscapeXmlAttribute(facts.psiMsCv);
  std::string text;
  // Encoded before the start tag is built, since encodedLength is the length of the base64 text,
  // not of the raw bytes.
  EncodeArray(array, text);
  const char* precisionName = nullptr;
  const char* precision = PrecisionTerm(array.precision, &precisionName);
  std::string out =
      "<binaryDataArray encodedLength=\"" + std::to_string(text.size()) + "\">" + newline;
  out += inner + "<cvParam cvRef=\"" + ms + "\" accession=\"" + precision + "\" name=\"" +
         precisionName + "\"/>" + newline;
  if (array.compression == MzmlCompression::kZlib) {
    out += inner + "<cvParam cvRef=\"" + ms + "\" accession=\"" + MzmlTerms::kZlib +
           "\" name=\"zlib compression\"/>" + newline;
  } else {
    out += inner + "<cvParam cvRef=\"" + ms + "\" accession=\"" + MzmlTerms::kNoCompression +
           "\" name=\"no compression\"/>" + newline;
  }
  if (array.kind == MzmlArrayKind::kFlightTime) {
    out += inner + "<cvParam cvRef=\"" + ms + "\" accession=\"" + MzmlTerms::kNonStandardArray +
           "\" name=\"non-standard data array\" value=\"" + MzmlTerms::kFlightTimeArrayName +
           "\" unitCvRef=\"" + EscapeXmlAttribute(facts.unitCv) + "\" unitAccession=\"" +
           MzmlTerms::kUnitNanosecond + "\" unitName=\"nanosecond\"/>" + newline;
  } else {
    assert(array.kind == MzmlArrayKind::kMz && "AddArray makes m/z and flight-time arrays only");
    out += inner + "<cvParam cvRef=\"" + ms + "\" accession=\"" + MzmlTerms::kMzArray +
           "\" name=\"m/z array\" unitCvRef=\"" + ms + "\" unitAccession=\"" + MzmlTerms::kUnitMz +
           "\" unitName=\"m/z\"/>" + newline;
  }
  out += inner + "<binary>" + text + "</binary>" + newline;
  out += std::string(indent) + "</binaryDataArray>";
  return out;
}

// Works through the queued marks that begin before `limit`, in order, writing the changes each one
// calls for. Returns false when the end of the dataProcessingList has to wait; that mark then
// stays at the front, and a later call resumes with it.
bool MzmlWriter::HandleMarks(std::uint64_t limit) {
  detail::MzmlDocumentFacts& facts = m_reader.Facts();
  using detail::MzmlMarkKind;
  while (!facts.marks.empty() && facts.marks.front().span.begin < limit) {
    const detail::MzmlMark& mark = facts.marks.front();
    switch (mark.kind) {
      case MzmlMarkKind::kSoftwareListStart:
        // Chosen at the start of the list because both the software element and the new processing
        // method refer to it later.
        if (m_softwareId.empty()) m_softwareId = UniqueId(m_processing.softwareName);
        ReplaceCount(mark.span, 1);
        break;
      case MzmlMarkKind::kDataProcessingListStart:
        if (m_dataProcessingId.empty()) m_dataProcessingId = UniqueId(kDataProcessingIdStem);
        ReplaceCount(mark.span, 1);
        break;
      case MzmlMarkKind::kSoftwareListEnd: {
        // The copy ends just before the closing tag, so that tag's indentation is already in the
        // output.
        CopyInputTo(mark.span.begin);
        const std::string_view before = m_reader.BytesBefore(mark.span.begin, kIndentLookBack);
        const Layout layout = LayoutBefore(before, before.size());
        const std::string inner = layout.indent + std::string(layout.step);
        // Only one step is needed to bring the element to its depth. With a closing tag indented
        // by two spaces, the step makes four for the element, and the line break and two spaces
        // after it put the closing tag back in its place.
        Emit(std::string(layout.step) + SoftwareElement(inner, layout.step) +
             std::string(layout.newline) + layout.indent);
        break;
      }
      case MzmlMarkKind::kProcessingMethod:
        // The text is kept as a copy, since it is not used until the list's end is handled.
        m_methods.emplace_back(mark.dataProcessingId, std::string(m_reader.Bytes(mark.span)));
        m_highestOrder = std::max(m_highestOrder, mark.order);
        break;
      case MzmlMarkKind::kDataProcessingListEnd: {
        // The new dataProcessing repeats the spectra's default processing: wait for the
        // spectrumList's start tag, which names it (or for the end of the run without one).
        bool known = false;
        // Looks through the whole queue, also past `limit`, as the answer stands later in the
        // document than the place that needs it.
        for (const detail::MzmlMark& later : facts.marks) {
          if (later.kind == MzmlMarkKind::kSpectrumListStart) {
            const std::string_view tag = m_reader.Bytes(later.span);
            const auto value = FindAttributeValue(tag, "defaultDataProcessingRef");
            if (value)
              m_defaultProcessing =
                  std::string(tag.substr(value->first, value->second - value->first));
            known = true;
            break;
          }
          // The spectrumList comes first in a run, so either of these means there is none, and the
          // default processing stays unnamed.
          if (later.kind == MzmlMarkKind::kChromatogramListStart ||
              later.kind == MzmlMarkKind::kRunEnd) {
            known = true;
            break;
          }
        }
        // Nothing has been copied past this point yet, so the new element can still be put in
        // front of the closing tag later.
        if (!known) return false;
        CopyInputTo(mark.span.begin);
        const std::string_view before = m_reader.BytesBefore(mark.span.begin, kIndentLookBack);
        const Layout layout = LayoutBefore(before, before.size());
        const std::string inner = layout.indent + std::string(layout.step);
        Emit(std::string(layout.step) + DataProcessingElement(inner, layout.step) +
             std::string(layout.newline) + layout.indent);
        break;
      }
      case MzmlMarkKind::kSpectrumListStart: {
        if (m_dataProcessingId.empty()) break;  // no dataProcessingList to hold ours
        const std::string_view tag = m_reader.Bytes(mark.span);
        const auto value = FindAttributeValue(tag, "defaultDataProcessingRef");
        if (value) {
          // Replaces only the reference's value, so the spectra now name the new processing, which
          // includes the steps of the old one.
          CopyInputTo(mark.span.begin + value->first);
          Emit(EscapeXmlAttribute(m_dataProcessingId));
          m_copied = mark.span.begin + value->second;
        } else {
          CopyInputTo(mark.span.begin + TagCloseOffset(tag));
          Emit(" defaultDataProcessingRef=\"" + EscapeXmlAttribute(m_dataProcessingId) + "\"");
        }
        break;
      }
      // These pass through unchanged; they are queued for the search above, which takes them as a
      // sign that no spectrumList will follow.
      case MzmlMarkKind::kChromatogramListStart:
      case MzmlMarkKind::kRunEnd:
        break;
      case MzmlMarkKind::kMzmlEnd:
        // The last input that is copied. An index after it would hold the input's offsets, so
        // Finish writes a new one.
        CopyInputTo(mark.span.end);
        m_documentEnded = true;
        break;
    }
    facts.marks.pop_front();
  }
  return true;
}

// Writes everything due before the record, then notes where its start tag lands in the output.
// Both ways of writing a record begin here, so unchanged records get their index entry too.
void MzmlWriter::StartRecord(MzmlRecordKind kind, const std::string& id, MzmlSpan element) {
  if (m_finished) throw std::logic_error("MzmlWriter: a record after Finish");
  const bool ready = HandleMarks(element.begin);
  assert(ready && "the spectrumList's start tag is read before its first spectrum");
  (void)ready;
  CopyInputTo(element.begin);
  auto& offsets = kind == MzmlRecordKind::kSpectrum ? m_spectrumOffsets : m_chromatogramOffsets;
  offsets.emplace_back(id, m_written);
}

void MzmlWriter::WriteUnchanged(MzmlRecordKind kind, const std::string& id, MzmlSpan element) {
  StartRecord(kind, id, element);
  CopyInputTo(element.end);
}

// Gathers the record's changes as edits against input positions, then copies the element once with
// the edits woven in.
void MzmlWriter::Write(const MzmlRecord& record) {
  StartRecord(record.kind, record.id, record.element);
  m_reader.RecordWritten();
  std::vector<Edit> edits;
  std::size_t added = 0;
  std::string addedText;
  // Added arrays take the layout of the first array read from the input; with none to go by, they
  // are written without line breaks.
  const Layout arrayLayout = [&] {
    for (const MzmlBinaryArray& array : record.arrays) {
      if (array.added) continue;
      const std::string_view before = m_reader.BytesBefore(array.startTag.begin, kIndentLookBack);
      return LayoutBefore(before, before.size());
    }
    return Layout{std::string(), kNoIndent, kNoIndent};
  }();
  for (const MzmlBinaryArray& array : record.arrays) {
    if (array.added) {
      // The line break leads because the text goes directly behind the list's start tag, whose own
      // line break then follows the added arrays.
      addedText += std::string(arrayLayout.newline) + arrayLayout.indent +
                   ArrayElement(array, arrayLayout.indent, arrayLayout.step);
      ++added;
      continue;
    }
    if (!array.replaced) continue;
    EncodeArray(array, m_encoded);
    const std::string_view tag = m_reader.Bytes(array.startTag);
    const auto length = FindAttributeValue(tag, "encodedLength");
    if (length) {
      // New values seldom encode to the same length, so the attribute changes with the text. No
      // element count is updated here, so `values` must keep the number of elements the file
      // states.
      edits.push_back(
          {{array.startTag.begin + length->first, array.startTag.begin + length->second},
           std::to_string(m_encoded.size())});
    }
    // Takes a copy of the text, as the next replaced array encodes into the same member.
    edits.push_back({array.binaryText, m_encoded});
  }
  if (added != 0) {
    if (record.arrayListStart.begin == record.arrayListStart.end) {
      throw std::logic_error("MzmlWriter: an array added to a record without an array list");
    }
    const std::string_view tag = m_reader.Bytes(record.arrayListStart);
    const auto count = FindAttributeValue(tag, "count");
    if (count) {
      std::uint64_t value = 0;
      std::from_chars(tag.data() + count->first, tag.data() + count->second, value);
      edits.push_back({{record.arrayListStart.begin + count->first,
                        record.arrayListStart.begin + count->second},
                       std::to_string(value + added)});
    }
    // An empty span at the end of the start tag, which puts the added arrays ahead of those
    // already there.
    edits.push_back({{record.arrayListStart.end, record.arrayListStart.end}, addedText});
  }
  for (const MzmlPrecursor& precursor : record.precursors) {
    auto edit = [&](const MzmlValue& value) {
      // Compares bits, not numbers: a NaN that was read and left alone counts as unchanged, where
      // != would call it different, and a change from 0.0 to -0.0 is noticed.
      if (std::memcmp(&value.value, &value.asRead, sizeof(double)) == 0) return;
      const std::string_view tag = m_reader.Bytes(value.tag);
      const auto span = FindAttributeValue(tag, "value");
      if (!span) return;
      edits.push_back({{value.tag.begin + span->first, value.tag.begin + span->second},
                       ValueText(value.value)});
    };
    if (precursor.isolationTarget) edit(*precursor.isolationTarget);
    for (const MzmlValue& ion : precursor.selectedIonMz) edit(ion);
  }
  // Array edits are gathered before those of precursors, which stand earlier in a spectrum. Out of
  // order, a precursor's new value would be written after the arrays, because copying cannot step
  // back.
  std::stable_sort(edits.begin(), edits.end(),
                   [](const Edit& a, const Edit& b) { return a.span.begin < b.span.begin; });
  for (const Edit& edit : edits) {
    CopyInputTo(edit.span.begin);
    Emit(edit.text);
    // With 100 copied and an edit of [120, 125), bytes 100 to 120 are copied, the new text is
    // written and copying resumes at 125.
    m_copied = std::max(m_copied, edit.span.end);
  }
  CopyInputTo(record.element.end);
}

// Completes the document once the reader has reached its end; a second call does nothing, and
// writing a record afterwards throws.
void MzmlWriter::Finish() {
  if (m_finished) return;
  if (!m_reader.Facts().ended) throw std::logic_error("MzmlWriter::Finish before the reader's end");
  // The largest limit holds back no mark for its position, so what follows the last record is
  // written now.
  HandleMarks(std::numeric_limits<std::uint64_t>::max());
  m_finished = true;
  if (!m_reader.Facts().indexed) {
    Emit("\n");
    return;
  }
  std::string index = "\n";
  // The index text starts with a line break, so the offset is one past what is written: at 5000
  // bytes, <indexList> stands at 5001.
  const std::uint64_t indexOffset = m_written + index.size();
  // An index lists at least one offset: a list without records has none.
  const bool spectra = !m_spectrumOffsets.empty() || m_chromatogramOffsets.empty();
  // Gives 2 when both kinds of record were written and 1 otherwise; a document with no records at
  // all still gets an empty spectrum index.
  const std::size_t indexCount = (spectra ? 1 : 0) + (m_chromatogramOffsets.empty() ? 0 : 1);
  index += "<indexList count=\"" + std::to_string(indexCount) + "\">\n";
  auto list = [&](const char* name,
                  const std::vector<std::pair<std::string, std::uint64_t>>& offsets) {
    index += std::string("  <index name=\"") + name + "\">\n";
    for (const auto& [id, offset] : offsets) {
      index += "    <offset idRef=\"" + EscapeXmlAttribute(id) + "\">" + std::to_string(offset) +
               "</offset>\n";
    }
    index += "  </index>\n";
  };
  if (spectra) list("spectrum", m_spectrumOffsets);
  if (!m_chromatogramOffsets.empty()) list("chromatogram", m_chromatogramOffsets);
  index += "</indexList>\n";
  index += "<indexListOffset>" + std::to_string(indexOffset) + "</indexListOffset>\n";
  index += "<fileChecksum>";
  // Has to come before the checksum is finished, as this call feeds the index and the opening
  // fileChecksum tag into it.
  Emit(index);
  // The checksum covers the document up to and including "<fileChecksum>".
  const std::string tail = m_checksum.FinishHex() + "</fileChecksum>\n</indexedmzML>\n";
  // Bypasses Emit, since the checksum is already finished and does not cover its own digits; the
  // byte count is therefore raised by hand.
  m_out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
  m_written += tail.size();
}

}  // namespace Tavix::Host
