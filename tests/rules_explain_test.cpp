// pelorin-rules explain: the answer of each stage as the scan object gives
// it, and the sensitive entries that came closest.
#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "PelorinLib.h"
#include "match_info.h"
#include "rules.h"
#include "rules_tool/rules_commands.h"
#include "rules_tool/rules_explain.h"
#include "rules_tool/tool_text.h"
#include "test_support.h"

using namespace pelorin;

namespace {

using pelorin::rules_tool::Explain;
using pelorin::rules_tool::Explanation;
using pelorin::rules_tool::NearEntry;
using pelorin::rules_tool::RulesReport;
using pelorin_test::TempDir;
using pelorin_test::WriteFile;

const char kRules[] = R"(<R>
<WriteList>
  <E Key="*.bank.test/*"/>
  <E Key="bank.test"/>
</WriteList>
<BlackList>
  <E Key="phish.test/*"/>
</BlackList>
<SensitivityList>
  <E Key="glabal.example"/>
  <E Key="abcdef.example"/>
  <E Key="global.example"/>
  <E Key="g1abal.example"/>
  <E Key="glabal.example.org"/>
</SensitivityList>
</R>
)";

// Each case with each of the rules.
template <typename Case, std::size_t n>
std::vector<std::pair<Case, pelorin::rules_tool::RulesSource*>>
Pairs(const Case (&cases)[n], std::initializer_list<pelorin::rules_tool::RulesSource*> sources)
{
    // Lists all cases for the first source, then all for the next. Cases are copied, but sources
    // are held as plain pointers, so they must outlive the result.
    std::vector<std::pair<Case, pelorin::rules_tool::RulesSource*>> pairs;
    for (pelorin::rules_tool::RulesSource* source : sources) {
        for (const Case& c : cases) {
            pairs.emplace_back(c, source);
        }
    }
    return pairs;
}

// Every test starts with its own directory and a fresh copy of kRules, so a test may overwrite the
// file without touching the others.
class ExplainTest : public ::testing::Test {
  protected:
    ExplainTest() { WriteFile(m_dir.File("PelorinLib.DAT"), kRules); }

    TempDir m_dir;
};

// The same for the rules prepared, as diff and test read them, and walked in
// order, as explain does.
TEST_F(ExplainTest, GivesEachStageWithItsDecidingEntry)
{
    RulesReport report(m_dir.File("PelorinLib.DAT"));
    pelorin::rules_tool::RulesInOrder inOrder(m_dir.File("PelorinLib.DAT"));
    // The index counts from 0 within its list, the line from 1 within the file. Without a verdict
    // both are 0, so an index of 0 means an entry only when decided is true.
    struct Case {
        const char* url;
        int result;
        int verdict;
        std::size_t index;
        int line;
        const char* matched;
        int form;
        const char* stage;
    } const cases[] = {
        {"http://www.bank.test/x", SCAN_SAFE, VERDICT_WHITE, 0, 3, "*.bank.test/*/",
         MATCH_AS_WRITTEN, "allow list"},
        {"http://bank.test", SCAN_SAFE, VERDICT_WHITE, 1, 4, "http://bank.test/", MATCH_WITH_HTTP,
         "allow list"},
        {"http://phish.test/a", SCAN_PHISHING, VERDICT_BLACK, 0, 7, "http://phish.test/*/",
         MATCH_WITH_HTTP, "block list"},
        {"http://gl0bal.example/", SCAN_PHISHING, VERDICT_LOOKALIKE, 2, 12, "global.example", 0,
         "lookalike"},
        {"http://other.example/", SCAN_SAFE, VERDICT_NONE, 0, 0, "", 0, "none"},
    };
    for (const auto& [c, rules] : Pairs(cases, {&report, &inOrder})) {
        // The last argument is the number of near entries asked for; 0 asks for none and leaves
        // the verdict as it is.
        const Explanation e = Explain(*rules, c.url, 0);
        EXPECT_EQ(e.result, c.result) << c.url;
        EXPECT_EQ(e.verdict, c.verdict) << c.url;
        EXPECT_EQ(e.decided, c.verdict != VERDICT_NONE) << c.url;
        EXPECT_EQ(e.index, c.index) << c.url;
        EXPECT_EQ(e.line, c.line) << c.url;
        EXPECT_EQ(e.matched, c.matched) << c.url;
        EXPECT_EQ(e.form, c.form) << c.url;
        EXPECT_STREQ(pelorin::rules_tool::StageName(e), c.stage) << c.url;
    }
    // The first sensitive entry, glabal.example, is also one byte away from gl0bal.example, yet
    // global.example is expected: the distance alone does not decide, the score must be above 0 as
    // well.
    const Explanation lookalike = Explain(report, "http://gl0bal.example/", 0);
    EXPECT_EQ(lookalike.host, "gl0bal.example");
    EXPECT_EQ(lookalike.distance, 1);
    EXPECT_EQ(lookalike.score, 100);
    EXPECT_EQ(lookalike.entry, "global.example");
}

