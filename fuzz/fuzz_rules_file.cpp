// Fuzz target: the bytes of a rules file, loaded by the rule store, then a
// few URLs classified against whatever it read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"

using namespace pelorin;

static void CheckEntriesAsUrls(CRules& rules, const std::vector<std::string>& entries)
{
    for (std::size_t i = 0; i < entries.size() && i < 2; ++i) {
        fuzz::CheckClassify(rules, entries[i].c_str());
        fuzz::CheckClassify(rules, ("http://" + entries[i]).c_str());
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CRules rules;
    const int loaded = fuzz::LoadRulesBytes(rules, reinterpret_cast<const char*>(data), size);
    fuzz::Expect(rules.IsLoaded(), "a load that ended leaves the store loaded");
    const oracle::Lists lists = fuzz::ListsOf(rules);
    // Only an answer of 0 demands three empty lists; any other answer passes whatever they hold.
    fuzz::Expect(loaded != 0 ||
                     (lists.allow.empty() && lists.block.empty() && lists.sensitive.empty()),
                 "a failed load leaves every list empty");
    static const char* const kUrls[] = {
        nullptr, "", "/", "http://bank.test/", "http://g1obal.example/login", "https://x.test/a/b",
    };
    // The null pointer and the empty string are checked against the oracle like any other URL.
    for (const char* url : kUrls) {
        fuzz::CheckClassify(rules, url);
    }
    CheckEntriesAsUrls(rules, lists.allow);
    CheckEntriesAsUrls(rules, lists.block);
    for (std::size_t i = 0; i < lists.sensitive.size() && i < 2; ++i) {
        fuzz::CheckClassify(rules, ("http://" + lists.sensitive[i] + "/").c_str());
    }
    return 0;
}
