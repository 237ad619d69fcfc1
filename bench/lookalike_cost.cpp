// What one scan costs through the rule store with each lookalike test, for
// counting its instructions under callgrind (scripts/lookalike-cost.sh): a
// rules file of the sample allow and block lists and ENTRIES sensitive
// sites, then every URL of URLS_FILE classified once in CRules::Classify.
// Usage: pelorin-lookalike-cost TEST ENTRIES SITES_FILE URLS_FILE [copies]
//   TEST: exact, extended or broad; SITES_FILE: one site a line, taken in
//   turn (names made from them past the end); with "copies", ENTRIES copies
//   of one name (abcdef.io) instead. Prints the URLs classified and the prepared bytes.
#include <cstdio>
#include <string>
#include <vector>

#include "rules.h"
#include "test_support.h"
#include "text.h"

using pelorin_test::ReadLines;

// The entry that "copies" repeats: a name of six letters.
const char kCopied[] = "abcdef.io";

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: %s TEST ENTRIES SITES_FILE URLS_FILE [copies]\n", argv[0]);
        return 64;
    }
    const std::string test = argv[1];
    const std::size_t count = std::stoul(argv[2]);
    const std::vector<std::string> sites = ReadLines(argv[3]);
    const std::vector<std::string> urls = ReadLines(argv[4]);
    const bool copies = argc == 6;
    if (sites.empty() || urls.empty()) {
        std::fprintf(stderr, "no sites or no URLs read\n");
        return 1;
    }
    // Written tight, so that 3,000,000 copies fit the largest rules file.
    std::string sensitive;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string site =
            copies ? kCopied
                   : (i < sites.size() ? "" : "n" + std::to_string(i)) + sites[i % sites.size()];
        sensitive += "<E Key=\"" + pelorin_test::XmlEscape(site) + "\"/>";
    }
    const pelorin_test::TempDir dir;
    const std::string path = dir.File("PelorinLib.DAT");
    std::string xml = pelorin_test::RulesXml(ReadLines(PELORIN_EXAMPLES "/allow.txt"),
                                             ReadLines(PELORIN_EXAMPLES "/block.txt"), {});
    const std::string list = "<SensitivityList>";
    xml.insert(xml.find(list) + list.size(), sensitive);
    xml.insert(xml.find(list) + list.size() - 1, " Lookalike=\"" + test + "\"");
    pelorin_test::WriteFile(path, xml);
    pelorin::CRules rules;
    if (rules.Load(path.c_str()) != 1) {
        std::fprintf(stderr, "the rules file did not load\n");
        return 1;
    }
    char buffer[pelorin::kMatchedRuleSize] = {};
    std::size_t reported = 0;
    for (const std::string& url : urls) {
        reported += rules.Classify(url.c_str(), buffer) == pelorin::VERDICT_LOOKALIKE ? 1u : 0u;
    }
    std::printf("%zu URLs, %zu lookalikes, %zu prepared bytes\n", urls.size(), reported,
                rules.PreparedBytes());
    return 0;
}
