// Checks of written mzML shared by the mzML tests.
#include "MzmlChecks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "host/io/mzml/Sha1.h"

namespace Tavix::Host::Testing {
namespace {

/// `line` with the value of attribute `name` emptied.
std::string WithoutValue(std::string line, const std::string& name) {
  const std::size_t at = line.find(" " + name + "=\"");
  if (at == std::string::npos) return line;
  const std::size_t begin = at + name.size() + 3;
  const std::size_t end = line.find('"', begin);
  return line.erase(begin, end - begin);
}

}  // namespace

std::size_t CheckIndex(const std::string& text) {
  std::smatch match;
  EXPECT_TRUE(
      std::regex_search(text, match, std::regex("<indexListOffset>(\\d+)</indexListOffset>")));
  if (match.empty()) return 0;
  const std::size_t listOffset = std::stoul(match[1]);
  EXPECT_EQ(text.compare(listOffset, 10, "<indexList"), 0);
  std::size_t count = 0;
  const std::regex entry("<index name=\"(\\w+)\">|<offset idRef=\"([^\"]*)\">(\\d+)</offset>");
  std::string kind;
  const std::string list = text.substr(listOffset);
  for (auto it = std::sregex_iterator(list.begin(), list.end(), entry);
       it != std::sregex_iterator(); ++it) {
    if ((*it)[1].matched) {
      kind = (*it)[1];
      continue;
    }
    const std::size_t offset = std::stoul((*it)[3]);
    const std::string tag = text.substr(offset, text.find('>', offset) - offset);
    EXPECT_EQ(tag.compare(0, kind.size() + 1, "<" + kind), 0) << (*it)[2];
    EXPECT_THAT(tag, ::testing::HasSubstr("id=\"" + std::string((*it)[2]) + "\"")) << (*it)[2];
    ++count;
  }
  const std::string opening = "<fileChecksum>";
  const std::size_t checksum = text.find(opening) + opening.size();
  Sha1 digest;
  digest.Update(text.data(), checksum);
  EXPECT_EQ(text.substr(checksum, 40), digest.FinishHex());
  return count;
}

std::string WithoutCalibratedParts(const std::string& text) {
  std::istringstream lines(text.substr(0, text.find("</mzML>")));
  std::string out;
  std::string line;
  bool skipping = false;
  while (std::getline(lines, line)) {
    if (line.find("<software id=\"tavix-calib\"") != std::string::npos ||
        line.find("<dataProcessing id=\"tavix_calib_mz_calibration\"") != std::string::npos) {
      skipping = true;
    }
    if (skipping) {
      if (line.find("</software>") != std::string::npos ||
          line.find("</dataProcessing>") != std::string::npos) {
        skipping = false;
      }
      continue;
    }
    const std::size_t binary = line.find("<binary>");
    if (binary != std::string::npos) {
      line.erase(binary + 8, line.find("</binary>") - binary - 8);
    }
    line = WithoutValue(line, "encodedLength");
    if (line.find("MS:1000744") != std::string::npos ||
        line.find("MS:1000827") != std::string::npos) {
      line = WithoutValue(line, "value");
    }
    if (line.find("<softwareList") != std::string::npos ||
        line.find("<dataProcessingList") != std::string::npos) {
      line = WithoutValue(line, "count");
    }
    if (line.find("<spectrumList") != std::string::npos) {
      line = WithoutValue(line, "defaultDataProcessingRef");
    }
    out += line + "\n";
  }
  return out;
}

}  // namespace Tavix::Host::Testing
