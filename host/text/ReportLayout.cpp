// The constants' lines of the host's text reports.
#include "host/text/ReportLayout.h"

#include "host/fit/TimeLaw.h"
#include "host/text/NumberText.h"

namespace Tavix::Host {

std::string ModelLine(TimeLawModel model) {
  return "Model:  " + ModelName(model) + ", " + LawFormula(model) +
         "  (t: flight time in ns, m: m/z in Da)\n";
}

std::string ConstantLines(const std::vector<double>& constants) {
  // Parentheses, since braces would make a string of the characters with codes 2 and 32, not two
  // spaces.
  const std::string indent(kReportIndent, ' ');
  std::string text;
  for (std::size_t j = 0; j < constants.size(); ++j) {
    // Names count from 1 but ConstantUnit takes the index from 0: constants[0] prints as c1 with
    // ConstantUnit(0).
    text += indent + "c" + std::to_string(j + 1) + " = " + FormatShortest(constants[j]) + " " +
            ConstantUnit(j) + "\n";
  }
  return text;
}

}  // namespace Tavix::Host
