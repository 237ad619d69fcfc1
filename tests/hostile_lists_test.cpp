// Lists made to flood the prepared tables (entries piled on one home slot,
// literal entries of one hash under the unkeyed hashes of before, and the
// same tricks against the keyed hashes with a guessed key): each loads, and
// each URL gets the answer of the straight walk.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "flood_lists.h"
#include "reference.h"
#include "rules.h"
#include "test_support.h"

using namespace pelorin;

namespace {

using pelorin_test::FloodList;
using pelorin_test::kGuessedKey;

struct FloodCase {
    const char* name;
    std::function<FloodList()> make;
};

const FloodCase kFloodCases[] = {
    {"runs on one home slot, unkeyed", [] { return pelorin_test::ClusteredRuns(100000, nullptr); }},
    {"runs on one home slot, guessed key",
     [] { return pelorin_test::ClusteredRuns(100000, &kGuessedKey); }},
    {"segment keys on one home slot, guessed key",
     [] { return pelorin_test::ClusteredSegments(100000, kGuessedKey); }},
    {"tail keys that share a long tail", [] { return pelorin_test::SharedTails(100000); }},
    {"literals of one FNV-1a hash", [] { return pelorin_test::OneFnvHash(65536); }},
    {"literals on one home slot, guessed key",
     [] { return pelorin_test::ClusteredLiterals(65536, kGuessedKey); }},
    {"host entries on one home slot, guessed key",
     [] { return pelorin_test::ClusteredHosts(65536, kGuessedKey); }},
    {"host entries that share one suffix", [] { return pelorin_test::SharedSuffixHosts(200000); }},
};

std::vector<pelorin_test::ListEntry> AsEntries(const FloodList& flood)
{
    std::vector<pelorin_test::ListEntry> entries;
    for (const std::string& entry : flood.entries) {
        entries.push_back(pelorin_test::ListEntry{entry, flood.hosts});
    }
    return entries;
}

// One test per list: each is large, and runs alone under valgrind.
class FloodedList : public testing::TestWithParam<std::size_t> {};

TEST_P(FloodedList, AnswersAsTheWalk)
{
    const pelorin_test::TempDir dir;
    const FloodCase& c = kFloodCases[GetParam()];
    const FloodList flood = c.make();
    const std::string path = dir.File("flood.DAT");
    pelorin_test::WriteFile(path, pelorin_test::RulesXmlWithHosts({}, AsEntries(flood), {}));
    CRules rules;
    ASSERT_EQ(rules.Load(path.c_str()), 1) << c.name;
    ASSERT_EQ(rules.BlockList().Count(), flood.entries.size()) << c.name;
    // The walk costs a pass over the whole list: a few URLs of each kind.
    for (std::size_t u = 0; u < flood.urls.size(); u += 2 * (flood.urls.size() / 16 + 1)) {
        for (std::size_t k = u; k < u + 2 && k < flood.urls.size(); ++k) {
            const char* url = flood.urls[k].c_str();
            char fast[kMatchedRuleSize] = {};
            char straight[kMatchedRuleSize] = {};
            const Verdict fastVerdict = rules.Classify(url, fast);
            const Verdict straightVerdict = reference::Classify(
                rules.AllowList(), rules.BlockList(), rules.SensitivityList(), url, straight);
            EXPECT_EQ(fastVerdict, straightVerdict) << c.name << " " << url;
            EXPECT_STREQ(fast, straight) << c.name << " " << url;
            if (k == u) { // a hit, then a miss
                EXPECT_EQ(fastVerdict, VERDICT_BLACK) << c.name << " " << url;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(HostileRules, FloodedList,
                         testing::Range(std::size_t{0}, std::size(kFloodCases)));

} // namespace
