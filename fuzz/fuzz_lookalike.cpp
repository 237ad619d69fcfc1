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

static std::vector<std::string> Lines(const std::string& input)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string::npos) {
            end = input.size();
        }
        lines.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (input.find('\0') != std::string::npos) {
        return 0;
    }
    const std::vector<std::string> lines = Lines(input);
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
