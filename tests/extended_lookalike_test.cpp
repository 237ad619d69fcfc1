// The extended lookalike test: the browser's host form, each kind with its
// hits and near misses, the prepared index against the straight reading.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "extended_index.h"
#include "extended_lookalike.h"
#include "extended_reference.h"
#include "rule_list.h"
#include "text.h"

using namespace pelorin;

namespace {

// One row of the host table. The host text is compared only when BrowserHost answers zero or more,
// so rows that expect kNoHost or kIpLiteralHost leave it empty.
struct HostCase {
    const char* url;
    int expected; // a length, kNoHost or kIpLiteralHost
    const char* host;
};

TEST(BrowserHost, ReadsTheHostABrowserWouldConnectTo)
{
    // Rows worth tracing: in a@b@c:1 the last @ ends the user information, which leaves C. %61 is
    // decoded to A, while the cut-off %6, the malformed %zz and the encoded zero byte %00 stay as
    // written, so ex%00a keeps six characters. The byte C9 passes through unfolded. A last label
    // that is a number makes example.com.123. an IP literal, but 123.example is a plain name.
    const HostCase cases[] = {
        {"http://examp1ebank.com/login", 15, "EXAMP1EBANK.COM"},
        {"http://examp1ebank.com:8443/", 15, "EXAMP1EBANK.COM"},
        {"http://wallet@examp1ebank.com/", 15, "EXAMP1EBANK.COM"},
        {"http://examp1ebank.com./", 15, "EXAMP1EBANK.COM"},
        {"http://examp1ebank.com\\login", 15, "EXAMP1EBANK.COM"},
        {"http://EXAMP1EBANK.COM?utm=1", 15, "EXAMP1EBANK.COM"},
        {"http://examp1ebank.com#top", 15, "EXAMP1EBANK.COM"},
        {"http://a@b@c:1/", 1, "C"},
        {"http://host:/", 4, "HOST"},
        {"http://ex%61mple.com/", 11, "EXAMPLE.COM"},
        {"http://ex%6/", 4, "EX%6"},
        {"http://ex%zz%/", 6, "EX%ZZ%"},
        {"http://ex%00a/", 6, "EX%00A"},
        {"http://.../", 0, ""},
        {"http:///path", 0, ""},
        {"http://\xC9x.com/", 6, "\xC9X.COM"},
        {"no host here", kNoHost, ""},
        {"http://a@b@c:1:2/", kNoHost, ""},
        {"http://host:8o/", kNoHost, ""},
        {"http://[::1]:80/", kIpLiteralHost, ""},
        {"http://198.51.100.23/", kIpLiteralHost, ""},
        {"http://0x7f000001/", kIpLiteralHost, ""},
        {"http://example.com.123./", kIpLiteralHost, ""},
        {"http://123.example/", 11, "123.EXAMPLE"},
    };
    for (const HostCase& c : cases) {
        char host[kHostBufferSize];
        const int length = BrowserHost(c.url, host);
        EXPECT_EQ(length, c.expected) << c.url;
        // An empty host still has to leave a terminated buffer, so length 0 takes this branch too.
        if (length >= 0) {
            EXPECT_EQ(std::string(host, static_cast<std::size_t>(length)), c.host) << c.url;
            EXPECT_EQ(host[length], '\0') << c.url;
        }
        const pelorin_reference::HostForm form = pelorin_reference::BrowserHostOf(c.url);
        EXPECT_EQ(form.ok, length > 0) << c.url;
        EXPECT_EQ(form.ipLiteral, length == kIpLiteralHost) << c.url;
    }
}

TEST(BrowserHost, LongHostsAndLabels)
{
    // A label of 70 characters is over the 63 that DNS allows, yet it is read whole: 70 plus the
    // four of .com gives 74.
    const std::string label(70, 'a');
    const std::string longHost = std::string(1100, 'b');
    char host[kHostBufferSize];
    EXPECT_EQ(BrowserHost(("http://" + label + ".com/").c_str(), host), 74);
    // Only the URL's first 1023 bytes are read: 1021 after "//".
    EXPECT_EQ(BrowserHost(("//" + longHost).c_str(), host), 1021);
    // The dots fill the window exactly, two slashes and 1021 dots making 1023 bytes, and all of
    // them are dropped as trailing dots, which leaves an empty host rather than kNoHost.
    EXPECT_EQ(BrowserHost(("//" + std::string(1021, '.')).c_str(), host), 0);
}

struct KindCase {
    const char* host; // written into URLs of several shapes
    int kind;         // KIND_NONE for a near miss
};

// Each host in both letter cases, bare, with a port, with user information,
// under a subdomain and with all of these together.
std::vector<std::string> Shapes(const std::string& host)
{
    std::string lower = host;
    std::string upper = host;
    for (std::size_t i = 0; i < host.size(); ++i) {
        // The cast matters because std::tolower is undefined for a negative char, which a byte
        // above 127 can be.
        lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(host[i])));
        upper[i] = FoldAscii(host[i]);
    }
    std::vector<std::string> urls;
    for (const std::string& h : {lower, upper}) {
        urls.push_back("http://" + h + "/");
        urls.push_back("https://" + h + ":8443/login");
        urls.push_back("http://wallet@" + h + "?utm=1");
        urls.push_back("http://www." + h + "./#top");
        urls.push_back("http://a@b@login." + h + ":80\\x");
    }
    return urls;
}