// Past the URLs it walks the lists for, explain prepares them, with the
// same answers; a file changed before then is refused.
TEST_F(ExplainTest, AnswersManyUrlsAsTheFirstFew)
{
    RulesReport report(m_dir.File("PelorinLib.DAT"));
    // One object serves the whole loop, because the number of URLs answered so far decides when it
    // changes from walking to prepared lists.
    pelorin::rules_tool::RulesInOrder inOrder(m_dir.File("PelorinLib.DAT"));
    const char* const urls[] = {"http://www.bank.test/x", "http://phish.test/a",
                                "http://gl0bal.example/", "http://other.example/"};
    // Twice the number of walked URLs, so that the loop runs well past the change. The four URLs
    // take turns: allowed, blocked, lookalike and undecided.
    for (std::size_t i = 0; i < 2 * pelorin::rules_tool::RulesInOrder::kWalkedUrls; ++i) {
        const char* url = urls[i % 4];
        const Explanation walked = Explain(inOrder, url, 0);
        const Explanation prepared = Explain(report, url, 0);
        EXPECT_EQ(walked.verdict, prepared.verdict) << i;
        EXPECT_EQ(walked.index, prepared.index) << i;
        EXPECT_EQ(walked.line, prepared.line) << i;
        EXPECT_EQ(walked.matched, prepared.matched) << i;
    }
    // Opened before the file is overwritten, so it stands for the old content when the lists are
    // to be prepared.
    pelorin::rules_tool::RulesInOrder changed(m_dir.File("PelorinLib.DAT"));
    WriteFile(m_dir.File("PelorinLib.DAT"), "<R><BlackList><E Key=\"*\"/></BlackList></R>");
    // Uses up exactly the URLs that are answered by walking. None of them may throw, although the
    // file has already changed.
    for (std::size_t i = 0; i < pelorin::rules_tool::RulesInOrder::kWalkedUrls; ++i) {
        Explain(changed, urls[0], 0);
    }
    // One URL more makes it prepare the lists, and the changed file is noticed then. Answering
    // from the new file would mix two sets of rules in one run.
    EXPECT_THROW(Explain(changed, urls[0], 0), pelorin::tool_cli::ToolError);
}

