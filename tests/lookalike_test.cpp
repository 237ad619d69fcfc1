// Lookalike hosts: ExtractHost, EditDistance, ConfusableScore and the third
// stage of Classify.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "lookalike.h"
#include "rules.h"
#include "test_support.h"
#include "text.h"

using namespace pelorin;

namespace {

using pelorin_test::RulesXml;
using pelorin_test::TempDir;
using pelorin_test::WriteFile;

// A function of two strings whose answer does not depend on their order.
struct SymmetricCase {
    const char* a;
    const char* b;
    int expected;
};

// Calls the function with each pair in both orders, so an implementation that treats its arguments
// differently fails even if one order happens to be right.
template <typename Function>
void ExpectSymmetric(Function function, std::initializer_list<SymmetricCase> cases)
{
    for (const SymmetricCase& c : cases) {
        EXPECT_EQ(function(c.a, c.b), c.expected) << c.a << " / " << c.b;
        EXPECT_EQ(function(c.b, c.a), c.expected) << c.b << " / " << c.a;
    }
}

TEST(EditDistance, CountsByteEdits)
{
    // Letter case and high bytes are not folded: abc to ABC costs 3, and E9 to C9 costs 1. ABCD to
    // BCDA costs 2, deleting the A in front and inserting it at the end, where comparing position
    // by position would count 4.
    ExpectSymmetric(EditDistance, {
                                      {"", "ABC", 3},
                                      {"", "", 0},
                                      {"ABC", "ABXC", 1},
                                      {"ABCD", "BCDA", 2},
                                      {"ABC", "ABC", 0},
                                      {"abc", "ABC", 3},
                                      {"KITTEN", "SITTING", 3},
                                      {"\xE9", "\xC9", 1},
                                  });
}

TEST(ConfusableScore, ScoresPositionByPosition)
{
    // A confusable pair adds 100, an equal byte 0, and a different byte or a position past the
    // shorter string takes off 50. O0O against 0O is 100 + 100 - 50 = 150. Letter case is ignored
    // when pairing, so L and i match; o and O also score 100 although they are the same letter. 0
    // and 1 belong to different groups and score -50.
    ExpectSymmetric(ConfusableScore, {
                                         {"O0", "0O", 200},
                                         {"AB", "AB", 0},
                                         {"A", "B", -50},
                                         {"0", "1", -50},
                                         {"o", "O", 100},
                                         {"l", "1", 100},
                                         {"|", "I", 100},
                                         {"L", "i", 100},
                                         {"\xD8", "0", -50},
                                         {"\xB9", "1", -50},
                                         {"O0O", "0O", 150},
                                         {"", "AB", -100},
                                     });
}

TEST(ExtractHost, TakesTheTextAfterTheFirstDoubleSlash)
{
    // The host runs to the next slash, so user, port, query and fragment stay in it. A backslash
    // ends it only when no slash follows: "host.test\login" gives 9 bytes, but with "/x" added it
    // gives 15. An empty host has length 0, which is distinct from kNoHost, the answer when there
    // is no double slash.
    struct Case {
        const char* url;
        int length; // kNoHost for none
        const char* host;
    } const cases[] = {
        {"http://Host.test/path", 9, "Host.test"},
        {"http://user:pw@host.test:8080?q#f", 26, "user:pw@host.test:8080?q#f"},
        {"http://host.test\\login", 9, "host.test"},
        {"http://host.test\\login/x", 15, "host.test\\login"},
        {"//host.test", 9, "host.test"},
        {"x//y//z", 1, "y"},
        {"host.test/path", kNoHost, ""},
        {"file:///etc", 0, ""},
        {"http://", 0, ""},
    };
    for (const Case& c : cases) {
        char host[kHostBufferSize];
        EXPECT_EQ(ExtractHost(c.url, host), c.length) << c.url;
        // The buffer is not initialised, so it is read only when a host was reported.
        if (c.length != kNoHost) {
            EXPECT_STREQ(host, c.host) << c.url;
        }
    }
}

TEST(ExtractHost, LooksOnlyAtTheFirst1023Bytes)
{
    char host[kHostBufferSize];
    // The slashes fall at offsets 1022 and 1023. Only the first lies within the 1023 bytes
    // examined, so no double slash is found.
    const std::string late = std::string(1022, 'a') + "//host.test";
    EXPECT_EQ(ExtractHost(late.c_str(), host), kNoHost);
    // One byte earlier both slashes are inside the limit, but nothing is left after them: an empty
    // host, not kNoHost.
    const std::string justIn = std::string(1021, 'a') + "//host.test";
    EXPECT_EQ(ExtractHost(justIn.c_str(), host), 0);

    const std::string longHost = "http://" + std::string(1020, 'h');
    ASSERT_EQ(longHost.size(), 1027U);
    EXPECT_EQ(ExtractHost(longHost.c_str(), host), 1016);
    EXPECT_EQ(std::string(host), std::string(1016, 'h'));

    // The shortest prefix gives the longest host possible: 1023 - 2 = 1021 bytes.
    const std::string widest = "//" + std::string(1021, 'h');
    EXPECT_EQ(ExtractHost(widest.c_str(), host), 1021);
}

// Holds a rules file and a store for the tests below. GoogleTest builds a new fixture for each
// test, so nothing loaded in one is seen by another.
class Lookalike : public ::testing::Test {
  protected:
    // Takes the sensitive list first because most tests need only that, whereas RulesXml wants
    // allow, block, sensitive. A failed assertion here returns from Load only; the calling test
    // goes on.
    void Load(const std::vector<std::string>& sensitive, const std::vector<std::string>& block = {},
              const std::vector<std::string>& allow = {})
    {
        WriteFile(m_dir.File("PelorinLib.DAT"), RulesXml(allow, block, sensitive));
        ASSERT_EQ(m_rules.Load(m_dir.File("PelorinLib.DAT").c_str()), 1);
    }

