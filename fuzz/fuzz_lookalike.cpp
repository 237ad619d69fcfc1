// Fuzz target: the lookalike stage, through Classify with a store that holds
// only sensitive sites. The input's first line is the URL, each further line
// one entry.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "test_support.h"

using namespace pelorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> lines;
    if (!fuzz::InputLines(data, size, lines)) {
        return 0;
    }
    std::string xml = "<R><SensitivityList>";
    for (std::size_t i = 1; i < lines.size() && i <= 16; ++i) {
        xml += "<E Key=\"" + pelorin_test::XmlEscape(lines[i]) + "\"/>";
    }
    xml += "</SensitivityList></R>";
    CRules rules;
    if (fuzz::LoadRulesBytes(rules, xml.data(), xml.size()) == 1) {
        fuzz::CheckClassify(rules, lines[0].c_str());
    }
    return 0;
}
