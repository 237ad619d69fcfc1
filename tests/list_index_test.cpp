// The prepared list read by many scans at once, and scans that visit more
// slots and try more entries than a scan's own memory holds: the answers are
// those of the straight walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "flood_lists.h"
#include "host_table.h"
#include "list_index.h"
#include "list_pair.h"
#include "reference.h"
#include "rule_list.h"
#include "text.h"

using namespace pelorin;

namespace {

struct Answer {
    bool matched = false;
    std::string buffer;
    MatchInfo info;
};

Answer Straight(const RuleList& list, const std::string& url)
{
    char buffer[kMatchedRuleSize] = {};
    Answer answer;
    answer.matched = reference::MatchList(list, url.c_str(), buffer, &answer.info);
    answer.buffer = buffer;
    return answer;
}

bool SameAnswer(const ListIndex& index, const std::string& url, const Answer& expected)
{
    char buffer[kMatchedRuleSize] = {};
    MatchInfo info;
    const bool matched = index.Match(url.c_str(), buffer, &info);
    return matched == expected.matched && expected.buffer == buffer &&
           (!matched || (info.index == expected.info.index && info.form == expected.info.form));
}

// The pair's answer against the walk of the allow list, then the block list.
bool SamePairAnswer(const ListPair& pair, const RuleList& allow, const RuleList& block,
                    const std::string& url)
{
    const Answer allowed = Straight(allow, url);
    const Answer& expected = allowed.matched ? allowed : Straight(block, url);
    char buffer[kMatchedRuleSize] = {};
    MatchInfo info;
    const Verdict verdict = pair.Match(url.c_str(), buffer, &info);
    const Verdict expectedVerdict = allowed.matched    ? VERDICT_WHITE
                                    : expected.matched ? VERDICT_BLACK
                                                       : VERDICT_NONE;
    return verdict == expectedVerdict && expected.buffer == buffer &&
           (verdict == VERDICT_NONE ||
            (info.index == expected.info.index && info.form == expected.info.form));
}

// Entries "*tNNN*" and "http://NNN.tNNN/*" sharing runs, literals, and entries
// with no run of four bytes; URLs that hold many of the runs, many times.
struct Crowd {
    Crowd()
    {
        for (int i = 0; i < 600; ++i) {
            const std::string n = std::to_string(1000 + i);
            entries.push_back("*t" + n + "x*");
            entries.push_back("http://" + n + ".t" + n + "/*");
            entries.push_back("http://site" + n + ".test/");
        }
        entries.push_back("*a?b*");
        entries.push_back("*t1599y*");
        for (const std::string& entry : entries) {
            EXPECT_TRUE(list.Append(entry.c_str()));
        }
        std::string all = "http://";
        for (int i = 0; i < 600; ++i) {
            all += "t" + std::to_string(1000 + (i * 7) % 600) + (i % 5 == 0 ? "y" : "z");
        }
        urls = {all,
                all + all + "t1599x",
                "http://1234.t1234/a",
                "site1001.test",
                "azb/",
                std::string(3000, 't') + "t1599y",
                all + "http://1001.t1001/"};
        for (std::size_t i = 0; i < 20; ++i) {
            urls.push_back(urls[i % 4] + "t" + std::to_string(1000 + i * 29) + "x");
        }
    }
    std::vector<std::string> entries;
    RuleList list;
    std::vector<std::string> urls;
};

TEST(ListIndex, ScansBeyondTheScansOwnMemoryAnswerAsTheWalk)
{
    const Crowd crowd;
    ListIndex index;
    ASSERT_TRUE(index.Build(crowd.list, pelorin_test::RandomKey()));
    for (const std::string& url : crowd.urls) {
        EXPECT_TRUE(SameAnswer(index, url, Straight(crowd.list, url))) << url.substr(0, 80);
    }
}

// A filed run at every place of URLs of every length up to well past the
// bytes a wide step of eight probes reads, in either case and beside bytes
// from 0x80 up: lists with runs of four bytes, probed at every position, and
// lists whose runs allow a probe every two, three, four and eight positions
// (runs that allow five to seven are probed every four).
struct RunCase {
    std::vector<const char*> entries;
    std::vector<const char*> runs;
};

const RunCase kRunCases[] = {
    {{"*bcDe*", "*\351Ab\351*", "http://*.host.test/*", "zz?z", "*q/"},
     {"BcdE", "\351aB\351", ".HOST.test/", "zzzz", "q"}},
    {{"*bcDef*", "*\351Ab\351c*", "http://*.host.test/*"},
     {"BcdEF", "\351aB\351C", "x.HOST.test/"}},
    {{"*bcDefg*", "*\351Ab\351cd*", "http://*.host.test/*"},
     {"BcdEFg", "\351aB\351CD", "z.Host.test/"}},
    {{"*bcDefgh*", "*\351Ab\351cde*", "http://*.host.test/*", "*://*.ab.cdefgh/*"},
     {"BcdEFgH", "\351aB\351CDe", "s.HOST.TEST/", "http://w.ab.cdefgh/"}},
    {{"*bcDefghi*", "*\351Ab\351cdef*"}, {"BcdEFgHI", "\351aB\351CDEF"}},
    {{"*bcDefghijkl*", "*\351Ab\351cdefghi*", "http://*.host.test/*"},
     {"BcdEFgHIJKL", "\351aB\351CDEFGHI", "s.HOST.TEST/"}},
};

// One test per list, which runs alone under valgrind.
class EveryPlaceOfARun : public testing::TestWithParam<std::size_t> {};

TEST_P(EveryPlaceOfARun, AnswersAsTheWalk)
{
    // The list alone, as the block list after the last and as the allow
    // list before the first: a pair probes at the smaller stride of the two.
    const std::size_t count = std::size(kRunCases);
    const std::size_t i = GetParam();
    const ListHashKey key = pelorin_test::RandomKey();
    RuleList lists[std::size(kRunCases)];
    ListIndex indexes[std::size(kRunCases)];
    for (std::size_t k = 0; k < count; ++k) {
        for (const char* entry : kRunCases[k].entries) {
            ASSERT_TRUE(lists[k].Append(entry));
        }
        ASSERT_TRUE(indexes[k].Build(lists[k], key));
    }
    ListPair first;
    ListPair last;
    ASSERT_TRUE(first.Build(indexes[count - 1], indexes[i]));
    ASSERT_TRUE(last.Build(indexes[i], indexes[0]));
    // Past two wide steps of the widest stride, which reads 64 bytes.
    const std::size_t longest = i + 1 == count ? 144 : 100;
    for (std::size_t length = 0; length <= longest; ++length) {
        for (const char* run : kRunCases[i].runs) {
            for (std::size_t at = 0; at <= length; ++at) {
                std::string url(length, length % 2 == 0 ? 'z' : 'y');
                url.replace(at, std::string(run).size(), run);
                url.resize(std::max(length, std::string(run).size()));
                EXPECT_TRUE(SameAnswer(indexes[i], url, Straight(lists[i], url))) << url;
                EXPECT_TRUE(SamePairAnswer(first, lists[count - 1], lists[i], url)) << url;
                EXPECT_TRUE(SamePairAnswer(last, lists[i], lists[0], url)) << url;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ListIndex, EveryPlaceOfARun,
                         testing::Range(std::size_t{0}, std::size(kRunCases)));

// Entries filed by a segment key (a "." or "/", bytes without "/", a "/"),
// beside the cases that the key must not miss or must not take for itself:
// "." and "/" inside a "*" part, "?" beside a delimiter, letter case, entries
// without a "/" of their own, all wildcards, keys longer than are filed, and
// entries that share a long prefix.
struct DomainCase {
    std::vector<std::string> entries;
    // A URL with more keys filed than a scan keeps for later, whose last
    // key's entry comes first, and the URL itself as a literal entry last.
    std::vector<std::string> crowded;
    std::vector<std::string> urls;
};

DomainCase DomainEntries()
{
    DomainCase c;
    const std::string host = "host.test";
    c.entries = {"*." + host + "/*",
                 host + "/*",
                 "http://" + host + "/*",
                 "https://*." + host + "/*",
                 "*://*." + host + "/*",
                 "*" + host + "/*",
                 "*://" + host + "/*",
                 "http://?ost.test/*",
                 "*.h?st.test/*",
                 "*.host.tes?/*",
                 "*?.host.test/*",
                 "*.host.test?*",
                 "*/x.y*/z/*",
                 "http://*/*.deep.test",
                 "*.HoSt.CaSe/*",
                 "*.no.slash",
                 "no.slash.either",
                 "*",
                 "?*?",
                 "**/*",
                 "*." + std::string(100, 'k') + ".test/*",
                 "*.a/*",
                 "/ab/*",
                 "*./*"};
    // Bytes whose low six bits are all zero end these keys.
    for (const char* entry : {"*x@@@/*", "http://*.a``@/*", "*\xC0\x80\x80/*"}) {
        c.entries.emplace_back(entry);
    }
    // Their first run has no key: a later run's is filed.
    for (const char* entry : {"login?x.host.test/*", "login?xhost.test/*", "login?xhosttest/*"}) {
        c.entries.emplace_back(entry);
    }
    std::string keys = "x";
    c.crowded.emplace_back("*/d9/*");
    for (int n = 0; n < 10; ++n) {
        keys += "/d" + std::to_string(n);
        if (n < 9) {
            c.crowded.push_back("*/d" + std::to_string(n) + "/*");
        }
    }
    keys += "/y";
    c.crowded.push_back("http://" + keys);
    const std::string prefix = "http://" + std::string(200, 'p');
    for (int n = 0; n < 40; ++n) {
        c.entries.push_back(prefix + "." + std::to_string(n) + "/*");
    }
    for (const std::string& hostUrl :
         std::vector<std::string>{host,
                                  "HOST.TEST/",
                                  "http://host.test",
                                  "https://www.host.test/a/b",
                                  "http://x.host.test.evil/",
                                  "www.host.test/",
                                  "//host.test/",
                                  "http://host.test.",
                                  ".host.test",
                                  "/host.test/",
                                  "xhost.test/",
                                  "http://zost.test/q",
                                  "a.hXst.test/",
                                  "a.host.tesz/",
                                  "?.host.test/",
                                  "a.host.test!",
                                  "w/x.yy/z/",
                                  "http://a/b.deep.test/",
                                  "s.host.case/",
                                  "m.no.slash",
                                  "no.slash.either/",
                                  "NO.SLASH.EITHER",
                                  "e.a/",
                                  "/ab/",
                                  "./",
                                  "q.x@@@/",
                                  "y.a``@/b",
                                  "z\xC0\x80\x80/",
                                  "login.x.host.test/a",
                                  "loginZx.HOST.test/a/b",
                                  "login-xhost.test/b",
                                  "login_xhosttest/b",
                                  "logiN.y.host.test/c",
                                  "loginxxhosttesT/d",
                                  "http://" + std::string(100, 'k') + ".test/",
                                  "x." + std::string(100, 'K') + ".test/y",
                                  prefix + ".17/",
                                  prefix + ".17",
                                  prefix + ".41/",
                                  "http://" + std::string(199, 'p') + ".3/",
                                  keys}) {
        c.urls.push_back(hostUrl);
        c.urls.push_back("http://" + hostUrl);
        c.urls.push_back("HTTPS://" + hostUrl + "/");
    }
    // Every length to 100 KB, of one repeated delimiter or letter.
    for (const std::size_t length :
         {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{63},
          std::size_t{64}, std::size_t{65}, std::size_t{4096}, std::size_t{100000}}) {
        for (const char byte : {'.', '/', 'k', '*'}) {
            c.urls.emplace_back(length, byte);
        }
        std::string dotted;
        while (dotted.size() < length) {
            dotted += dotted.size() % 64 == 63 ? "/" : ".";
        }
        c.urls.push_back(dotted);
        c.urls.push_back(dotted + ".host.test/");
    }
    return c;
}

TEST(ListIndex, SegmentKeysAnswerAsTheWalk)
{
    const DomainCase c = DomainEntries();
    // Each entry alone, where it decides, and all of them, where the first
    // that matches must win.
    std::vector<std::vector<std::string>> lists;
    for (const std::string& entry : c.entries) {
        lists.push_back({entry});
    }
    lists.push_back(c.entries);
    lists.push_back(c.crowded);
    // And paired, as block list, with an allow list of a key and a run.
    const ListHashKey key = pelorin_test::RandomKey();
    RuleList allow;
    for (const char* entry : {"*.host.test/allowed*", "*kkkkkk*"}) {
        ASSERT_TRUE(allow.Append(entry));
    }
    ListIndex allowIndex;
    ASSERT_TRUE(allowIndex.Build(allow, key));
    for (const std::vector<std::string>& entries : lists) {
        RuleList list;
        for (const std::string& entry : entries) {
            ASSERT_TRUE(list.Append(entry.c_str()));
        }
        ListIndex index;
        ListPair pair;
        ASSERT_TRUE(index.Build(list, key));
        ASSERT_TRUE(pair.Build(allowIndex, index));
        for (const std::string& url : c.urls) {
            EXPECT_TRUE(SameAnswer(index, url, Straight(list, url)))
                << entries.front() << " " << url.substr(0, 80);
            EXPECT_TRUE(SamePairAnswer(pair, allow, list, url))
                << entries.front() << " " << url.substr(0, 80);
        }
    }
}

// Two forms of one length, made by make from a random number, whose hashes
// under key meet in all the bits a slot keeps.
template <typename Make>
std::pair<std::string, std::string> MeetingForms(const ListHashKey& key, Make make)
{
    // A size of 2^32 keeps every bit of the check; a 32-bit size_t keeps
    // 31 of them, and a pair that meets there may differ in the last.
    const std::size_t size = std::size_t{1} << (sizeof(std::size_t) >= 8 ? 32 : 31);
    std::unordered_map<std::size_t, std::string> seen;
    std::mt19937_64 random(12);
    for (;;) {
        const std::string value = make(random());
        std::string form = value;
        UpperAscii(&form[0], form.size());
        const auto held =
            seen.emplace(HostTable::HomeSlot(key, form.data(), form.size(), size), value);
        if (!held.second && held.first->second != value) {
            return {held.first->second, value};
        }
    }
}

// Host values whose hashes meet, names and addresses: the table must still
// tell them apart, when it files them and when a scan looks one up.
TEST(ListIndex, HostEntriesWhoseHashesMeetAreToldApart)
{
    ListHashKey key{};
    key.hostSeed = 0x5EED5EED5EED5EEDu;
    const auto name = [](std::uint64_t bits) {
        std::string text = "c";
        for (int i = 0; i < 9; ++i, bits /= 36) {
            text += "abcdefghijklmnopqrstuvwxyz0123456789"[bits % 36];
        }
        return text + ".test";
    };
    const auto address = [](std::uint64_t bits) {
        std::string text;
        for (int i = 0; i < 4; ++i, bits >>= 8) {
            text += (i != 0 ? ".1" : "1") + std::to_string(10 + bits % 90);
        }
        return text;
    };
    for (const auto& [first, second] : {MeetingForms(key, name), MeetingForms(key, address)}) {
        for (const std::vector<std::string>& entries :
             {std::vector<std::string>{first}, std::vector<std::string>{first, second},
              std::vector<std::string>{second, first}}) {
            RuleList list;
            for (const std::string& entry : entries) {
                ASSERT_TRUE(list.AppendHost(entry.c_str()));
            }
            ListIndex index;
            ASSERT_TRUE(index.Build(list, key));
            for (const std::string& host : {first, second}) {
                for (const std::string& url :
                     {"http://" + host + "/", "http://www." + host + "/"}) {
                    EXPECT_TRUE(SameAnswer(index, url, Straight(list, url)))
                        << entries.front() << " " << url;
                }
            }
        }
    }
}

// URLs of lengths from 0 to 100 KB, of one repeated byte, and holding every
// run the lists filed: a pair answers as the walk of each list in turn.
TEST(ListIndex, PairAnswersAsTheWalkOnBadInput)
{
    const Crowd crowd;
    RuleList allow;
    for (const char* entry : {"*.allowed-host.test/*", "*://*.trusted.example/*", "*t1234x*",
                              "https://exactly.this/page", "*zzzzzzz*"}) {
        ASSERT_TRUE(allow.Append(entry));
    }
    const ListHashKey key = pelorin_test::RandomKey();
    ListIndex allowIndex;
    ListIndex blockIndex;
    ListPair pair;
    ASSERT_TRUE(allowIndex.Build(allow, key));
    ASSERT_TRUE(blockIndex.Build(crowd.list, key));
    ASSERT_TRUE(pair.Build(allowIndex, blockIndex));
    std::string everyRun = "http://";
    for (const std::string& entry : crowd.entries) {
        everyRun += entry;
    }
    std::vector<std::string> urls = {everyRun, everyRun + "x.allowed-host.test/"};
    for (const std::size_t length :
         std::vector<std::size_t>{0, 1, 3, 4, 5, 31, 32, 33, 4095, 4096, 4097, 65536, 102400}) {
        for (const char byte : {'z', 't', '/', '*', '\377'}) {
            urls.emplace_back(length, byte);
        }
        urls.push_back(std::string(length, 'y') + "t1599y");
        urls.push_back("http://a.trusted.example/" + std::string(length, 'q'));
    }
    for (const std::string& url : urls) {
        EXPECT_TRUE(SamePairAnswer(pair, allow, crowd.list, url)) << url.substr(0, 80);
    }
}

// A pair takes the URL's hashes once for both lists: lists prepared with
// two keys are not paired.
TEST(ListIndex, PairNeedsListsOfOneKey)
{
    RuleList allow;
    RuleList block;
    ASSERT_TRUE(allow.Append("http://allowed.test/"));
    ASSERT_TRUE(block.Append("http://blocked.test/"));
    const ListHashKey key = pelorin_test::RandomKey();
    ListIndex allowIndex;
    ListIndex blockIndex;
    ASSERT_TRUE(allowIndex.Build(allow, key));
    ASSERT_TRUE(blockIndex.Build(block, pelorin_test::RandomKey()));
    ListPair pair;
    EXPECT_FALSE(pair.Build(allowIndex, blockIndex));
    ASSERT_TRUE(blockIndex.Build(block, key));
    ASSERT_TRUE(pair.Build(allowIndex, blockIndex));
    char buffer[kMatchedRuleSize] = {};
    EXPECT_EQ(pair.Match("http://blocked.test/", buffer), VERDICT_BLACK);
}

TEST(ListIndex, ManyThreadsScanOneIndexAtOnce)
{
    const Crowd crowd;
    ListIndex index;
    ASSERT_TRUE(index.Build(crowd.list, pelorin_test::RandomKey()));
    std::vector<Answer> expected;
    for (const std::string& url : crowd.urls) {
        expected.push_back(Straight(crowd.list, url));
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    threads.reserve(8);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 4; ++round) {
                for (std::size_t u = 0; u < crowd.urls.size(); ++u) {
                    const std::size_t k = (u + static_cast<std::size_t>(t)) % crowd.urls.size();
                    if (!SameAnswer(index, crowd.urls[k], expected[k])) {
                        ++wrong;
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