TEST_F(ExplainTest, PrintsWhatDecided)
{
    RulesReport report(m_dir.File("PelorinLib.DAT"));
    std::ostringstream text;
    // Both explanations go to one stream and are compared as one text, which also fixes that
    // nothing stands between them.
    pelorin::rules_tool::PrintExplanation(Explain(report, "http://bank.test", 0), text);
    pelorin::rules_tool::PrintExplanation(Explain(report, "http://gl0bal.example/", 0), text);
    // Entry numbers count from 1 for the reader: index 1 of the allow list is printed as entry 2.
    // The "matched" line appears for the allow entry only, as a lookalike matches no pattern; its
    // distance and score follow the host instead.
    EXPECT_EQ(text.str(),
              "http://bank.test\n"
              "  result   0 SCAN_SAFE, verdict VERDICT_WHITE\n"
              "  stage    allow list: an allow entry matched, no later stage ran\n"
              "  entry    WriteList entry 2 (line 4): bank.test\n"
              "  matched  http://bank.test/  (with \"http://\" in front and \"/\" at the end)\n"
              "  host     bank.test (9 bytes)\n"
              "http://gl0bal.example/\n"
              "  result   1 SCAN_PHISHING, verdict VERDICT_LOOKALIKE\n"
              "  stage    lookalike: no allow or block entry matched, and the host imitates a "
              "sensitive site\n"
              "  entry    SensitivityList entry 3 (line 12): global.example\n"
              "  host     gl0bal.example (14 bytes): distance 1, score +100\n");

    std::ostringstream json;
    // Here the index counts from 0, unlike the entry number in the text. The whole line is
    // compared, so the order of the keys, the empty arrays and the final newline are fixed too.
    pelorin::rules_tool::PrintExplanationJson(Explain(report, "http://phish.test/a", 0), json);
    EXPECT_EQ(json.str(),
              "{\"schema_version\":1,\"url\":\"http://phish.test/a\",\"result\":1,\"result_name\":"
              "\"SCAN_PHISHING\",\"verdict\":\"VERDICT_BLACK\",\"stage\":\"block "
              "list\",\"list\":\"BlackList\",\"index\":0,\"line\":7,\"entry\":"
              "\"phish.test/*\",\"matched\":\"http://phish.test/*/\",\"form\":"
              "\"with http://\",\"host\":\"phish.test\",\"near\":[],\"notes\":[]}\n");
}

TEST_F(ExplainTest, RanksTheNearestSensitiveEntriesWithTheTestEachFailed)
{
    RulesReport report(m_dir.File("PelorinLib.DAT"));
    // Ten are asked for, but the list has five, and all five come back.
    const Explanation e = Explain(report, "http://glabal.example/", 10);
    ASSERT_TRUE(e.nearTested);
    // The order is by distance. At distance 1 the entry that passes, g1abal.example, goes before
    // global.example, which fails, although it stands later in the list. The site itself comes
    // first with distance 0, and glabal.example.org has distance 4 for the four bytes of ".org".
    struct Expected {
        const char* entry;
        int distance;
        LookalikeTest failed;
    } const expected[] = {
        {"glabal.example", 0, LOOKALIKE_SAME_SITE}, {"g1abal.example", 1, LOOKALIKE_PASSES},
        {"global.example", 1, LOOKALIKE_SCORE},     {"glabal.example.org", 4, LOOKALIKE_LENGTH},
        {"abcdef.example", 6, LOOKALIKE_TOO_FAR},
    };
    ASSERT_EQ(e.near.size(), std::size(expected));
    for (std::size_t i = 0; i < e.near.size(); ++i) {
        EXPECT_EQ(e.near[i].entry, expected[i].entry) << i;
        EXPECT_EQ(e.near[i].distance, expected[i].distance) << i;
        EXPECT_EQ(e.near[i].failed, expected[i].failed) << i;
    }
    // The reason why global.example fails at distance 1, where g1abal.example passes with +100:
    // the score has to be above 0.
    EXPECT_EQ(e.near[2].score, -50);

    std::ostringstream text;
    pelorin::rules_tool::PrintExplanation(e, text);
    for (const char* line :
         {"entry 1 (line 10) glabal.example: distance 0: the site itself, not a lookalike\n",
          "entry 4 (line 13) g1abal.example: distance 1, score +100: a lookalike\n",
          "entry 3 (line 12) global.example: distance 1, score -50: fails, not above 0\n",
          // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line, split in two
          "entry 5 (line 14) glabal.example.org: length 18, the host's 14: fails the length "
          "test (distance 4)\n",
          "entry 2 (line 11) abcdef.example: distance 6: fails, over 3\n"}) {
        EXPECT_NE(text.str().find(line), std::string::npos) << line << text.str();
    }
    EXPECT_EQ(Explain(report, "http://glabal.example/", 2).near.size(), 2U);
    // With no scheme in front of the host the near entries are not tested, even though five are
    // asked for.
    EXPECT_FALSE(Explain(report, "glabal.example/", 5).nearTested);
    // Fewer are the first of more: what cannot rank is passed over, never misplaced.
    for (const char* url :
         {"http://glabal.example/", "http://abcdef.example.org/", "http://g1abal.examp1e/"}) {
        const Explanation all = Explain(report, url, 10);
        // Starts at 1, as 0 asks for none, and stops below the full size, where the list would be
        // compared with itself.
        for (std::size_t count = 1; count < all.near.size(); ++count) {
            const Explanation some = Explain(report, url, count);
            // A wrong size has to end the test, as the loop below indexes both lists up to count.
            ASSERT_EQ(some.near.size(), count) << url;
            for (std::size_t i = 0; i < count; ++i) {
                EXPECT_EQ(some.near[i].index, all.near[i].index) << url << " " << count;
                EXPECT_EQ(some.near[i].distance, all.near[i].distance) << url << " " << count;
            }
        }
    }
}

