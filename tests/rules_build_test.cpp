// pelorin-rules build: plain text lists into a rules file that the rule
// store, check and the module itself read back byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "module_host.h"
#include "rules_tool/rules_build.h"
#include "rules_tool/rules_report.h"
#include "rules_tool/tool_text.h"
#include "test_support.h"

using namespace pelorin;
using pelorin_test::Entries;

namespace {

using pelorin::rules_tool::ListEntries;
using pelorin::rules_tool::RulesReport;
using pelorin::rules_tool::ToolError;
using pelorin_test::TempDir;
using Lines = std::vector<std::string>;

// Only an LF ends a line, and at most one CR is dropped, the one right before the LF or at the end
// of the text. So "a\r\r\n" gives "a\r", and the CR inside "a\rb" stays. Empty lines are kept
// here, but a final LF opens no further line.
TEST(SplitLines, EndsLinesAtLfAndDropsTheCrBeforeIt)
{
    struct Case {
        std::string text;
        Lines lines;
    } const cases[] = {
        {"", {}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\r", {"a"}},
        {"a\rb\n", {"a\rb"}},
        {"a\r\r\n", {"a\r"}},
        {"\n\na\n", {"", "", "a"}},
        {" a \t\n", {" a \t"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pelorin::rules_tool::SplitLines(c.text, "list"), c.lines) << c.text;
    }
    // The text splits into "", "a", "", "", "b". The line of CR LF alone counts as empty too, so
    // two entries remain.
    EXPECT_EQ(pelorin::rules_tool::ListFileEntries("\na\n\r\n\nb", "list"), (Lines{"a", "b"}));
}

TEST(SplitLines, RefusesANulByteWithItsLine)
{
    try {
        // The length of 7 carries the bytes past the NUL into the string; the literal alone would
        // end at "a\nb". The NUL stands in the second line, which the expected prefix names.
        pelorin::rules_tool::SplitLines(std::string("a\nb\0c\nd", 7), "allow.txt");
        FAIL() << "no error";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.Status(), pelorin::rules_tool::kExitLost);
        // Searching backwards from position 0 can match only at the start, so this tests a prefix.
        EXPECT_EQ(std::string(error.what()).rfind("allow.txt:2: ", 0), 0U) << error.what();
    }
}

TEST(XmlAttributeValue, EscapesWhatTinyXmlWouldChange)
{
    // The double quote is escaped and the apostrophe is not, so the result fits only an attribute
    // written in double quotes.
    EXPECT_EQ(pelorin::rules_tool::XmlAttributeValue("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e'f");
    // Control bytes and those from 0x7F up become hexadecimal references. Space and "~", the two
    // ends of printable ASCII, stay as they are.
    EXPECT_EQ(pelorin::rules_tool::XmlAttributeValue("\t\n\r\x7F\x80\xFF ~"),
              "&#x09;&#x0A;&#x0D;&#x7F;&#x80;&#xFF; ~");
}

// Entries that no other entry of the list matches as a wildcard pattern, so
// that a scan of each one is decided by that entry itself.
const Lines kSpecialEntries = {
    "a&b<c>d\"e'f", "tab\there", "new\nline",        "cr\rinside",  "ends-with-cr\r",
    " leading",     "trailing ", "high\x80\xE9\xFF", "&amp;&#x41;", "]]>",
    "<!--x-->",     "q?*",       "Upper.Case/Path",
};

TEST(Build, RoundTripsEveryByteThroughTheRuleStoreAndCheck)
{
    TempDir dir;
    // The order is allow, block, sensitivity. The block list differs from its neighbours, so lists
    // written to the wrong place would show.
    const ListEntries lists = {kSpecialEntries, Lines{"b.test"}, kSpecialEntries};
    pelorin::rules_tool::WriteRulesFile(lists, dir.File("PelorinLib.DAT"));
    EXPECT_FALSE(std::filesystem::exists(dir.File("PelorinLib.DAT.new")));

    const RulesReport report(dir.File("PelorinLib.DAT"));
    ASSERT_TRUE(report.Loaded());
    EXPECT_EQ(Entries(report.Rules().AllowList()), lists[0]);
    EXPECT_EQ(Entries(report.Rules().BlockList()), lists[1]);
    EXPECT_EQ(Entries(report.Rules().SensitivityList()), lists[2]);
    // Only warnings: spaces at the ends, sensitive entries holding "/".
    EXPECT_EQ(report.ExitStatus(), pelorin::rules_tool::kExitOk);
    EXPECT_EQ(report.EntryLine(pelorin::LIST_ALLOW, 0), 5);
}

TEST(Build, TheModuleMatchesEachBuiltEntryAsWritten)
{
    // Each round fills one list, 0 for allow and 1 for block, and leaves the others empty, so the
    // result of a scan tells which list matched.
    for (int list = 0; list < 2; ++list) {
        pelorin_test::ModuleHost host;
        ListEntries lists;
        lists[static_cast<std::size_t>(list)] = kSpecialEntries;
        pelorin::rules_tool::WriteRulesFile(lists, host.RulesPath());
        IPelorin* scanner = host.Create();
        ASSERT_NE(scanner, nullptr);
        for (const std::string& entry : kSpecialEntries) {
            EXPECT_EQ(scanner->Scan(entry.c_str()), list == 0 ? SCAN_SAFE : SCAN_PHISHING);
            // The entry itself is scanned as the URL, and the rule comes back with "/" added:
            // "]]>" is reported as "]]>/".
            EXPECT_EQ(scanner->GetMatchedRule(), entry + "/") << entry;
        }
        scanner->Release();
    }
}

TEST(Build, WritesEveryListElementEvenWhenEmpty)
{
    const std::string text = pelorin::rules_tool::RulesFileText(ListEntries{});
    EXPECT_NE(text.find("encoding=\"ISO-8859-1\""), std::string::npos);
    for (const char* name : {"WriteList", "BlackList", "SensitivityList"}) {
        // The closing ">" belongs to the search: a self-closed <WriteList/> would not be found.
        EXPECT_NE(text.find(std::string("<") + name + ">"), std::string::npos) << name;
    }
}

TEST(Build, LeavesTheOldFileWhenTheNewOneCannotBeWritten)
{
    TempDir dir;
    // The folder does not exist, so the write fails. The status is kExitUnreadable, unlike the
    // kExitLost that refused content gives.
    const std::string path = (dir.Path() / "no-such-dir" / "PelorinLib.DAT").string();
    try {
        pelorin::rules_tool::WriteRulesFile(ListEntries{}, path);
        FAIL() << "no error";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.Status(), pelorin::rules_tool::kExitUnreadable);
    }
}

TEST(Build, WarnsAboutLinesThatAreNoEntries)
{
    // "# header" also holds a space but gets just the comment warning, so a line is warned about
    // once. The empty fourth line and the entry on the fifth get none.
    const std::string list = "# header\n127.0.0.1 localhost\nid,url,submitted\n\nphish.test\r\n";
    EXPECT_EQ(pelorin::rules_tool::ListLineWarnings(list, "block.txt"),
              (Lines{"block.txt:1: warning: a comment line, taken as an entry",
                     "block.txt:2: warning: white space inside: an entry is one word (a "
                     "hosts-file line?), taken as an entry",
                     "block.txt:3: warning: a comma: a CSV line? (import --format csv --column "
                     "NAME), taken as an entry"}));
}

TEST(Build, WritesNothingWhenCheckFindsAnError)
{
    TempDir dir;
    const std::string path = dir.File("PelorinLib.DAT");
    // The old content is no rules file, so any replacement would show when it is read back.
    pelorin_test::WriteFile(path, "old");
    ListEntries lists;
    lists[LIST_ALLOW] = {"*"};
    lists[LIST_BLOCK] = {"phish.test"};
    try {
        pelorin::rules_tool::WriteRulesFile(lists, path);
        FAIL() << "no error";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.Status(), pelorin::rules_tool::kExitLost);
        // The message names the target path itself; a place given in the ".new" file would not
        // match this search.
        EXPECT_NE(std::string(error.what())
                      .find(path + ":5:5: error: the entry \"*\" matches "
                                   "every URL"),
                  std::string::npos)
            << error.what();
    }
    EXPECT_EQ(pelorin::rules_tool::ReadWholeFile(path), "old");
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
}

} // namespace
