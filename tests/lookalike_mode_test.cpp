// The rules file's choice of lookalike test: the sensitive-site list's
// "Lookalike" attribute, through the rule store.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "rules.h"
#include "rules_reading.h"
#include "rules_tool/rules_commands.h"
#include "test_support.h"
#include "text.h"

using namespace pelorin;

namespace {

using pelorin_test::TempDir;
using pelorin_test::WriteFile;

// One start-tag variant and the mode it must select. The attribute text carries its own leading
// space, because it is pasted straight after the element name.
struct ModeCase {
    const char* attribute; // written as is after the element name
    LookalikeMode mode;
};

// A lookalike under a subdomain: only the extended test looks past it.
TEST(LookalikeMode, OnlyExtendedChoosesTheExtendedTest)
{
    // Only the exact spelling "extended" selects the extended test here. A capital letter, a
    // trailing space, an empty value or a lower-case attribute name each fall back to the exact
    // test, and the file still loads.
    const ModeCase cases[] = {
        {"", LOOKALIKE_MODE_EXACT},
        {" Lookalike=\"exact\"", LOOKALIKE_MODE_EXACT},
        {" Lookalike=\"extended\"", LOOKALIKE_MODE_EXTENDED},
        {" Lookalike=\"Extended\"", LOOKALIKE_MODE_EXACT},
        {" Lookalike=\"\"", LOOKALIKE_MODE_EXACT},
        {" Lookalike=\"extended \"", LOOKALIKE_MODE_EXACT},
        {" lookalike=\"extended\"", LOOKALIKE_MODE_EXACT},
    };
    for (const ModeCase& c : cases) {
        // A directory and store of their own for each case, so no mode can carry over from the
        // case before.
        TempDir dir;
        WriteFile(dir.File("PelorinLib.DAT"),
                  std::string("<R><SensitivityList") + c.attribute +
                      "><E Key=\"examplebank.com\"/></SensitivityList></R>");
        CRules rules;
        // Load returns 1 on success. The assertion ends the test on failure, since the checks
        // below mean nothing without a loaded list.
        ASSERT_EQ(rules.Load(dir.File("PelorinLib.DAT").c_str()), 1) << c.attribute;
        EXPECT_EQ(rules.Lookalike(), c.mode) << c.attribute;
        const bool extended = c.mode == LOOKALIKE_MODE_EXTENDED;
        // Zeroed because Classify leaves the buffer alone when nothing matches; the empty string
        // expected for VERDICT_NONE comes from here.
        char buffer[kMatchedRuleSize] = {};
        MatchInfo info;
        // The exact test compares the whole host with the entry: six extra bytes for "login." and
        // 1 for l make distance 7, too far to match. The extended test also tries the parent name
        // examp1ebank.com, which is one substitution away.
        EXPECT_EQ(rules.Classify("http://login.examp1ebank.com/", buffer, &info),
                  extended ? VERDICT_LOOKALIKE : VERDICT_NONE)
            << c.attribute;
        EXPECT_STREQ(buffer, extended ? "examplebank.com" : "") << c.attribute;
        // Same length: both tests report it, with the same distance and score.
        EXPECT_EQ(rules.Classify("http://examp1ebank.com/", buffer, &info), VERDICT_LOOKALIKE);
        EXPECT_STREQ(buffer, "examplebank.com");
        // One byte differs, 1 for l, so the distance is 1. That pair scores +100 and equal
        // positions add 0, which gives the score of 100 below.
        EXPECT_EQ(info.distance, 1);
        EXPECT_EQ(info.score, 100);
        // The exact test reports a lookalike without classifying it, so the kind stays KIND_NONE
        // even though the verdict is VERDICT_LOOKALIKE.
        EXPECT_EQ(info.lookalike.kind, extended ? KIND_SAME_LENGTH : KIND_NONE);
    }
}

TEST(LookalikeMode, TheAllowAndBlockListsStillComeFirst)
{
    TempDir dir;
    // The allow entry names only the www host, while the sensitive entry would catch that host and
    // its parent alike. This lets one file show both outcomes.
    WriteFile(dir.File("PelorinLib.DAT"),
              "<R><WriteList><E Key=\"http://www.examp1ebank.com/*\"/></WriteList>"
              "<SensitivityList Lookalike=\"extended\"><E Key=\"examplebank.com\"/>"
              "</SensitivityList></R>");
    CRules rules;
    ASSERT_EQ(rules.Load(dir.File("PelorinLib.DAT").c_str()), 1);
    char buffer[kMatchedRuleSize] = {};
    // The extended test would flag the parent examp1ebank.com, but the allow list answers first
    // and the third stage is not reached.
    EXPECT_EQ(rules.Classify("http://www.examp1ebank.com/x", buffer), VERDICT_WHITE);
    // Without www the allow entry does not match. The extended test drops "wallet@" and ":8443"
    // before comparing, so the host still differs from the entry by one byte.
    EXPECT_EQ(rules.Classify("http://wallet@examp1ebank.com:8443/", buffer), VERDICT_LOOKALIKE);
    // A failed load forgets the choice.
    WriteFile(dir.File("PelorinLib.DAT"), "<R><SensitivityList");
    // The text ends inside a start tag, so it cannot parse and Load returns 0.
    EXPECT_EQ(rules.Load(dir.File("PelorinLib.DAT").c_str()), 0);
    // The same store held the extended mode a moment ago, so anything but exact here would be left
    // over from the earlier load.
    EXPECT_EQ(rules.Lookalike(), LOOKALIKE_MODE_EXACT);
}

// A URL and the fragments explain must print for it. They are searched for as substrings, so their
// order and the text between them are not checked.
struct ExplainCase {
    const char* url;
    std::vector<std::string> lines; // each must appear in the output
};

// Runs the tool in process on string streams and returns what it wrote to standard output. The
// args start with the subcommand, not a program name.
std::string RunExplain(const std::vector<std::string>& args)
{
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void. After a failure the output is still returned and the caller's checks run on
    // it.
    EXPECT_EQ(rules_tool::RunRulesTool(args, in, out, err), 0) << err.str();
    return out.str();
}

// A rules file whose one sensitive entry is examplebank.com, its list
// element carrying attributes; its path.
std::string ExamplebankFile(const TempDir& dir, const std::string& attributes)
{
    // The attributes go in unchanged, so a non-empty string must begin with a space.
    WriteFile(dir.File("PelorinLib.DAT"),
              "<R><SensitivityList" + attributes +
                  "><E Key=\"examplebank.com\"/></SensitivityList></R>");
    return dir.File("PelorinLib.DAT");
}

// Each case's lines appear in explain's output for its URL; the outputs.
template <std::size_t N>
std::vector<std::string> ExpectExplained(const std::string& path, const ExplainCase (&cases)[N])
{
    std::vector<std::string> texts;
    for (const ExplainCase& c : cases) {
        // Kept in the order of the cases, one text for each, so a caller can also check for things
        // that must be absent.
        texts.push_back(RunExplain({"explain", path, c.url}));
        for (const std::string& line : c.lines) {
            // On failure the whole output is printed, since a missing fragment alone would not
            // show what explain wrote instead.
            EXPECT_NE(texts.back().find(line), std::string::npos) << c.url << "\n" << texts.back();
        }
    }
    return texts;
}

TEST(LookalikeMode, ExplainShowsTheTestedHostTheKindAndTheEvidence)
{
    const TempDir dir;
    const std::string path = ExamplebankFile(dir, " Lookalike=\"extended\"");
    // The numbers follow from the names. RN for M takes a substitution and a deletion, distance 2,
    // and starts after E, X, A at byte 3. The 1 in EXAMP1EBANK is at byte 5. The embedded name
    // adds "-SECURE.EXAMPLE", 15 bytes. The last two URLs yield no name to compare: one is an IP
    // literal, the other has two @ signs and two colons.
    const ExplainCase cases[] = {
        {"http://user@login.exarnplebank.com:443/x",
         {"  tested   LOGIN.EXARNPLEBANK.COM and its parent names (Lookalike=\"extended\")",
          "  kind     confusable: EXARNPLEBANK.COM against the entry, distance 2, RN/M at byte "
          "3"}},
        {"http://examp1ebank.com/",
         {"  kind     same length: EXAMP1EBANK.COM against the entry, distance 1, score +100, "
          "first differs at byte 5"}},
        {"http://examplebank.com-secure.example/",
         {"  kind     embedded: EXAMPLEBANK.COM-SECURE.EXAMPLE against the entry, distance 15"}},
        {"http://[::1]:80/", {"  tested   an IP literal, never a lookalike"}},
        {"http://a@b@c:1:2/", {"  tested   no host a browser would connect to"}},
    };
    ExpectExplained(path, cases);
    // The JSON form separates the host taken from the URL, under "tested", from the parent name
    // that matched, under "tested_name".
    const std::string json =
        RunExplain({"explain", "--json", path, "http://login.exarnplebank.com/"});
    // Searched for as one run of text, so field order and spacing are fixed along with the values.
    EXPECT_NE(json.find("\"lookalike_test\":\"extended\",\"tested\":\"LOGIN.EXARNPLEBANK.COM\","
                        "\"ip_literal\":false,\"kind\":\"confusable\",\"tested_name\":"
                        "\"EXARNPLEBANK.COM\",\"position\":3,\"pair\":\"RN/M\""),
              std::string::npos)
        << json;
}

TEST(LookalikeMode, ExplainShowsTheBroadTestsReadingAndEvidence)
{
    const TempDir dir;
    // OtherSuffix="on" is what the examplebank.top case depends on; the remaining cases concern
    // the other kinds.
    const std::string path = ExamplebankFile(dir, " Lookalike=\"broad\" OtherSuffix=\"on\"");
    // The first host decodes to a name starting with Cyrillic U+0435, bytes D0 B5, in place of
    // Latin e. "examplebank-" is 12 bytes, so the keyword login, 5 bytes long, starts at byte 12,
    // as does "top" after "examplebank.". In examplebakn the swapped pair starts at byte 9. xn--zz
    // breaks off inside a Punycode number, so there is no name to show.
    const ExplainCase cases[] = {
        {"http://www.xn--xamplebank-jsi.com/",
         {"  tested   www.\xD0\xB5xamplebank.com as a reader sees it (Lookalike=\"broad\")",
          "  kind     confusable: \xD0\xB5xamplebank.com against the entry, \xD0\xB5/e at byte 0, "
          "scripts Latin+Cyrillic"}},
        {"http://examplebank-login.com/",
         {"  kind     keyword: examplebank-login.com against the entry, a keyword of 5 bytes at "
          "byte 12 of the skeleton"}},
        {"http://exarnplebank.com/",
         {"  kind     confusable: exarnplebank.com against the entry, r/m at byte 3"}},
        {"http://examplebakn.com/",
         {"  kind     swapped: examplebakn.com against the entry, first differs at byte 9 of the "
          "skeleton"}},
        {"http://examplebank.top/",
         {"  kind     other suffix: examplebank.top against the entry, another suffix at byte 12"}},
        {"http://examplebank.com.verify.net/",
         {"  kind     embedded: examplebank.com.verify.net against the entry, the entry's "
          "registrable domain at byte 0"}},
        {"http://xn--zz.com/",
         {"  tested   no host a browser would connect to, or not one DNS resolves"}},
    };
    // The evidence for these kinds is a pair, a keyword or a position rather than an edit
    // distance, so a distance of 0 must not be printed as if it had been measured.
    for (const std::string& text : ExpectExplained(path, cases)) {
        EXPECT_EQ(text.find("distance 0"), std::string::npos) << text;
    }
    const std::string json =
        RunExplain({"explain", "--json", path, "http://examplebank-login.com/"});
    // A keyword match has no confusable pair, so "pair" is null rather than left out, and the
    // keyword's length is given beside its position.
    EXPECT_NE(json.find("\"lookalike_test\":\"broad\",\"tested\":\"examplebank-login.com\","
                        "\"ip_literal\":false,\"kind\":\"keyword\",\"tested_name\":"
                        "\"examplebank-login.com\",\"position\":12,\"pair\":null,"
                        "\"keyword_length\":5,\"scripts\":[\"Latin\"]"),
              std::string::npos)
        << json;
}

} // namespace

