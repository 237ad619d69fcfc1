// diff, test and explain's near misses: two rules files compared, expected
// answers checked, and hosts that evade the lookalike test named.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "rules_tool/rules_diff.h"
#include "rules_tool/rules_expect.h"
#include "rules_tool/rules_near_miss.h"
#include "rules_tool/tool_text.h"
#include "test_support.h"

namespace {

using pelorin::rules_tool::Explain;
using pelorin::rules_tool::NearMissFinder;
using pelorin::rules_tool::RulesReport;
using pelorin::rules_tool::ToolError;
using pelorin_test::TempDir;
using pelorin_test::WriteFile;

// Standard input for a command given no "-".
std::istream& NoInput()
{
    // Static because the caller gets a reference, which must outlive the call. The stream holds no
    // text, so a read from it ends at once and cannot wait for a terminal.
    static std::istringstream none;
    return none;
}

const char kOld[] = "<R>\n<WriteList>\n<E Key=\"*://bank.test/*\"/>\n</WriteList>\n"
                    "<BlackList>\n<E Key=\"phish.test\"/>\n<E Key=\"old.test\"/>\n</BlackList>\n"
                    "<SensitivityList>\n<E Key=\"bank.test\"/>\n</SensitivityList>\n</R>\n";
const char kNew[] = "<R>\n<WriteList>\n<E Key=\"*://bank.test/*\"/>\n</WriteList>\n"
                    "<BlackList>\n<E Key=\"phish.test\"/>\n<E Key=\"*://new.test/*\"/>\n"
                    "</BlackList>\n<SensitivityList>\n<E Key=\"bank.test\"/>\n"
                    "</SensitivityList>\n</R>\n";

TEST(Diff, GivesTheEntriesAndTheAnswersThatChanged)
{
    // Both rules files and the URL list go through real files, since RunDiff takes paths and
    // prints them in its report.
    TempDir dir;
    WriteFile(dir.File("old.xml"), kOld);
    WriteFile(dir.File("new.xml"), kNew);
    WriteFile(dir.File("urls.txt"),
              "http://old.test\r\nhttps://new.test/x\n\nhttp://phish.test\nhttps://bank.test/a\n");
    std::ostringstream text;
    // Status 1 says that the files differ; the test of a file against itself below gets 0.
    EXPECT_EQ(pelorin::rules_tool::RunDiff(dir.File("old.xml"), dir.File("new.xml"),
                                           dir.File("urls.txt"), false, NoInput(), text),
              1);
    const std::string out = text.str();
    EXPECT_NE(out.find("- BlackList old.test  (" + dir.File("old.xml") + ":7)"), std::string::npos)
        << out;
    EXPECT_NE(out.find("+ BlackList *://new.test/*  (" + dir.File("new.xml") + ":7)"),
              std::string::npos);
    EXPECT_NE(out.find("~ http://old.test\n    before  1 SCAN_PHISHING, VERDICT_BLACK, BlackList "
                       "entry 2 (line 7) old.test\n    after   0 SCAN_SAFE, VERDICT_NONE\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("~ https://new.test/x\n"), std::string::npos);
    // Both files block phish.test by the same entry, so that URL must get no before and after
    // block.
    EXPECT_EQ(out.find("phish.test\n    before"), std::string::npos);
    // old.test goes from 1 to 0 and counts as newly allowed, new.test from 0 to 1 as newly
    // blocked. The 2 entries are the one removed and the one added. bank.test and phish.test keep
    // their answers and add to no count.
    EXPECT_NE(out.find("newly blocked  1 URL: https://new.test/x\n"
                       "newly allowed  1 URL: http://old.test\n"
                       "changed entry  0 URLs\n"
                       "2 entries changed, 2 URL answers changed"),
              std::string::npos)
        << out;

    std::ostringstream json;
    // The same comparison with the JSON flag set. Only the text is checked here, as the status was
    // checked above.
    pelorin::rules_tool::RunDiff(dir.File("old.xml"), dir.File("new.xml"), dir.File("urls.txt"),
                                 true, NoInput(), json);
    EXPECT_NE(json.str().find("{\"change\":\"removed\",\"list\":\"BlackList\",\"entry\":"
                              "\"old.test\",\"line\":7}"),
              std::string::npos)
        << json.str();
    // An answer that no entry gave has null for list, entry and line, while the keys themselves
    // stay in the object.
    EXPECT_NE(json.str().find("\"after\":{\"result\":0,\"result_name\":\"SCAN_SAFE\",\"verdict\":"
                              "\"VERDICT_NONE\",\"list\":null,\"entry\":null,\"line\":null}"),
              std::string::npos);
    // A group without URLs is still written, with count 0 and an empty array, so a reader of the
    // JSON finds the same three keys.
    EXPECT_NE(json.str().find("\"answers\":{\"newly_blocked\":{\"count\":1,\"examples\":["
                              "\"https://new.test/x\"]},\"newly_allowed\":{\"count\":1,"
                              "\"examples\":[\"http://old.test\"]},\"changed_entry\":{"
                              "\"count\":0,\"examples\":[]}}"),
              std::string::npos)
        << json.str();
}

TEST(Diff, SortsEachChangedAnswerByWhatChanged)
{
    using pelorin::rules_tool::ChangeOf;
    pelorin::rules_tool::UrlChange change;
    // The last two rows keep the same result on both sides: with neither a block gained nor one
    // lost, what remains is a change of entry, for 1 to 1 and for 0 to 0 alike.
    const struct {
        int before;
        int after;
        pelorin::rules_tool::AnswerChange expected;
    } cases[] = {{0, 1, pelorin::rules_tool::NEWLY_BLOCKED},
                 {1, 0, pelorin::rules_tool::NEWLY_ALLOWED},
                 {1, 1, pelorin::rules_tool::CHANGED_ENTRY},
                 {0, 0, pelorin::rules_tool::CHANGED_ENTRY}};
    for (const auto& c : cases) {
        // Only the two results are set, and the one object serves every row, so the sorting is
        // checked on the results alone.
        change.before.result = c.before;
        change.after.result = c.after;
        EXPECT_EQ(ChangeOf(change), c.expected) << c.before << " to " << c.after;
    }
}

TEST(Diff, OfAFileWithItselfFindsNoChange)
{
    TempDir dir;
    WriteFile(dir.File("old.xml"), kOld);
    WriteFile(dir.File("urls.txt"), "http://old.test\n");
    std::ostringstream out;
    // The same path is given for both sides. The output is compared whole, so no heading or zero
    // count may be printed beside "no change".
    EXPECT_EQ(pelorin::rules_tool::RunDiff(dir.File("old.xml"), dir.File("old.xml"),
                                           dir.File("urls.txt"), false, NoInput(), out),
              0);
    EXPECT_EQ(out.str(), "no change\n");
}

TEST(Diff, RefusesAFileItCannotRead)
{
    TempDir dir;
    WriteFile(dir.File("old.xml"), kOld);
    // An element that is never closed, so the file opens but does not parse. missing.xml is never
    // written and cannot even be opened.
    WriteFile(dir.File("bad.xml"), "<R>");
    for (const std::string& other : {dir.File("bad.xml"), dir.File("missing.xml")}) {
        std::ostringstream out;
        try {
            pelorin::rules_tool::RunDiff(dir.File("old.xml"), other, "", false, NoInput(), out);
            // ADD_FAILURE records the failure and lets the loop go on to the other file; FAIL
            // would leave the test here.
            ADD_FAILURE() << other;
        } catch (const ToolError& error) {
            // An unreadable file must come as a ToolError with its own status, so that it cannot
            // be taken for the 1 that RunDiff returns for a difference.
            EXPECT_EQ(error.Status(), pelorin::rules_tool::kExitUnreadable) << other;
        }
    }
}

TEST(Expectations, PassAndFailWithTheAnswerAndItsExplanation)
{
    TempDir dir;
    WriteFile(dir.File("r.xml"), kNew);
    WriteFile(dir.File("expect.tsv"), "# url\texpected\n"
                                      "https://bank.test/login\tSCAN_SAFE\n"
                                      "http://phish.test\t1\tphish.test\n"
                                      "https://b4nk.test/\tVERDICT_NONE\n"
                                      "http://bank.test:8080/\tSCAN_PHISHING\n"
                                      "https://new.test/x\tVERDICT_BLACK\tphish.test\n");
    std::ostringstream out;
    // One failed row is enough for status 1, however many pass.
    EXPECT_EQ(pelorin::rules_tool::RunExpectations(dir.File("r.xml"), dir.File("expect.tsv"), out),
              1);
    const std::string text = out.str();
    EXPECT_NE(text.find(dir.File("expect.tsv") +
                        ":5: FAIL http://bank.test:8080/: expected SCAN_PHISHING, got 0 "
                        "SCAN_SAFE, VERDICT_NONE\nhttp://bank.test:8080/\n  result   0"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(":6: FAIL https://new.test/x: expected VERDICT_BLACK with entry "
                        "phish.test, got 1 SCAN_PHISHING, VERDICT_BLACK\n"),
              std::string::npos);
    // Five rows are counted; the line that begins with # is neither passed nor failed.
    EXPECT_NE(text.find("3 passed, 2 failed\n"), std::string::npos);
}

TEST(Expectations, RefuseMalformedLinesWithTheirNumbers)
{
    TempDir dir;
    WriteFile(dir.File("r.xml"), kNew);
    WriteFile(dir.File("expect.tsv"),
              "http://a.test\t0\nno tab here\nhttp://b.test\tSAFE\n\nhttp://c\t0\tx\ty\n");
    std::ostringstream out;
    try {
        pelorin::rules_tool::RunExpectations(dir.File("r.xml"), dir.File("expect.tsv"), out);
        FAIL() << "no error";
    } catch (const ToolError& error) {
        // All three messages are looked for in one exception's text, so reading must go on past
        // the first bad line and collect the rest.
        const std::string what = error.what();
        EXPECT_EQ(error.Status(), pelorin::rules_tool::kExitUnreadable);
        EXPECT_NE(what.find("expect.tsv:2: no tab"), std::string::npos) << what;
        EXPECT_NE(what.find("expect.tsv:3: EXPECTED \"SAFE\" is no result code"),
                  std::string::npos);
        EXPECT_NE(what.find("expect.tsv:5: more than three fields"), std::string::npos);
    }
}

TEST(NearMiss, NamesThePartThatHidesALookalike)
{
    TempDir dir;
    WriteFile(dir.File("r.xml"), "<R><SensitivityList><E Key=\"examplebank.com\"/>"
                                 "</SensitivityList></R>");
    // Prepared for many URLs, as test reads the file, and walked in order,
    // as explain does.
    RulesReport report(dir.File("r.xml"));
    pelorin::rules_tool::RulesInOrder inOrder(dir.File("r.xml"));
    // The two finders differ in the second argument, the number of URLs to walk the list for
    // before indexing it. With 0 this one has its index from the start, and the other must agree
    // with it.
    NearMissFinder prepared(report, 0);
    NearMissFinder walked(inOrder, pelorin::rules_tool::RulesInOrder::kWalkedUrls);
    const struct {
        const char* url;
        const char* kind; // "" for no note
        const char* host;
    } cases[] = {
        {"http://examp1ebank.com:8080/", "port", "examp1ebank.com"},
        {"http://user@examp1ebank.com/", "user information", "examp1ebank.com"},
        {"http://examp1ebank.com./", "trailing dot", "examp1ebank.com"},
        {"http://login.examp1ebank.com/", "extra subdomain", "examp1ebank.com"},
        {"http://a@www.examp1ebank.com:1/", "user information, port, extra subdomain",
         "examp1ebank.com"},
        {"http://examp1ebank.com/", "", ""},      // a lookalike already
        {"http://www.examplebank.com/", "", ""},  // the site itself
        {"http://examplebank.com:8080/", "", ""}, // the site itself
        {"examp1ebank.com:80/", "", ""},          // no host
    };
    // More URLs than the walking finder walks for, so that it indexes the
    // list on the way.
    const std::size_t rounds = 2 * pelorin::rules_tool::RulesInOrder::kWalkedUrls;
    for (std::size_t round = 0; round < rounds; ++round) {
        const auto& c = cases[round % (sizeof(cases) / sizeof(cases[0]))];
        const std::vector<pelorin::rules_tool::NearMiss> notes =
            prepared.Notes(Explain(report, c.url, 0));
        // The walking finder is compared by the number of notes only; their contents are checked
        // on the prepared one below.
        EXPECT_EQ(walked.Notes(Explain(inOrder, c.url, 0)).size(), notes.size()) << c.url;
        if (*c.kind == '\0') {
            EXPECT_TRUE(notes.empty()) << c.url;
            continue;
        }
        // ASSERT rather than EXPECT, because the lines below index notes[0], which an empty vector
        // does not have.
        ASSERT_EQ(notes.size(), 1U) << c.url;
        EXPECT_EQ(notes[0].kind, c.kind) << c.url;
        // The host is given without the part that hid it: login.examp1ebank.com is reported as
        // examp1ebank.com.
        EXPECT_EQ(notes[0].host, c.host) << c.url;
        EXPECT_EQ(notes[0].entry, "examplebank.com") << c.url;
        // One character apart: the digit 1 stands where examplebank.com has the letter l.
        EXPECT_EQ(notes[0].distance, 1) << c.url;
        EXPECT_EQ(notes[0].score, 100) << c.url;
    }
}

} // namespace
