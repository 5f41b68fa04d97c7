// Tests of expat as the build links it: a small document parsed whole and fed in pieces gives the
// same events in document order, byte offsets are 64-bit, and a malformed document is refused
// with the place of its fault.
#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace {

static_assert(sizeof(XML_Index) == 8 && sizeof(XML_Size) == 8,
              "expat's byte offsets must be 64-bit on every platform: files beyond 2 GiB are read "
              "by offset; build expat and its users with XML_LARGE_SIZE");

// A run of spectra as an XML file holds them, with an entity reference and a CDATA-free text.
constexpr char kDocument[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<run id=\"run 1\">\n"
    "  <spectrum index=\"0\" id=\"scan=1\"><binary>AAA=</binary></spectrum>\n"
    "  <spectrum index=\"1\" id=\"scan=2\"><binary>m&amp;z</binary></spectrum>\n"
    "</run>\n";

// The events of kDocument: each start tag with its attributes, each end tag, and the text of
// each <binary>.
const std::vector<std::string> kEvents = {
    "start run id=run 1",
    "start spectrum index=0 id=scan=1",
    "start binary",
    "text AAA=",
    "end binary",
    "end spectrum",
    "start spectrum index=1 id=scan=2",
    "start binary",
    "text m&z",
    "end binary",
    "end spectrum",
    "end run",
};

// What the handlers saw: the events, and the byte offset of every <spectrum> start tag.
struct Recorder {
  XML_Parser parser = nullptr;
  std::vector<std::string> events;
  std::vector<XML_Index> spectrumOffsets;
  std::string text;  // the character data of the open <binary>, which expat may hand in pieces
  bool inBinary = false;
};

void OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto& recorder = *static_cast<Recorder*>(data);
  std::string event = std::string("start ") + name;
  for (const XML_Char** attribute = attributes; *attribute != nullptr; attribute += 2) {
    event += std::string(" ") + attribute[0] + "=" + attribute[1];
  }
  recorder.events.push_back(event);
  if (std::string(name) == "spectrum") {
    recorder.spectrumOffsets.push_back(XML_GetCurrentByteIndex(recorder.parser));
  }
  recorder.inBinary = std::string(name) == "binary";
}

void OnEnd(void* data, const XML_Char* name) {
  auto& recorder = *static_cast<Recorder*>(data);
  if (recorder.inBinary) {
    recorder.events.push_back("text " + recorder.text);
    recorder.text.clear();
    recorder.inBinary = false;
  }
  recorder.events.push_back(std::string("end ") + name);
}

void OnText(void* data, const XML_Char* text, int length) {
  auto& recorder = *static_cast<Recorder*>(data);
  if (recorder.inBinary) {
    recorder.text.append(text, static_cast<std::size_t>(length));
  }
}

struct ParserDeleter {
  void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};
using ParserPtr = std::unique_ptr<XML_ParserStruct, ParserDeleter>;

ParserPtr MakeParser(Recorder& recorder) {
  ParserPtr parser(XML_ParserCreate(nullptr));
  recorder.parser = parser.get();
  XML_SetUserData(parser.get(), &recorder);
  XML_SetElementHandler(parser.get(), OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser.get(), OnText);
  return parser;
}

// Feeds `document` to `parser` in pieces of `piece` bytes, as a stream reader would; the last
// call says the document is complete.
XML_Status Feed(XML_Parser parser, const std::string& document, std::size_t piece) {
  for (std::size_t at = 0; at < document.size(); at += piece) {
    const std::size_t size = std::min(piece, document.size() - at);
    const bool last = at + size == document.size();
    if (XML_Parse(parser, document.data() + at, static_cast<int>(size), last ? 1 : 0) !=
        XML_STATUS_OK) {
      return XML_STATUS_ERROR;
    }
  }
  return XML_STATUS_OK;
}

TEST(ExpatTest, GivesTheSameEventsInDocumentOrderHoweverTheDocumentIsCut) {
  const std::string document = kDocument;
  const std::vector<XML_Index> expectedOffsets = {
      static_cast<XML_Index>(document.find("<spectrum index=\"0\"")),
      static_cast<XML_Index>(document.find("<spectrum index=\"1\""))};
  // Whole, in pieces that cut tags, attributes and entity references, and byte by byte.
  for (const std::size_t piece : {document.size(), std::size_t{7}, std::size_t{1}}) {
    Recorder recorder;
    const ParserPtr parser = MakeParser(recorder);
    ASSERT_EQ(Feed(parser.get(), document, piece), XML_STATUS_OK)
        << "pieces of " << piece << ": " << XML_ErrorString(XML_GetErrorCode(parser.get()));
    EXPECT_EQ(recorder.events, kEvents) << "pieces of " << piece;
    EXPECT_EQ(recorder.spectrumOffsets, expectedOffsets) << "pieces of " << piece;
  }
}

TEST(ExpatTest, RefusesAMalformedDocumentNamingTheFaultAndItsLine) {
  struct TestCase {
    const char* document;  // a document with one fault
    XML_Error error;       // the fault expat names
    XML_Size line;         // the line it is on (1-based)
  };
  const TestCase kCases[] = {
      // A file cut short (a damaged or truncated download).
      {"<run>\n<spectrum>\n", XML_ERROR_NO_ELEMENTS, 3},
      {"<run>\n<spectrum id=\"scan", XML_ERROR_UNCLOSED_TOKEN, 2},
      // Tags that do not match, and an attribute without quotes.
      {"<run>\n<spectrum></run>", XML_ERROR_TAG_MISMATCH, 2},
      {"<run>\n\n<spectrum id=1/></run>", XML_ERROR_INVALID_TOKEN, 3},
  };
  for (const TestCase& testCase : kCases) {
    Recorder recorder;
    const ParserPtr parser = MakeParser(recorder);
    const std::string document = testCase.document;
    EXPECT_EQ(Feed(parser.get(), document, document.size()), XML_STATUS_ERROR) << testCase.document;
    EXPECT_EQ(XML_GetErrorCode(parser.get()), testCase.error)
        << testCase.document << ": " << XML_ErrorString(XML_GetErrorCode(parser.get()));
    EXPECT_EQ(XML_GetCurrentLineNumber(parser.get()), testCase.line) << testCase.document;
  }
}

}  // namespace