// The five entries cover different needs: a long name, one with a hyphen, one that itself contains
// rn, and names of three and two letters for the length limits. Their order fixes the indexes that
// the tests read, examplebank.com being 0.
class KindTable : public ::testing::Test {
  protected:
    void SetUp() override
    {
        for (const char* entry :
             {"examplebank.com", "wallet-online.net", "modern.org", "ups.com", "hp.com"}) {
            ASSERT_TRUE(m_list.Append(entry));
        }
        ASSERT_TRUE(m_index.Build(m_list));
    }

    // Runs every shape of each host through the prepared index and through the reference, and
    // holds both to the same expected kind, so a case fails if either one drifts.
    void Expect(const std::vector<KindCase>& cases)
    {
        std::vector<std::string> entries;
        for (std::size_t i = 0; i < m_list.Count(); ++i) {
            entries.emplace_back(m_list.At(i));
        }
        for (const KindCase& c : cases) {
            for (const std::string& url : Shapes(c.host)) {
                char buffer[kMatchedRuleSize] = {};
                MatchInfo info;
                const int found = m_index.Match(url.c_str(), buffer, 3, &info);
                // The evidence is read only after a match; without one the kind counts as
                // KIND_NONE.
                EXPECT_EQ(found != 0 ? info.lookalike.kind : KIND_NONE, c.kind) << url;
                const pelorin_reference::ExtendedAnswer answer =
                    pelorin_reference::MatchExtended(entries, url);
                EXPECT_EQ(answer.found ? answer.kind : KIND_NONE, c.kind) << url;
                if (found != 0) {
                    // The rule comes back in the list's own spelling, lower case here, although
                    // BrowserHost gives hosts in upper case.
                    EXPECT_STREQ(buffer, m_list.At(info.index)) << url;
                }
            }
        }
    }

    RuleList m_list;
    ExtendedLookalikeIndex m_index;
};

TEST_F(KindTable, SameLength)
{
    // Equal length is not enough: 1 for l and 0 for o are accepted, even both in one name, but d
    // for e is not. The entry itself is no lookalike either.
    Expect({{"examp1ebank.com", KIND_SAME_LENGTH},
            {"examp1ebank.c0m", KIND_SAME_LENGTH},
            {"exampldbank.com", KIND_NONE},
            {"examplebank.com", KIND_NONE}});
}

