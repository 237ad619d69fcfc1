// Fuzz target: host entries. The input's first line is the URL, each
// further line one entry of a list, a host entry when it begins with "H "
// (a pattern otherwise); the host of the URL must be the plain model's, and
// the prepared list must answer as the straight walk and the model do.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "list_index.h"
#include "oracle.h"
#include "reference.h"
#include "text.h"
#include "url_host.h"

using namespace pelorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> lines;
    if (!fuzz::InputLines(data, size, lines)) {
        return 0;
    }
    const char* url = lines[0].c_str();
    char host[kUrlHostBufferSize];
    const UrlHostForm form = UrlHost(url, host);
    const oracle::HostForm model = oracle::UrlHost(lines[0]);
    fuzz::Expect(static_cast<int>(form.kind) == model.kind, "host kind as the plain model's");
    fuzz::Expect(std::string(host, form.length) == model.text, "host as the plain model's");
    fuzz::Expect(std::strlen(host) == form.length, "host terminated");

    RuleList list;
    oracle::Lists lists;
    for (std::size_t i = 1; i < lines.size() && i <= 16; ++i) {
        const bool isHost = lines[i].compare(0, 2, "H ") == 0;
        const std::string entry = isHost ? lines[i].substr(2) : lines[i];
        if (!(isHost ? list.AppendHost(entry.c_str()) : list.Append(entry.c_str()))) {
            return 0;
        }
        lists.block.push_back(entry);
        lists.blockHosts.push_back(isHost);
    }
    ListIndex index;
    ListHashKey key{};
    key.hostSeed = 0x9E3779B97F4A7C15u ^ size; // any key: only the speed depends on it
    if (!index.Build(list, key)) {
        return 0;
    }
    char fast[kMatchedRuleSize] = {};
    char straight[kMatchedRuleSize] = {};
    MatchInfo fastInfo;
    MatchInfo straightInfo;
    const bool matched = index.Match(url, fast, &fastInfo);
    fuzz::Expect(matched == reference::MatchList(list, url, straight, &straightInfo),
                 "matched as the straight walk matches");
    fuzz::Expect(std::strcmp(fast, straight) == 0, "buffer as the straight walk's");
    const oracle::Outcome answer = oracle::Classify(lists, url);
    fuzz::Expect(matched == (answer.verdict == 1), "matched as the plain model matches");
    if (matched) {
        fuzz::Expect(fastInfo.index == straightInfo.index && fastInfo.form == straightInfo.form &&
                         fastInfo.index == answer.index && fastInfo.form == answer.form,
                     "the same entry and form as the straight walk and the model");
        fuzz::Expect(answer.buffer == fast, "buffer as the plain model's");
    }
    return 0;
}
