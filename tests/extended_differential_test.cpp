// ExtendedLookalikeIndex against its straight reading over random lists and
// URLs built to nearly imitate an entry: a few million cases, in shards that
// CTest runs side by side. PELORIN_DIFFERENTIAL_CASES scales them down.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "extended_index.h"
#include "extended_reference.h"
#include "rule_list.h"
#include "test_random.h"
#include "text.h"

using namespace pelorin;

namespace {

using pelorin_test::Random;

// Shard numbers 0 to 7 go into the random seed, and a case count from the environment is divided
// by this number.
constexpr std::size_t kShards = 8;
// At 100 URLs a list, 8 shards of 4000 lists give 3.2 million cases.
constexpr std::size_t kListsPerShard = 4000;

// Takes the table by reference so that N is deduced from it; a plain pointer would not compile
// here.
template <std::size_t N> const char* Pick(Random& random, const char* const (&pieces)[N])
{
    return pieces[random.Below(N)];
}

// Holds both sides of the swaps in Mutate, such as rn and m or cl and d, so that swaps often find
// something to replace.
const char* const kEntryPieces[] = {"rn", "m", "vv", "w",  "cl", "d", "o", "0", "l",
                                    "1",  "i", "e",  "ab", "-",  ".", "x", "c", "n"};
const char* const kEndings[] = {"", ".com", ".co", ".net", "."};
// Beside whole escapes (%41 is A, %2e a dot) stand cut ones, % and %0, whose reading depends on
// the bytes that happen to follow.
const char* const kNoise[] = {"-", ".",  "x", "e", "m",    "rn", "1",  "%41", "%2e",
                              "%", "%0", "@", ":", "\xC9", "vv", "cl", "A"};

std::string Entry(Random& random)
{
    std::string entry;
    for (std::size_t i = 1 + random.Below(6); i > 0; --i) {
        entry += Pick(random, kEntryPieces);
    }
    return entry + Pick(random, kEndings);
}

// One small change of the kinds the test knows, or any other.
void Mutate(Random& random, std::string& host)
{
    // May equal the size, which insert takes as the end; the cases that read or change an existing
    // byte check for that first. An earlier change can have emptied the host.
    const std::size_t at = host.empty() ? 0 : random.Below(host.size() + 1);
    switch (random.Below(9)) {
    case 0:
        host.insert(at, Pick(random, kNoise));
        break;
    case 1:
        if (at < host.size()) {
            host.erase(at, 1);
        }
        break;
    case 2:
        if (at < host.size()) {
            host.insert(at, 1, host[at]);
        }
        break;
    case 3:
        host.insert(at, "-");
        break;
    case 4:
        host += random.OneIn(2) ? ".evil.example" : "-secure.example";
        break;
    case 5:
        host = (random.OneIn(2) ? "www." : "a.b.") + host;
        break;
    case 6: {
        const char* const swaps[][2] = {{"m", "rn"}, {"rn", "m"}, {"w", "vv"}, {"d", "cl"},
                                        {"l", "1"},  {"o", "0"},  {"i", "l"}};
        const auto& swap = swaps[random.Below(sizeof(swaps) / sizeof(swaps[0]))];
        const std::size_t found = host.find(swap[0]);
        // Only the first occurrence is swapped, and a host without it stays as it was: rn to m
        // turns modern into modem.
        if (found != std::string::npos) {
            host.replace(found, std::string(swap[0]).size(), swap[1]);
        }
        break;
    }
    case 7:
        if (at < host.size()) {
            // Flips the case of an ASCII letter but turns a dot (0x2E) into 0x0E. No piece
            // contains a space, so this cannot write a NUL that would end the URL early.
            host[at] = static_cast<char>(host[at] ^ 0x20);
        }
        break;
    default:
        host += "..";
        break;
    }
}

// Needs at least one entry. One host in ten is drawn afresh; the others start from a listed entry.
// Either then gets zero to two changes.
std::string Url(Random& random, const std::vector<std::string>& entries)
{
    std::string host = random.OneIn(10) ? Entry(random) : entries[random.Below(entries.size())];
    for (std::size_t i = random.Below(3); i > 0; --i) {
        Mutate(random, host);
    }
    const char* const schemes[] = {"http://", "HTTPS://", "//", "x:/"};
    // The repeated empty strings weight the draw: half the URLs carry no user information, and
    // three in seven no port.
    const char* const users[] = {"", "", "", "u@", "a@b@", "u:p@"};
    const char* const ports[] = {"", "", "", ":80", ":", ":8x", ":1:2"};
    const char* const ends[] = {"", "/", "\\x", "?q", "#f", "/p@q.com"};
    return std::string(Pick(random, schemes)) + Pick(random, users) + host + Pick(random, ports) +
           Pick(random, ends);
}

// A setting of 80000 gives 80000 / 8 / 100 + 1 = 101 lists a shard. The added one keeps a small or
// unreadable number from running no list at all.
std::size_t ListsPerShard()
{
    const char* cases = std::getenv("PELORIN_DIFFERENTIAL_CASES");
    // The variable counts cases over every shard; each list has about 100.
    return cases != nullptr ? std::strtoul(cases, nullptr, 10) / kShards / 100 + 1 : kListsPerShard;
}

class ExtendedDifferential : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ExtendedDifferential, IndexAnswersAsTheStraightReading)
{
    // A fixed seed for each shard gives the shards different cases and lets a failing one be run
    // again.
    Random random(0x5EED0000 + GetParam());
    for (std::size_t list = ListsPerShard(); list > 0; --list) {
        std::vector<std::string> entries;
        RuleList rules;
        for (std::size_t i = 1 + random.Below(6); i > 0; --i) {
            // An entry that extends the first one by a byte makes entries compete for the same
            // URL. It can be drawn twice, so duplicates occur too.
            entries.push_back(random.OneIn(4) && !entries.empty() ? entries[0] + "x"
                                                                  : Entry(random));
            // Appending in step with entries keeps both numberings equal, which the index and
            // buffer checks below depend on.
            ASSERT_TRUE(rules.Append(entries.back().c_str()));
        }
        ExtendedLookalikeIndex index;
        ASSERT_TRUE(index.Build(rules));
        for (std::size_t c = 0; c < 100; ++c) {
            const std::string url = Url(random, entries);
            char buffer[kMatchedRuleSize] = {};
            MatchInfo info;
            const int found = index.Match(url.c_str(), buffer, 3, &info);
            const pelorin_reference::ExtendedAnswer answer =
                pelorin_reference::MatchExtended(entries, url);
            // Compares misses as well as hits; the details are compared only after a hit.
            ASSERT_EQ(found != 0, answer.found) << url << " against " << entries[0];
            if (found != 0) {
                ASSERT_EQ(info.index, answer.index) << url;
                ASSERT_EQ(info.lookalike.kind, answer.kind) << url;
                ASSERT_EQ(info.lookalike.nameStart, answer.nameStart) << url;
                ASSERT_EQ(std::string(buffer), entries[answer.index]) << url;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, ExtendedDifferential, ::testing::Range<std::size_t>(0, kShards));

} // namespace
