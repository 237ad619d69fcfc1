// Loading and scanning lists made to flood the prepared tables, against
// random lists of the same count and sizes: each flood should cost at most
// twice its random twin. With the key a flood was made for, the same list
// shows what the trick does when the key is known.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "flood_lists.h"
#include "list_index.h"
#include "rule_list.h"

using namespace pelorin;

namespace {

using Clock = std::chrono::steady_clock;
using pelorin_test::FloodList;

struct Figures {
    double loadMs = 0;
    double scanNs = 0;
    std::size_t hits = 0; // URLs that matched, of one pass
};

bool Fill(RuleList& list, const FloodList& flood)
{
    for (const std::string& entry : flood.entries) {
        if (!(flood.hosts ? list.AppendHost(entry.c_str()) : list.Append(entry.c_str()))) {
            return false;
        }
    }
    return true;
}

// Median of three builds, then the mean scan over the URLs, repeated for at
// least a fifth of a second. key null: a key from the system.
Figures Measure(const FloodList& flood, const ListHashKey* key)
{
    RuleList list;
    Figures figures;
    if (!Fill(list, flood)) {
        return figures;
    }
    std::vector<double> loads;
    ListIndex index;
    for (int i = 0; i < 3; ++i) {
        const Clock::time_point start = Clock::now();
        const bool built = index.Build(list, key == nullptr ? pelorin_test::RandomKey() : *key);
        loads.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (!built) {
            return figures;
        }
    }
    std::sort(loads.begin(), loads.end());
    figures.loadMs = loads[1];
    char buffer[kMatchedRuleSize] = {};
    std::size_t rounds = 0;
    std::size_t hits = 0;
    const Clock::time_point start = Clock::now();
    Clock::duration spent{};
    while (spent < std::chrono::milliseconds(200)) {
        for (const std::string& url : flood.urls) {
            hits += index.Match(url.c_str(), buffer) ? 1u : 0u;
        }
        ++rounds;
        spent = Clock::now() - start;
    }
    figures.hits = hits / rounds;
    figures.scanNs = std::chrono::duration<double, std::nano>(spent).count() /
                     static_cast<double>(flood.urls.size() * rounds);
    return figures;
}

void Row(const char* name, const FloodList& flood, const ListHashKey* madeFor)
{
    const Figures hostile = Measure(flood, nullptr);
    const Figures random = Measure(pelorin_test::RandomLike(flood, 11), nullptr);
    std::printf("| %s | %zu | %zu of %zu | %.1f | %.1f | %.2f | %.0f | %.0f | %.2f |", name,
                flood.entries.size(), hostile.hits, flood.urls.size(), hostile.loadMs,
                random.loadMs, hostile.loadMs / random.loadMs, hostile.scanNs, random.scanNs,
                hostile.scanNs / random.scanNs);
    if (madeFor != nullptr) {
        const Figures known = Measure(flood, madeFor);
        std::printf(" %.1f | %.0f |\n", known.loadMs, known.scanNs);
    } else {
        std::printf(" - | - |\n");
    }
    std::fflush(stdout);
}

} // namespace

int main()
{
    const ListHashKey& guessed = pelorin_test::kGuessedKey;
    std::printf("Flooding the prepared tables (load: median of 3 builds of the prepared list; "
                "scan: mean per URL, hits on every tenth entry and as many misses)\n\n");
    std::printf(
        "| input | entries | URLs matched | load ms | random twin load ms | ratio | scan ns |"
        " random twin scan ns | ratio | load ms, key known | scan ns, key known |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    Row("runs on one home slot of the unkeyed hash", pelorin_test::ClusteredRuns(100000, nullptr),
        nullptr);
    Row("runs on one home slot of GramHash, guessed key",
        pelorin_test::ClusteredRuns(100000, &guessed), &guessed);
    Row("segment keys on one home slot of SegmentHash, guessed key",
        pelorin_test::ClusteredSegments(100000, guessed), &guessed);
    Row("tail keys that share a long tail", pelorin_test::SharedTails(100000), nullptr);
    Row("literals of one unkeyed FNV-1a hash", pelorin_test::OneFnvHash(65536), nullptr);
    Row("literals on one home slot of LiteralHash, guessed key",
        pelorin_test::ClusteredLiterals(65536, guessed), &guessed);
    Row("host entries on one home slot of the host table, guessed key",
        pelorin_test::ClusteredHosts(65536, guessed), &guessed);
    Row("host entries that share one suffix", pelorin_test::SharedSuffixHosts(1000000), nullptr);
    return 0;
}
