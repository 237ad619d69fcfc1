// WildcardMatch and list matching: the worked examples and the edge cases
// that decide what a rules file author sees, for the prepared index and the
// straight walk alike.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "flood_lists.h"
#include "list_index.h"
#include "reference.h"
#include "text.h"
#include "wildcard.h"

using namespace pelorin;

namespace {

// Checks wildcard matching on three levels: single patterns through WildcardMatch, whole lists
// through a built index, and the copy that fills the matched-rule buffer. The list tests build a
// ListFixture and ask through the MatchList helper, which puts the same question to the index and
// to reference::MatchList, so each of them also tests that the two agree. The copy test needs no
// list and measures CopyMatchedRule against strncpy byte by byte.
struct WildcardCase {
    const char* text;
    const char* pattern;
    int expected;
};

TEST(WildcardMatch, FollowsTheTable)
{
    // Some rows guard near misses. "{" and "[", like \xE9 and \xC9, differ by 0x20 just as ASCII
    // letter cases do, yet must stay distinct. For "abcbd" with "a*b?", stopping the star at the
    // first b leaves "bd" over, so it has to grow to "bc" before "b?" can take "bd".
    const WildcardCase cases[] = {
        {"ABC/", "abc/", 1},
        {"ac/", "a?c/", 0},
        {"abc", "ab", 0},
        {"ab", "abc", 0},
        {"abc", "*", 1},
        {"", "**", 1},
        {"", "?", 0},
        {"ab", "ab*", 1},
        {"ab", "ab*?", 0},
        {"abcbd", "a*b?", 1},
        {"abab", "*ab", 1},
        {"abc", "a*c*d", 0},
        {"x*y", "x?y", 1},
        {"{", "[", 0},
        {"\xE9", "\xC9", 0},
        {"\xE9", "\xE9", 1},
        {"", "", 1},
        {"", "***", 1},
        {"", "a*", 0},
        {"a", "", 0},
        {"a/b", "a?b", 1},
        {"a?b", "a?b", 1},
        {"http://x/y/z/", "http://*/", 1},
        {"HTTP://SITE.TEST/", "http://site.test/", 1},
        {"aXbYb", "*X*b", 1},
        {"aXbYc", "*X*b", 0},
    };
    for (const WildcardCase& c : cases) {
        EXPECT_EQ(WildcardMatch(c.text, c.pattern), c.expected)
            << "text \"" << c.text << "\" pattern \"" << c.pattern << "\"";
    }
}

// A list and its index. MatchList answers through the index and checks that
// the straight walk agrees on the answer, the buffer and the info.
struct ListFixture {
    explicit ListFixture(const std::vector<std::string>& entries)
    {
        // The index is built from the list, so every entry has to be appended first. EXPECT is
        // used because gtest's ASSERT macros return from the function, which a constructor does
        // not allow.
        for (const std::string& entry : entries) {
            EXPECT_TRUE(list.Append(entry.c_str()));
        }
        EXPECT_TRUE(index.Build(list, pelorin_test::RandomKey()));
    }
    RuleList list;
    ListIndex index;
};

bool MatchList(ListFixture& fixture, const char* url, char* buffer, MatchInfo* info = nullptr)
{
    // Both matchers start from the same bytes, so the comparison below also catches one that
    // writes on a miss or pads differently. The caller's buffer must therefore hold
    // kMatchedRuleSize initialized bytes.
    std::vector<char> expected(buffer, buffer + kMatchedRuleSize);
    MatchInfo expectedInfo;
    MatchInfo ownInfo;
    const bool matched = fixture.index.Match(url, buffer, &ownInfo);
    EXPECT_EQ(reference::MatchList(fixture.list, url, expected.data(), &expectedInfo), matched)
        << url;
    EXPECT_EQ(std::memcmp(expected.data(), buffer, kMatchedRuleSize), 0) << url;
    // Compared after a miss too: both infos start default-constructed and must end alike.
    EXPECT_EQ(ownInfo.index, expectedInfo.index) << url;
    EXPECT_EQ(ownInfo.form, expectedInfo.form) << url;
    if (info != nullptr) {
        *info = ownInfo;
    }
    return matched;
}

struct MatchListCase {
    std::vector<std::string> entries;
    const char* url;
    bool expected;
    // Left empty when no match is expected, and then not compared.
    const char* buffer; // what lands in the matched-rule buffer
};

TEST(MatchList, FollowsTheWorkedExamples)
{
    const MatchListCase cases[] = {
        {{"site.test/login"}, "http://SITE.test/Login", true, "http://site.test/login/"},
        {{"site.test"}, "site.test", true, "site.test/"},
        {{"site.test"}, "http://site.test/", true, "http://site.test/"},
        {{"site.test"}, "https://site.test", false, ""},
        {{"site.test"}, "http://site.test/x", false, ""},
        {{"site.test"}, "site.test//", false, ""},
        {{"site.test"}, "HTTP://SITE.TEST", true, "http://site.test/"},
        {{"http://site.test/*"}, "http://site.test/a", true, "http://site.test/*/"},
        {{"http://site.test/*"}, "http://site.test//", true, "http://site.test/*/"},
        {{"http://site.test/*"}, "http://site.test/", false, ""},
        {{"http://site.test/*"}, "http://site.test", false, ""},
        {{"*.site.test"}, "http://pay.site.test", true, "*.site.test/"},
        {{"*.site.test"}, "http://pay.site.test/cart", false, ""},
        {{"*.site.test/*"}, "http://pay.site.test/cart", true, "*.site.test/*/"},
        {{"*"}, "anything at all", true, "*/"},
        {{"a.test", "*"}, "http://a.test", true, "http://a.test/"},
        {{"b.test", "http://a.test"}, "http://a.test", true, "http://a.test/"},
        {{}, "http://a.test", false, ""},
        {{""}, "", true, "/"},
        {{""}, "/", true, "/"},
        {{""}, "http:///", true, "http:///"},
        {{"", "x"}, "x", true, "x/"},
        {{"?.test"}, "/.test", true, "?.test/"},
    };
    for (const MatchListCase& c : cases) {
        ListFixture fixture(c.entries);
        char buffer[kMatchedRuleSize];
        // A nonzero fill tells untouched bytes from written zeros.
        std::memset(buffer, 0x55, sizeof(buffer));
        const bool matched = MatchList(fixture, c.url, buffer);
        EXPECT_EQ(matched, c.expected) << "url " << c.url;
        if (matched) {
            EXPECT_STREQ(buffer, c.buffer) << "url " << c.url;
            EXPECT_EQ(buffer[kMatchedRuleSize - 1], 0x55) << "the last byte is never written";
        } else {
            EXPECT_EQ(buffer[0], 0x55) << "buffer written for url " << c.url;
        }
    }
}

TEST(MatchList, FirstEntryInListOrderWinsAndItsHttpAttemptComesFirst)
{
    ListFixture fixture({"other.test", "site.test", "http://site.test/"});
    char buffer[kMatchedRuleSize] = {};
    MatchInfo info;
    ASSERT_TRUE(MatchList(fixture, "http://site.test", buffer, &info));
    EXPECT_STREQ(buffer, "http://site.test/");
    EXPECT_EQ(info.index, 1U);
    EXPECT_EQ(info.form, MATCH_WITH_HTTP);
}

TEST(MatchList, LeavesEntriesAsWritten)
{
    ListFixture fixture({"a.test", "", "b.test/*"});
    char buffer[kMatchedRuleSize] = {};
    // Alternates a hit on the third entry with a miss, so a prefix or slash added to an entry in
    // place would remain and show up below.
    for (int i = 0; i < 3; ++i) {
        MatchList(fixture, "http://b.test/x", buffer);
        MatchList(fixture, "nothing", buffer);
    }
    EXPECT_STREQ(fixture.list.At(0), "a.test");
    EXPECT_STREQ(fixture.list.At(1), "");
    EXPECT_STREQ(fixture.list.At(2), "b.test/*");
}

TEST(MatchList, CutsALongMatchedFormAt4095Bytes)
{
    const std::string entry(5000, 'a');
    ListFixture fixture({entry});
    char buffer[kMatchedRuleSize];
    // The copy leaves the last byte alone, so this zero is what ends the cut text for strlen.
    std::memset(buffer, 0, sizeof(buffer));
    ASSERT_TRUE(MatchList(fixture, entry.c_str(), buffer));
    EXPECT_EQ(std::strlen(buffer), kMatchedRuleSize - 1);
    EXPECT_EQ(std::string(buffer), entry.substr(0, kMatchedRuleSize - 1));
}

// Copies pad only as far as the text held before, which leaves every buffer
// that a clear or an earlier copy left (or one with no NUL at all, as a cut
// text leaves it) as strncpy would.
TEST(MatchList, LeavesTheBufferAsStrncpyWouldAfterAnyEarlierCopy)
{
    const std::vector<std::string> texts = {"", "ab", std::string(300, 'b'),
                                            std::string(5000, 'c')};
    for (const std::string& before : texts) {
        for (const std::string& after : texts) {
            char buffer[kMatchedRuleSize];
            // No NUL anywhere, so the first copy cannot rely on finding an earlier text's end.
            std::memset(buffer, 'u', sizeof(buffer));
            CopyMatchedRule(buffer, before.data(), before.size());
            char expected[kMatchedRuleSize];
            // Taken after the first copy, so only the second is compared with strncpy. With 300
            // bytes and then "ab", the 298 left over must be zeroed; after the 5000-byte text,
            // which leaves no NUL, zeros must reach the last byte but one.
            std::memcpy(expected, buffer, sizeof(buffer));
            std::strncpy(expected, after.c_str(), kMatchedRuleSize - 1);
            CopyMatchedRule(buffer, after.data(), after.size());
            EXPECT_EQ(std::memcmp(buffer, expected, sizeof(buffer)), 0)
                << before.size() << " then " << after.size();
        }
    }
}

// An entry is looked for where its filed run occurs; a run that recurs all
// over the URL ends with the entry tried outright, wherever it matches.
TEST(MatchList, FindsEntriesWhoseRunRecursInTheUrl)
{
    // "aaaa" starts at 97 places in these 100 letters, and in the first case only the last of them
    // is followed by the b.
    const std::string as = std::string(100, 'a');
    const struct {
        std::vector<std::string> entries;
        std::string url;
        bool expected;
    } cases[] = {
        {{"*aaaab*"}, "x" + as + "b", true},
        {{"*aaaab*"}, "x" + as + "c", false},
        {{"*baaaa*"}, "xb" + as, true},
        {{"*aaaa?c*", "*aaaab*"}, as + "bc", true},
        {{"*aaaa*", "*aaaab*"}, "aaa", false},
        {{"*aaaab*", "*aaaac*"}, "aaaab" + as + "aaaac", true},
    };
    for (const auto& c : cases) {
        ListFixture fixture(c.entries);
        char buffer[kMatchedRuleSize] = {};
        EXPECT_EQ(MatchList(fixture, c.url.c_str(), buffer), c.expected) << c.url;
    }
}

TEST(MatchList, DecidesOnTheWholeOfAVeryLongUrl)
{
    // The entries differ only in the letter wanted at the very end, after 100000 x's, so entry 0
    // must fail there and entry 1 win. The buffer stays short because it receives the entry's
    // form, not the URL.
    std::string url = "http://site.test/" + std::string(100000, 'x');
    ListFixture fixture({"site.test/*y", "site.test/*x"});
    char buffer[kMatchedRuleSize] = {};
    MatchInfo info;
    ASSERT_TRUE(MatchList(fixture, url.c_str(), buffer, &info));
    EXPECT_EQ(info.index, 1U);
    EXPECT_STREQ(buffer, "http://site.test/*x/");
}

} // namespace