// The entry --near calls a lookalike must be the one the lookalike stage
// reports: the first in list order that passes every test.
TEST(ExplainNear, AgreesWithTheLookalikeStage)
{
    TempDir dir;
    // The other two lists are empty, so no allow or block entry can decide before the lookalike
    // stage.
    WriteFile(dir.File("r.xml"),
              pelorin_test::RulesXml({}, {},
                                     {"glodal.example", "global.example", "o0", "g10bal.examp1e"}));
    RulesReport report(dir.File("r.xml"));
    const char* const urls[] = {
        "http://g1obal.example/",       "https://gIobal.example/x", "http://glabal.example/",
        "http://GLOBAL.Example/",       "http://g10ba1.example/",   "http://g10ba1.examp1e/",
        "http://g1ebak.example/",       "http://lobalg.example/",   "http://0o/",
        "http://g1obal.example\\login", "//g1obal.example",         "file:///x",
    };
    for (const char* url : urls) {
        // Ten is more than the four entries, so none is cut off and a passing entry cannot be
        // missing from the list.
        const Explanation e = Explain(report, url, 10);
        // The near entries are ranked by distance, while the stage takes the first in list order.
        // The loop therefore looks for the lowest index among those that pass, not for the first
        // one it meets.
        const NearEntry* first = nullptr;
        for (const NearEntry& near : e.near) {
            if (near.failed == LOOKALIKE_PASSES &&
                (first == nullptr || near.index < first->index)) {
                first = &near;
            }
        }
        // Checks both directions: a lookalike verdict needs an entry that passes, and an entry
        // that passes needs that verdict. URLs without any passing entry are covered as well.
        ASSERT_EQ(first != nullptr, e.verdict == VERDICT_LOOKALIKE) << url;
        if (first != nullptr) {
            EXPECT_EQ(first->index, e.index) << url;
            EXPECT_EQ(first->distance, e.distance) << url;
            EXPECT_EQ(first->score, e.score) << url;
        }
    }
}

