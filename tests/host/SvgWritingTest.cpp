// Tests of the SVG writers' text: XML's special characters escaped, and a document that is
// well-formed UTF-8 whatever the text holds.
#include "host/plot/SvgWriting.h"

#include <gtest/gtest.h>

#include <string>

namespace Tavix::Host {
namespace {

/// U+FFFD in UTF-8.
const std::string kFFFD = "\xEF\xBF\xBD";

TEST(SvgWritingTest, TextBecomesWellFormedXmlInUtf8) {
  struct TestCase {
    const char* what;
    std::string text;
    std::string escaped;
  };
  const TestCase kCases[] = {
      {"XML's special characters", "a<b & \"c\">", "a&lt;b &amp; &quot;c&quot;&gt;"},
      {"well-formed UTF-8 kept", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"controls XML does not allow are left out, tab kept", "a\x01\tb\x1B", "a\tb"},
      // Each maximal ill-formed part becomes one U+FFFD, as the JSON writer does.
      {"two bytes that start no sequence", "n\xFF\xFE", "n" + kFFFD + kFFFD},
      {"a truncated sequence at the end", "n\xE2\x82", "n" + kFFFD},
      {"a truncated sequence before ASCII", "\xE2\x82x", kFFFD + "x"},
      {"a lone continuation byte", "\x80", kFFFD},
      {"an overlong form", "\xC0\xAF", kFFFD + kFFFD},
      {"a surrogate", "\xED\xA0\x80", kFFFD + kFFFD + kFFFD},
      // Well-formed, but no characters an XML document may hold.
      {"U+FFFE and U+FFFF", "\xEF\xBF\xBE\xEF\xBF\xBF", kFFFD + kFFFD},
  };
  for (const TestCase& test : kCases) {
    EXPECT_EQ(EscapeXml(test.text), test.escaped) << test.what;
  }
  EXPECT_EQ(SvgText(1, 2, "start", 10, "\xFF"),
            "<text x=\"1\" y=\"2\" text-anchor=\"start\" font-size=\"10\">" + kFFFD + "</text>\n");
}

}  // namespace
}  // namespace Tavix::Host
