// Fuzz target: the broad lookalike test's names and index. The input's first
// line is the URL, each further line one sensitive entry (a line that starts
// with "=" is a keyword instead); the answer must be the straight reading's,
// with and without the other-suffix kind.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "broad_index.h"
#include "broad_reference.h"
#include "fuzz_support.h"
#include "text.h"

using namespace pelorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> lines;
    if (!fuzz::InputLines(data, size, lines)) {
        return 0;
    }
    pelorin_reference::BroadFile file;
    RuleList list;
    RuleList keywords;
    for (std::size_t i = 1; i < lines.size() && i <= 12; ++i) {
        const bool keyword = lines[i].compare(0, 1, "=") == 0;
        const std::string text = keyword ? lines[i].substr(1) : lines[i];
        (keyword ? file.keywords : file.entries).push_back(text);
        if (!(keyword ? keywords : list).Append(text.c_str())) {
            return 0;
        }
    }
    for (const bool otherSuffix : {false, true}) {
        file.otherSuffix = otherSuffix;
        BroadLookalikeIndex::FileOptions options;
        options.keywords = &keywords;
        options.otherSuffix = otherSuffix;
        BroadLookalikeIndex index;
        if (!index.Build(list, options, 0x243F6A8885A308D3ULL)) {
            return 0;
        }
        char buffer[kMatchedRuleSize] = {};
        MatchInfo info;
        const int found = index.Match(lines[0].c_str(), buffer, &info);
        const pelorin_reference::BroadAnswer straight =
            pelorin_reference::MatchBroad(file, lines[0]);
        fuzz::Expect((found != 0) == straight.found, "found as the straight reading finds it");
        fuzz::Expect(buffer[kMatchedRuleSize - 1] == '\0', "buffer terminated");
        if (found != 0) {
            fuzz::Expect(info.index == straight.index, "the straight reading's entry");
            fuzz::Expect(info.lookalike.kind == straight.kind, "the straight reading's kind");
            fuzz::Expect(std::strcmp(buffer, list.At(info.index)) == 0, "the entry as written");
        }
    }
    return 0;
}