    // Classifies url and returns the buffer; the verdict goes to the out
    // parameter. The buffer starts as 'u' bytes so "untouched" shows.
    std::string Classify(const std::string& url, Verdict* verdict)
    {
        char buffer[kMatchedRuleSize];
        std::memset(buffer, 'u', sizeof(buffer));
        // Keeps the fill a terminated string, whatever Classify does or does not write.
        buffer[kMatchedRuleSize - 1] = '\0';
        *verdict = m_rules.Classify(url.c_str(), buffer);
        // Only the first byte is examined, so an expected entry must not begin with 'u'. An empty
        // string written by Classify would come back as "", not as "untouched".
        return buffer[0] == 'u' ? std::string("untouched") : std::string(buffer);
    }

    TempDir m_dir;
    CRules m_rules;
};

struct LookalikeCase {
    const char* url;
    Verdict verdict;
    // The matched entry, or "untouched" when Classify must not write to the buffer.
    const char* buffer;
};

TEST_F(Lookalike, FollowsTheTableForOneEntry)
{
    Load({"global.example"});
    // These cases fit a distance of 1 to 3 together with a score above 0. g10ba1.example has
    // distance 3 and score 300 and passes; a fourth swap in examp1e makes the distance 4 and
    // fails. g1obak scores 100 - 50 = 50 and passes, while g1ebak scores 100 - 50 - 50 = 0 and
    // fails. lobalg is only 2 edits away but scores -300. A port stays in the host, so ":80" costs
    // 150 and outweighs the one confusable pair.
    const LookalikeCase cases[] = {
        {"http://g1obal.example/", VERDICT_LOOKALIKE, "global.example"},
        {"https://gIobal.example/x", VERDICT_LOOKALIKE, "global.example"},
        {"http://gl0bal.example/login", VERDICT_LOOKALIKE, "global.example"},
        {"http://glabal.example/", VERDICT_NONE, "untouched"},
        {"http://GLOBAL.Example/", VERDICT_NONE, "untouched"},
        {"http://glObal.example/", VERDICT_NONE, "untouched"},
        {"http://global.example.test/", VERDICT_NONE, "untouched"},
        {"http://g10ba1.example/", VERDICT_LOOKALIKE, "global.example"},
        {"http://g10ba1.examp1e/", VERDICT_NONE, "untouched"},
        {"http://g1obak.example/", VERDICT_LOOKALIKE, "global.example"},
        {"http://g1ebak.example/", VERDICT_NONE, "untouched"},
        {"http://lobalg.example/", VERDICT_NONE, "untouched"},
        {"http://g1obal.example:80/", VERDICT_NONE, "untouched"},
        {"http://g1obal.example?q=1", VERDICT_NONE, "untouched"},
        {"http://g1obal.example\\login", VERDICT_LOOKALIKE, "global.example"},
        {"http://g1obal.example\\login/x", VERDICT_NONE, "untouched"},
        {"//g1obal.example", VERDICT_LOOKALIKE, "global.example"},
        {"g1obal.example/login", VERDICT_NONE, "untouched"},
        {"file:///g1obal.example", VERDICT_NONE, "untouched"},
        {"http://g|obal.example/", VERDICT_LOOKALIKE, "global.example"},
        {"http://", VERDICT_NONE, "untouched"},
        {"", VERDICT_NONE, "untouched"},
    };
    for (const LookalikeCase& c : cases) {
        Verdict verdict = VERDICT_WHITE;
        // Must come before the verdict check, because this call is what sets verdict.
        EXPECT_EQ(Classify(c.url, &verdict), c.buffer) << c.url;
        EXPECT_EQ(verdict, c.verdict) << c.url;
    }
}

TEST_F(Lookalike, FirstPassingEntryInListOrderWins)
{
    // glodal.example wins with distance 2 and score 50, although global.example after it would
    // score 100 at distance 1: the search stops at the first entry that passes, not the best. An
    // entry equal to the host is passed over rather than ending the search. High bytes are not
    // folded, so E9 against C9 scores -50, while equal ones score 0 and let O/0 decide.
    struct Case {
        std::vector<std::string> entries;
        const char* url;
        const char* buffer;
    } const cases[] = {
        {{"Global.Example"}, "http://g1obal.example/", "Global.Example"},
        {{"glodal.example", "global.example"}, "http://g1obal.example/", "glodal.example"},
        {{"g1obal.example", "global.example"}, "http://g1obal.example/", "global.example"},
        {{"o0"}, "http://0o/", "o0"},
        {{"", "x", "global.example"}, "http://g1obal.example/", "global.example"},
        {{"\xE9xample.test"}, "http://\xC9xample.test/", "untouched"},
        {{"\xE9O.test"},
         "http://\xE9"
         "0.test/",
         "\xE9O.test"},
    };
    for (const auto& c : cases) {
        // Loads into the same store each time, so this also relies on a new load replacing the
        // previous list.
        Load(c.entries);
        Verdict verdict = VERDICT_WHITE;
        EXPECT_EQ(Classify(c.url, &verdict), c.buffer) << c.url;
    }
}

TEST_F(Lookalike, StagesKeepTheirOrder)
{
    // The URL ending in /ok fits all three lists, so the verdict shows which stage answered first.
    Load({"global.example"}, {"http://g1obal.example/*"}, {"http://g1obal.example/ok"});
    Verdict verdict = VERDICT_WHITE;
    // An allow or block match is reported with a slash appended to the rule, unlike a sensitive
    // entry, which comes back as written.
    EXPECT_EQ(Classify("http://g1obal.example/ok", &verdict), "http://g1obal.example/ok/");
    EXPECT_EQ(verdict, VERDICT_WHITE);
    EXPECT_EQ(Classify("http://g1obal.example/x", &verdict), "http://g1obal.example/*/");
    EXPECT_EQ(verdict, VERDICT_BLACK);
    EXPECT_EQ(Classify("http://g1obal.example", &verdict), "global.example");
    EXPECT_EQ(verdict, VERDICT_LOOKALIKE);
}

TEST_F(Lookalike, LongHostsAndLongEntriesNeverOverrun)
{
    const std::string host1016(1016, 'h');
    const std::string near1016 = std::string(1015, 'h') + "1";
    const std::string entry1022(1022, 'h');
    const std::string entry1021 = std::string(1020, 'h') + "l";
    // Ordered so that the longer entries are tried first and must be rejected before the one that
    // fits. The third is 1015 h and an l, the same length as the cut host.
    Load({entry1022, entry1021, near1016.substr(0, 1015) + "l"});

    Verdict verdict = VERDICT_WHITE;
    // The host is cut at byte 1023 of the URL: 1016 bytes after "http://".
    const std::string url = "http://" + near1016 + "tail";
    // "tail" lies past the cut. The 1022-byte entry is 7 edits away and the 1021-byte one 6, so
    // the third entry matches with its single 1/l pair.
    EXPECT_EQ(Classify(url, &verdict), near1016.substr(0, 1015) + "l");

    const std::string widest = "//" + std::string(1020, 'h') + "1";
    // A host of the full 1021 bytes. The first entry fails on score, with a differing byte and an
    // extra one, and the second differs only by 1 for l.
    EXPECT_EQ(Classify(widest, &verdict), entry1021);
    // All h: the nearest entry is one edit away, but h against l is not a confusable pair and
    // scores -50.
    EXPECT_EQ(Classify("//" + host1016, &verdict), "untouched");
    // An entry longer than any host that can be extracted is still stored whole.
    EXPECT_EQ(m_rules.SensitivityList().At(0), entry1022);
}

TEST_F(Lookalike, EntriesKeepTheirLetterCase)
{
    Load({"Global.Example", "o0"});
    Verdict verdict = VERDICT_WHITE;
    // Comparison ignores letter case, so folding done in place would change the stored entries.
    // Both URLs are repeated so that each entry is compared several times before the check.
    for (int i = 0; i < 3; ++i) {
        Classify("http://g1obal.example/", &verdict);
        Classify("http://0o/", &verdict);
    }
    EXPECT_STREQ(m_rules.SensitivityList().At(0), "Global.Example");
    EXPECT_STREQ(m_rules.SensitivityList().At(1), "o0");
}

} // namespace