TEST_F(KindTable, Confusable)
{
    // A pair may stand on either side: exarnplebank has rn where the entry has m, and modem has m
    // where modern has rn. It can also go with single swaps, as in exampiebank.c0rn, which has i
    // for l, 0 for o and rn for m. An unlike letter elsewhere, as in exarnplebamk, rules the host
    // out.
    Expect({{"exarnplebank.com", KIND_CONFUSABLE},
            {"wallet-onIine.net", KIND_SAME_LENGTH},
            {"vvallet-online.net", KIND_CONFUSABLE},
            {"exampiebank.c0rn", KIND_CONFUSABLE},
            {"modem.org", KIND_CONFUSABLE},
            {"exarnp1e8ank.com", KIND_NONE},
            {"exarnplebamk.com", KIND_NONE}});
}

TEST_F(KindTable, OneCharacter)
{
    // An added hyphen is KIND_HYPHEN even beside another hyphen, as in wallet--online, while a
    // missing one is simply KIND_DROPPED. Two letters changing places, or two edits at once, give
    // no match. Length limits differ by kind: upps is still a doubling of ups, though cups is not
    // reported as an insertion.
    Expect({{"example-bank.com", KIND_HYPHEN},
            {"examplebankk.com", KIND_DOUBLED},
            {"examplebanks.com", KIND_INSERTED},
            {"examplbank.com", KIND_DROPPED},
            {"walletonline.net", KIND_DROPPED},
            {"wallet--online.net", KIND_HYPHEN},
            {"exampelbank.com", KIND_NONE},
            {"example-banks.com", KIND_NONE},
            {"exmplbank.com", KIND_NONE},
            // Too short an entry to be told from everyday names by one byte.
            {"cups.com", KIND_NONE},
            {"up.com", KIND_NONE},
            {"upps.com", KIND_DOUBLED},
            {"hpp.com", KIND_NONE},
            {"h-p.com", KIND_NONE}});
}

TEST_F(KindTable, Embedded)
{
    // The entry must begin at a label and be followed by a dot or a hyphen. In
    // examplebank.community the next character is m, and in myexamplebank.com.example the entry
    // starts inside a label, so neither matches.
    Expect({{"examplebank.com.verify-login.net", KIND_EMBEDDED},
            {"examplebank.com-secure.info", KIND_EMBEDDED},
            {"wallet-online.net.example", KIND_EMBEDDED},
            {"examplebank.community", KIND_NONE},
            {"myexamplebank.com.example", KIND_NONE},
            {"ups.com.example", KIND_EMBEDDED},
            // Too short an entry: everyday names begin with it by chance.
            {"hp.com-secure.example", KIND_NONE}});
}

TEST_F(KindTable, TheSiteAndItsSubdomainsAreNeverReported)
{
    Expect({{"examplebank.com", KIND_NONE},
            {"secure.examplebank.com", KIND_NONE},
            {"ups.com", KIND_NONE},
            {"modern.org", KIND_NONE}});
}

TEST_F(KindTable, EvidenceNamesTheTestedNameAndThePair)
{
    char buffer[kMatchedRuleSize] = {};
    MatchInfo info;
    ASSERT_EQ(m_index.Match("http://user@login.exarnplebank.com:443/", buffer, 3, &info), 1);
    EXPECT_STREQ(buffer, "examplebank.com");
    EXPECT_EQ(info.index, 0U);
    EXPECT_EQ(info.lookalike.kind, KIND_CONFUSABLE);
    // The name under test starts after LOGIN. and its six characters. The position counts from
    // that start, not from the start of the host: E, X and A come before RN, which gives 3.
    EXPECT_EQ(info.lookalike.nameStart, 6U);
    EXPECT_STREQ(info.lookalike.pair, "RN/M");
    EXPECT_EQ(info.lookalike.position, 3U);

    ASSERT_EQ(m_index.Match("http://examp1ebank.com/", buffer, 3, &info), 1);
    EXPECT_EQ(info.lookalike.kind, KIND_SAME_LENGTH);
    EXPECT_EQ(info.distance, 1);
    EXPECT_EQ(info.score, 100);
    EXPECT_STREQ(LookalikeKindName(info.lookalike.kind), "same length");
}