// In a file that asks for the extended test, --near tests each entry by it:
// the first entry a name imitates is the one the stage reports, an entry
// whose own site the host is silences the URL, and no note speaks of parts
// the extended test takes off itself.
TEST(ExplainNear, FollowsTheExtendedTestTheFileAsksFor)
{
    TempDir dir;
    WriteFile(dir.File("r.xml"), "<R><SensitivityList Lookalike=\"extended\">\n"
                                 "<E Key=\"examplebank.com\"/>\n<E Key=\"login.examplepay.net\"/>\n"
                                 "<E Key=\"pay.example\"/>\n</SensitivityList></R>\n");
    RulesReport report(dir.File("r.xml"));
    // The cases put a subdomain, port, user name or final dot around a name, or set the protected
    // name in front of another domain. The last host both begins with examplebank.com and is a
    // subdomain of it, so it is the site's own.
    const char* const urls[] = {"http://login.examp1ebank.com:8080/",
                                "https://www.examplebank.com/",
                                "http://examplebank.com.phish.test/",
                                "http://user@login.examp1epay.net./x",
                                "http://pay-example.test/",
                                "http://p4y.example/",
                                "http://examplebank.com.examplebank.com/"};
    for (const char* url : urls) {
        const Explanation e = Explain(report, url, 10);
        ASSERT_TRUE(e.nearTested) << url;
        const NearEntry* first = nullptr;
        bool own = false;
        for (const NearEntry& near : e.near) {
            // The outcome read below belongs to the extended test, so an entry tested in the plain
            // way ends the test here.
            ASSERT_TRUE(near.extended);
            // Gathered over all entries, since one entry that owns the host silences the URL even
            // if another entry passes.
            own = own || near.outcome.result == pelorin::EXTENDED_OWN_SITE;
            if (near.outcome.result == pelorin::EXTENDED_PASSES &&
                (first == nullptr || near.index < first->index)) {
                first = &near;
            }
        }
        ASSERT_EQ(first != nullptr && !own, e.verdict == VERDICT_LOOKALIKE) << url;
        if (e.verdict == VERDICT_LOOKALIKE) {
            EXPECT_EQ(first->index, e.index) << url;
            EXPECT_EQ(first->outcome.evidence.kind, e.evidence.kind) << url;
        }
    }
    std::ostringstream text;
    pelorin::rules_tool::PrintExplanation(Explain(report, "http://login.examp1ebank.com:8080/", 2),
                                          text, true);
    // The subdomain and the port are gone from the name compared. Bytes count from 0: in
    // EXAMP1EBANK.COM the "1" is byte 5.
    EXPECT_NE(text.str().find("entry 1 (line 2) examplebank.com: EXAMP1EBANK.COM imitates it: "
                              "same length, distance 1, score +100, first differs at byte 5: a "
                              "lookalike\n"),
              std::string::npos)
        << text.str();
    std::ostringstream own;
    pelorin::rules_tool::PrintExplanation(Explain(report, "https://www.examplebank.com:8080/", 1),
                                          own, true);
    EXPECT_NE(own.str().find("examplebank.com: the host is the site itself or a subdomain: never "
                             "a lookalike\n"),
              std::string::npos)
        << own.str();
    EXPECT_EQ(own.str().find("note"), std::string::npos) << own.str();
    std::ostringstream json;
    pelorin::rules_tool::PrintExplanationJson(
        Explain(report, "http://login.examp1ebank.com:8080/", 3), json);
    const pelorin::rules_tool::Json parsed = pelorin::rules_tool::Json::parse(json.str());
    EXPECT_EQ(parsed["near"][0]["kind"], "same length") << json.str();
    EXPECT_EQ(parsed["near"][0]["name"], "EXAMP1EBANK.COM") << json.str();
    // An entry that fails has no kind of imitation. The key is still there, with null as its
    // value, so a reader can rely on finding it.
    EXPECT_EQ(parsed["near"][1]["failed"], "no kind") << json.str();
    EXPECT_TRUE(parsed["near"][1]["kind"].is_null()) << json.str();
}

// A plain test without the fixture, which would write a rules file. The path is left without a
// file, and the answer has to be SCAN_NO_RULES with no stage decided, not an error and not
// SCAN_SAFE.
TEST(ExplainNoRules, AnswersAsTheFirstScanOfAnObjectDoes)
{
    TempDir dir;
    RulesReport report(dir.File("missing.xml"));
    const Explanation e = Explain(report, "http://phish.test/", 5);
    EXPECT_EQ(e.result, SCAN_NO_RULES);
    EXPECT_FALSE(e.decided);
    EXPECT_STREQ(pelorin::rules_tool::StageName(e), "no rules");
}

} // namespace
