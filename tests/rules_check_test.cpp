// pelorin-rules check: the lists as the module reads them, and each finding
// at its line, on small rules files.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "lookalike.h"
#include "nesting.h"
#include "rules_file.h"
#include "rules_tool/rules_commands.h"
#include "rules_tool/rules_report.h"
#include "rules_tool/tool_text.h"
#include "test_support.h"

using namespace pelorin;
using pelorin_test::Entries;

namespace {

using pelorin::Finding;
using pelorin::rules_tool::RulesReport;
using pelorin_test::TempDir;
using pelorin_test::WriteFile;
using pelorin_test::WriteSparse;

using Places = std::vector<std::pair<std::string, int>>; // code, line

// Keeps code and line in the order of the report, so one comparison checks the number, order and
// place of the findings. The message texts are left out and need tests of their own.
Places PlacesOf(const RulesReport& report)
{
    Places places;
    for (const Finding& finding : report.Findings()) {
        places.emplace_back(finding.code, finding.line);
    }
    return places;
}

// One rules file with the findings it must give, in report order, and the exit status of the
// check.
struct FindingCase {
    const char* name;
    // A std::string, as some cases are put together from longHost at run time.
    std::string xml;
    Places expected;
    // It is 1 in the cases where an entry with a key goes unread, and 0 where the findings cost no
    // entry. A misspelled list holding entries gives 1, an empty one gives 0 with the same finding
    // code.
    int exitStatus;
};

TEST(Check, ReportsEachFindingAtItsLine)
{
    // Exactly the longest host length. An entry of this length is still reported as one that could
    // match, "sensitive-not-allowed", while the same entry with one more "a" is "never-matches".
    const std::string longHost(pelorin::kMaxHostLength, 'a');
    const FindingCase cases[] = {
        {"clean", "<R>\n<WriteList><E Key=\"a.test\"/></WriteList>\n</R>\n", {}, 0},
        {"misspelled lists",
         "<R>\n<WhiteList><E Key=\"a\"/></WhiteList>\n<blacklist><E Key=\"b\"/></blacklist>\n"
         "<SENSITIVITYLIST/>\n</R>",
         {{"misspelled-list", 2}, {"misspelled-list", 3}, {"misspelled-list", 4}},
         1},
        {"key in another letter case",
         "<R><BlackList>\n<E key=\"a\"/>\n<E\n KEY=\"b\"/>\n<E Key=\"c\"/></BlackList></R>",
         {{"key-case", 2}, {"key-case", 4}},
         1},
        {"comment before its list",
         "<R>\n<!--BlackList-->\n<BlackList><E Key=\"a\"/></BlackList>\n</R>",
         {{"shadowed-list", 2}},
         1},
        {"text before its list",
         "<R>\n  SensitivityList  \n<SensitivityList><E Key=\"a\"/></SensitivityList>\n</R>",
         {{"shadowed-list", 2}},
         1},
        {"second list",
         "<R>\n<BlackList><E Key=\"a\"/></BlackList>\n<BlackList><E Key=\"b\"/></BlackList>\n"
         "</R>",
         {{"second-list", 3}},
         1},
        {"list below another element",
         "<R>\n<Group>\n<BlackList><E Key=\"a\"/></BlackList>\n</Group>\n</R>",
         {{"not-a-list", 2}, {"nested-list", 3}},
         1},
        {"entry inside an entry",
         "<R><BlackList>\n<E Key=\"a\">\n<F Key=\"b\"/>\n</E></BlackList></R>",
         {{"nested-entry", 3}},
         1},
        {"element after the root",
         "<R/>\n<S><BlackList><E Key=\"a\"/></BlackList></S>",
         {
             {"after-root", 2},
         },
         1},
        {"unread parts that hold no entries",
         "<R>\n<blacklist/>\n<!--WriteList-->\n<WriteList/>\n<WriteList/>\n</R>",
         {{"misspelled-list", 2}, {"shadowed-list", 3}, {"second-list", 5}},
         0},
        {"element without Key",
         "<R><BlackList>\n<E Note=\"off\"/>\n</BlackList></R>",
         {{"no-key", 2}},
         0},
        {"empty entries",
         "<R><WriteList>\n<E Key=\"\"/></WriteList>\n<SensitivityList>\n<E Key=\"\"/>\n"
         "</SensitivityList></R>",
         {{"empty-entry", 2}, {"never-matches", 4}},
         0},
        {"duplicates, letter case aside",
         "<R><BlackList>\n<E Key=\"a.test\"/>\n<E Key=\"A.Test\"/>\n<E Key=\"a.test\"/>\n"
         "</BlackList><WriteList><E Key=\"b.test\"/></WriteList></R>",
         {{"duplicate-entry", 3}, {"duplicate-entry", 4}},
         0},
        {"sensitive entries that never match",
         "<R><SensitivityList>\n<E Key=\"" + longHost + "\"/>\n<E Key=\"" + longHost +
             "a\"/>\n<E Key=\"site.test/\"/>\n</SensitivityList></R>",
         {{"sensitive-not-allowed", 2}, {"never-matches", 3}, {"never-matches", 4}},
         0},
        {"white space at an end",
         "<R><BlackList>\n<E Key=\" a.test\"/>\n<E Key=\"a.test&#x09;\"/>\n<E Key=\"a b\"/>\n"
         "</BlackList></R>",
         {{"space-at-end", 2}, {"space-at-end", 3}},
         0},
        {"lookalike test chosen", "<R>\n<SensitivityList Lookalike=\"extended\"/>\n</R>", {}, 0},
        {"the broad test's keywords, suffixes and kinds",
         "<R><SensitivityList Lookalike=\"broad\" OtherSuffix=\"on\">\n<Keyword Word=\"claim\"/>\n"
         "<E Key=\"amazon.com\" Suffixes=\"de fr\"/>\n</SensitivityList></R>",
         {{"sensitive-not-allowed", 3}},
         0},
        {"what only the broad test reads, in another",
         "<R><SensitivityList\n OtherSuffix=\"yes\">\n<Keyword Word=\"claim\"/>\n"
         "<E Key=\"amazon.com\" Suffixes=\"de\"/>\n</SensitivityList></R>",
         {{"other-suffix-value", 2},
          {"broad-only", 2},
          {"broad-only", 3},
          {"broad-only", 4},
          {"sensitive-not-allowed", 4}},
         0},
        {"lookalike values the module does not know",
         "<R>\n<SensitivityList\n Lookalike=\"Extended\"><E Key=\"a.test\"/></SensitivityList>"
         "\n<BlackList Lookalike=\"\"/>\n</R>",
         {{"lookalike-value", 3}, {"sensitive-not-allowed", 3}},
         0},
        {"empty lookalike value",
         "<R><SensitivityList Lookalike=\"\"/></R>",
         {{"lookalike-value", 1}},
         0},
        {"no root element", "<?xml version=\"1.0\"?>\n<!-- nothing -->\n", {{"no-root", 0}}, 0},
    };
    for (const FindingCase& c : cases) {
        // A directory for each case, so that no case can read the file of the one before it.
        TempDir dir;
        WriteFile(dir.File("PelorinLib.DAT"), c.xml);
        const RulesReport report(dir.File("PelorinLib.DAT"));
        // Findings do not stop a file from loading. Even the cases that lose entries, and the one
        // with no root element, count as loaded; only the exit status tells them apart.
        EXPECT_TRUE(report.Loaded()) << c.name;
        EXPECT_EQ(PlacesOf(report), c.expected) << c.name;
        EXPECT_EQ(report.ExitStatus(), c.exitStatus) << c.name;
    }
}

TEST(Check, CountsTheEntriesTheRuleStoreReads)
{
    TempDir dir;
    WriteFile(dir.File("r.xml"), "<R>\n<!--BlackList-->\n<BlackList><E Key=\"lost\"/></BlackList>\n"
                                 "<WriteList>\n<E Key=\"a\"/>\n<E/>\n<E Key=\"b\"/>\n</WriteList>\n"
                                 "</R>");
    const RulesReport report(dir.File("r.xml"));
    EXPECT_EQ(Entries(report.Rules().AllowList()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(report.Rules().BlockList().Count(), 0U);
    EXPECT_EQ(report.EntryLine(pelorin::LIST_ALLOW, 0), 5);
    EXPECT_EQ(report.EntryLine(pelorin::LIST_ALLOW, 1), 7);

    std::ostringstream text;
    pelorin::rules_tool::PrintCheck(report, text);
    // The spaces that align the columns are part of the searched text, so a change of column width
    // fails here.
    EXPECT_NE(text.str().find("WriteList        2 entries (allow list)"), std::string::npos);
    EXPECT_NE(text.str().find("BlackList        0 entries"), std::string::npos);
    EXPECT_NE(text.str().find(dir.File("r.xml") + ":2:1: lost: a comment whose content is "
                                                  "\"BlackList\""),
              std::string::npos)
        << text.str();
}

TEST(Check, NamesWhatTheModuleReadsInstead)
{
    TempDir dir;
    WriteFile(dir.File("r.xml"), "<R><WhiteList><E Key=\"a\"/><E Key=\"b\"/></WhiteList></R>");
    const RulesReport report(dir.File("r.xml"));
    // An unread list gives one finding for the whole list, with the number of entries lost in its
    // message, and not one finding for each entry.
    ASSERT_EQ(report.Findings().size(), 1U);
    EXPECT_EQ(report.Findings()[0].message,
              "<WhiteList> is not a list name, so it is not read: did you mean <WriteList>? "
              "The allow list is spelled \"WriteList\" (2 entries lost)");
}

// In all of these cases nothing is loaded, exactly one finding gives the reason, and the exit
// status is kExitUnreadable.
TEST(Check, ReportsWhyAFileCannotBeRead)
{
    TempDir dir;
    WriteFile(dir.File("empty.xml"), "");
    WriteFile(dir.File("bad.xml"), "<R>\n<BlackList>\n<E Key=\"a\"/>\n</Blacklist></R>");
    std::string deep;
    std::string attributes = "<R><E";
    // Counting up to and including the limit opens one element more than is allowed. The elements
    // are not closed either, but the expected message is the one about nesting, since that test
    // comes before the parse.
    for (std::size_t i = 0; i <= kMaxRulesNesting; ++i) {
        deep += "<n>";
    }
    // Again one over the limit. The number in each name keeps the names apart, as XML forbids the
    // same attribute twice in an element; apart from their number, the attributes are well-formed.
    for (std::size_t i = 0; i <= kMaxRulesAttributes; ++i) {
        attributes += " a" + std::to_string(i) + "=''";
    }
    WriteFile(dir.File("deep.xml"), deep);
    WriteFile(dir.File("attributes.xml"), attributes + "/></R>");
    // 0xF0 opens a UTF-8 character of four bytes, and the file ends right after it, so a reader
    // that trusts the first byte would go on past the end.
    WriteFile(dir.File("cut.xml"), "<?xml version=\"1.0\"?><R>\xF0");
    // One byte over the limit, and refused by size before the content is read, although it starts
    // with a valid root element.
    WriteSparse(dir.File("large.xml"), "<R/>", kMaxRulesFileBytes + 1);
    struct Case {
        std::string path;
        std::string message;
        // 0 stands for no place in the file: the reason concerns the file as a whole, or was found
        // before the parser could count lines.
        int line;
    } const cases[] = {
        {dir.File("missing.xml"), "no such file", 0},
        {dir.Path().string(), "is a directory", 0},
        {dir.File("empty.xml"), "the file is empty", 0},
        {dir.File("bad.xml"), "not well-formed XML: Error reading end tag.", 4},
        {dir.File("deep.xml"),
         "refused unparsed: elements nested deeper than " + std::to_string(kMaxRulesNesting) +
             " levels",
         0},
        {dir.File("attributes.xml"),
         "refused unparsed: an element with more than " + std::to_string(kMaxRulesAttributes) +
             " attributes",
         0},
        {dir.File("cut.xml"),
         "refused unparsed: text the parser would read past its end (a UTF-8 character cut by "
         "the end), or an encoding that cannot be told",
         0},
        {dir.File("large.xml"),
         "refused unread: larger than " + std::to_string(kMaxRulesFileBytes) +
             " bytes, the most that any build reads",
         0},
    };
    for (const Case& c : cases) {
        const RulesReport report(c.path);
        EXPECT_FALSE(report.Loaded()) << c.path;
        // Has to stop the test when it fails, since the lines below index the first finding.
        ASSERT_EQ(report.Findings().size(), 1U) << c.path;
        EXPECT_EQ(report.Findings()[0].message, c.message);
        EXPECT_EQ(report.Findings()[0].line, c.line) << c.path;
        EXPECT_EQ(report.ExitStatus(), pelorin::rules_tool::kExitUnreadable);
    }
}

TEST(Check, WritesJsonWithEntriesAndLines)
{
    TempDir dir;
    WriteFile(dir.File("r.xml"), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<R><BlackList>\n"
                                 "<E Key=\"a&quot;\\&#xE9;\"/>\n<E/>\n</BlackList></R>");
    const RulesReport report(dir.File("r.xml"));
    std::ostringstream json;
    pelorin::rules_tool::PrintCheckJson(report, json);
    EXPECT_NE(json.str().find("\"BlackList\":{\"role\":\"block list\",\"count\":1,\"entries\":"
                              "[{\"key\":\"a\\\"\\\\\\u00e9\",\"line\":3}]}"),
              std::string::npos)
        << json.str();
    // The element without Key is left out of the list's count of 1 and appears only as a note,
    // with its own line.
    EXPECT_NE(json.str().find("{\"severity\":\"note\",\"code\":\"no-key\",\"line\":4,"),
              std::string::npos)
        << json.str();
    EXPECT_EQ(json.str().back(), '\n');
}

// Every build's reading of the file, and the arena its parse takes there,
// whichever system the tool runs on.
TEST(Check, SaysWhichBuildsReadTheFile)
{
    TempDir dir;
    WriteFile(dir.File("r.xml"),
              "<R><BlackList><E Key=\"http://phish.test/login\"/></BlackList></R>");
    const RulesReport report(dir.File("r.xml"));
    // The arena sizes compared below mean something only if the parse was measured, so the test
    // stops here otherwise.
    ASSERT_TRUE(report.Measured());
    std::ostringstream text;
    pelorin::rules_tool::PrintCheck(report, text);
    std::ostringstream json;
    pelorin::rules_tool::PrintCheckJson(report, json);
    // Read back as JSON, so the numbers and flags are compared as values, whatever the layout of
    // the output.
    const pelorin::rules_tool::Json parsed = pelorin::rules_tool::Json::parse(json.str());
    for (RulesBuild build : kRulesBuildList) {
        EXPECT_TRUE(report.BuildReads(build)) << RulesBuildName(build);
        // The two spaces in front tie the name to the start of an indented row of the text output.
        EXPECT_NE(text.str().find(std::string("  ") + RulesBuildName(build)), std::string::npos);
        const auto entry = parsed["builds"][RulesBuildName(build)];
        EXPECT_EQ(entry["arena_bytes"], report.ArenaOf(build)) << json.str();
        // The budget has to be the build's own, from the same costs that the limits come from, not
        // that of the system the test runs on.
        EXPECT_EQ(entry["budget_bytes"], CostsOf(build).budget) << json.str();
        EXPECT_EQ(entry["reads"], true) << json.str();
    }
    EXPECT_NE(text.str().find("  32-bit DLL       reads it: its parse takes "), std::string::npos)
        << text.str();
    // The 32-bit DLL's nodes are the smallest.
    EXPECT_LT(report.ArenaOf(BUILD_DLL_32), report.ArenaOf(BUILD_DLL_64));
}

} // namespace