TEST(ExtendedIndex, AnEmptyOrUnusualListMatchesNothingItShouldNot)
{
    RuleList list;
    ExtendedLookalikeIndex index;
    char buffer[kMatchedRuleSize] = {};
    ASSERT_TRUE(index.Build(list));
    EXPECT_EQ(index.Match("http://anything.example/", buffer, 3), 0);
    // These entries have no ordinary name in them: nothing at all, one longer than the 1021
    // characters that LongHostsAndLabels reads from a URL, a lone dot, and a label between dots.
    // The URLs below sit close to the last of them.
    for (const std::string& entry :
         {std::string(), std::string(1022, 'a'), std::string("."), std::string(".a.")}) {
        ASSERT_TRUE(list.Append(entry.c_str()));
    }
    // The same index object is built a second time, so Build has to work on one that was already
    // built from an empty list.
    ASSERT_TRUE(index.Build(list));
    for (const char* url : {"http://a/", "http://./", "http://aa/", "http://b.a/"}) {
        EXPECT_EQ(index.Match(url, buffer, 3), 0) << url;
    }
    EXPECT_GT(index.MemoryBytes(), 0U);
}

} // namespace

namespace {

// Copies of an entry, letter case aside, are filed once: a list of many
// costs what one entry does, and the first copy is the one reported.
TEST(ExtendedIndex, CopiesOfAnEntryFoldAtLoad)
{
    RuleList many;
    for (int i = 0; i < 100000; ++i) {
        ASSERT_TRUE(many.Append(i % 2 == 0 ? "abcdef.com" : "ABCDEF.com"));
    }
    ASSERT_TRUE(many.Append("global.example"));
    ExtendedLookalikeIndex manyIndex;
    ASSERT_TRUE(manyIndex.Build(many));
    ExtendedLookalikeIndex withGlobal;
    RuleList two;
    ASSERT_TRUE(two.Append("abcdef.com"));
    ASSERT_TRUE(two.Append("global.example"));
    ASSERT_TRUE(withGlobal.Build(two));
    // Equal sizes show that the other 99999 copies add nothing to the index.
    EXPECT_EQ(manyIndex.MemoryBytes(), withGlobal.MemoryBytes());
    char buffer[kMatchedRuleSize] = {};
    MatchInfo info;
    ASSERT_EQ(manyIndex.Match("http://abcdxef.com/", buffer, 3, &info), 1);
    EXPECT_EQ(info.index, 0u);
    ASSERT_EQ(manyIndex.Match("http://g1obal.example/", buffer, 3, &info), 1);
    // Indexes count places in the list with the copies included, so the entry after 100000 copies
    // is 100000 and not 1.
    EXPECT_EQ(info.index, 100000u);
    // A subdomain of the listed site stays unreported whichever letter case the copy or the host
    // has.
    EXPECT_EQ(manyIndex.Match("http://www.ABCDEF.com/", buffer, 3, &info), 0);
}

// One entry's outcome is what an index of that entry alone answers, with
// the reason when it answers nothing.
TEST(ExtendedEntry, DecidesAsAnIndexOfTheOneEntry)
{
    const char* const entries[] = {"examplebank.com", "login.examplepay.net", "ups.com"};
    const char* const hosts[] = {"examp1ebank.com",
                                 "www.examplebank.com",
                                 "examplebank.com",
                                 "login.examp1epay.net",
                                 "examplepay.net",
                                 "a.b.exarnplebank.com",
                                 "examplebank.com.phish.net",
                                 "example-bank.com",
                                 "com",
                                 "cups.com",
                                 "login.examplepay.net.x",
                                 "examplebank.com.examplebank.com",
                                 "news.example"};
    // Rows follow hosts and columns follow entries. EXTENDED_FEWER_LABELS means the host has fewer
    // labels than the entry: examp1ebank.com has two against the three of login.examplepay.net. A
    // host that both begins and ends with the entry, examplebank.com.examplebank.com, counts as
    // the entry's own site and not as an embedding.
    const ExtendedEntryResult expected[][3] = {
        {EXTENDED_PASSES, EXTENDED_FEWER_LABELS, EXTENDED_NO_KIND},
        {EXTENDED_OWN_SITE, EXTENDED_NO_KIND, EXTENDED_NO_KIND},
        {EXTENDED_OWN_SITE, EXTENDED_FEWER_LABELS, EXTENDED_NO_KIND},
        {EXTENDED_NO_KIND, EXTENDED_PASSES, EXTENDED_NO_KIND},
        {EXTENDED_NO_KIND, EXTENDED_FEWER_LABELS, EXTENDED_NO_KIND},
        {EXTENDED_PASSES, EXTENDED_NO_KIND, EXTENDED_NO_KIND},
        {EXTENDED_PASSES, EXTENDED_NO_KIND, EXTENDED_NO_KIND},
        {EXTENDED_PASSES, EXTENDED_FEWER_LABELS, EXTENDED_NO_KIND},
        {EXTENDED_FEWER_LABELS, EXTENDED_FEWER_LABELS, EXTENDED_FEWER_LABELS},
        {EXTENDED_NO_KIND, EXTENDED_FEWER_LABELS, EXTENDED_NO_KIND},
        {EXTENDED_NO_KIND, EXTENDED_PASSES, EXTENDED_NO_KIND},
        {EXTENDED_OWN_SITE, EXTENDED_NO_KIND, EXTENDED_NO_KIND},
        {EXTENDED_NO_KIND, EXTENDED_FEWER_LABELS, EXTENDED_NO_KIND},
    };
    // Each entry gets an index to itself, so that no other entry can supply the match it is
    // compared with.
    for (std::size_t e = 0; e < 3; ++e) {
        RuleList list;
        ASSERT_TRUE(list.Append(entries[e]));
        ExtendedLookalikeIndex index;
        ASSERT_TRUE(index.Build(list));
        std::string upper = entries[e];
        // TestExtendedEntry is handed both names in upper case: BrowserHost has already folded the
        // host, so the entry is folded here.
        UpperAscii(&upper[0], upper.size());
        for (std::size_t h = 0; h < sizeof(hosts) / sizeof(hosts[0]); ++h) {
            const std::string url = std::string("http://") + hosts[h] + "/";
            char host[kHostBufferSize];
            const int length = BrowserHost(url.c_str(), host);
            ASSERT_GT(length, 0);
            const ExtendedEntryOutcome outcome =
                TestExtendedEntry(host, static_cast<std::size_t>(length), upper.c_str(),
                                  upper.size(), 3, LookalikeScoring());
            EXPECT_EQ(outcome.result, expected[h][e]) << hosts[h] << " " << entries[e];
            char buffer[kMatchedRuleSize] = {};
            MatchInfo info;
            const bool matched = index.Match(url.c_str(), buffer, 3, &info) != 0;
            // The three other results must all show as no match from the index, which gives no
            // reason of its own.
            EXPECT_EQ(matched, outcome.result == EXTENDED_PASSES) << hosts[h] << " " << entries[e];
            if (matched) {
                EXPECT_EQ(outcome.evidence.kind, info.lookalike.kind) << hosts[h];
                // For a.b.exarnplebank.com both must skip the four characters of A.B. before the
                // name.
                EXPECT_EQ(outcome.evidence.nameStart, info.lookalike.nameStart) << hosts[h];
            }
        }
    }
}

} // namespace