namespace {

// The broad test through the store, with what the file gives it beside its
// entries: a keyword, an entry's own suffixes and the other-suffix kind.
TEST(LookalikeMode, BroadReadsItsKeywordsSuffixesAndKinds)
{
    // The file below names only Rewardz, yet login must match too, so the file's keywords add to
    // those already known. The .de host is clean because the entry lists that suffix as its own,
    // while .top is not listed and counts as another suffix.
    const struct {
        const char* url;
        Verdict verdict;
        int kind;
    } cases[] = {
        {"http://xn--xamplebank-jsi.com/", VERDICT_LOOKALIKE, KIND_CONFUSABLE},
        {"http://rewardz-examplebank.com/", VERDICT_LOOKALIKE, KIND_KEYWORD},
        {"http://examplebank-login.com/", VERDICT_LOOKALIKE, KIND_KEYWORD},
        {"http://examplebank.top/", VERDICT_LOOKALIKE, KIND_OTHER_SUFFIX},
        {"http://www.examplebank.de/", VERDICT_NONE, KIND_NONE},
        {"http://examplebank.com/", VERDICT_NONE, KIND_NONE},
    };
    TempDir dir;
    // Mixed case on purpose: Rewardz, DE and ExampleBank.com must all match the lower-case URLs.
    // Suffixes holds several values separated by a space.
    WriteFile(dir.File("PelorinLib.DAT"),
              "<R><SensitivityList Lookalike=\"broad\" OtherSuffix=\"on\">"
              "<Keyword Word=\"Rewardz\"/><E Key=\"ExampleBank.com\" Suffixes=\"DE co.uk\"/>"
              "</SensitivityList></R>");
    CRules rules;
    ASSERT_EQ(rules.Load(dir.File("PelorinLib.DAT").c_str()), 1);
    EXPECT_EQ(rules.Lookalike(), LOOKALIKE_MODE_BROAD);
    // And as explain reads the file, once, without the store.
    RulesReading reading;
    // This reader reports RULES_FILE_PARSED where the store's Load returns 1.
    ASSERT_EQ(reading.Read(dir.File("PelorinLib.DAT").c_str()), RULES_FILE_PARSED);
    EXPECT_EQ(reading.Lookalike(), LOOKALIKE_MODE_BROAD);
    for (const auto& c : cases) {
        char buffer[kMatchedRuleSize] = {};
        MatchInfo info;
        EXPECT_EQ(rules.Classify(c.url, buffer, &info), c.verdict) << c.url;
        // The matched entry comes back in the file's letter case, not folded as it was for the
        // comparison.
        EXPECT_STREQ(buffer, c.verdict == VERDICT_LOOKALIKE ? "ExampleBank.com" : "") << c.url;
        EXPECT_EQ(info.lookalike.kind, c.kind) << c.url;
        // Separate outputs for the second reader, so that an answer it failed to write cannot be
        // hidden by the store's.
        char read[kMatchedRuleSize] = {};
        MatchInfo readInfo;
        EXPECT_EQ(reading.Classify(c.url, read, &readInfo), c.verdict) << c.url;
        // Compared with the store's buffer directly: both ways of reading the file must name the
        // same entry.
        EXPECT_STREQ(read, buffer) << c.url;
        EXPECT_EQ(readInfo.lookalike.kind, c.kind) << c.url;
    }
}

} // namespace
