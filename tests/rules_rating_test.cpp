// check's findings rated by the list they stand in, summed up per code, and
// silenced by code or by entry, as maintainers run it in CI.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "rules_tool/rules_commands.h"
#include "rules_tool/rules_rating.h"
#include "rules_tool/tool_text.h"
#include "test_support.h"
#include "tool_run.h"

namespace {

using pelorin::rules_tool::Json;
using pelorin_test::TempDir;
using pelorin_test::WriteFile;

// Runs the rules tool in this process on string streams and compares its exit status, text and
// JSON with what one fixed rules file must give. The fixture writes that file to a fresh directory
// before each test, and its ignore-file helper hands back a path for tests to pass on the command
// line. The rules text and the line numbers and counts expected below depend on one another, so a
// changed entry moves numbers in several tests. RunTool passes an empty standard input and returns
// both output streams whole.
ToolRun RunTool(const std::vector<std::string>& args)
{
    std::istringstream none;
    std::ostringstream out;
    std::ostringstream err;
    // The braces fix the order: the run comes first, then out and err are read. As arguments in
    // parentheses the strings could be taken before the tool had written anything.
    return ToolRun{pelorin::rules_tool::RunRulesTool(args, none, out, err), out.str(), err.str()};
}

// One entry a line: the allow list's from line 3, the block list's from 7,
// the sensitive sites' from 16. "*.x.test/*" and "*x.test/*" match other
// sites' URLs; four copies repeat an entry; bank.test is blocked.
const char kRules[] = "<R>\n"
                      "<WriteList>\n"
                      "  <E Key=\"*.x.test/*\"/>\n"
                      "  <E Host=\"shop.test\"/>\n"
                      "</WriteList>\n"
                      "<BlackList>\n"
                      "  <E Key=\"*x.test/*\"/>\n"
                      "  <E Key=\"http://a.test/\"/>\n"
                      "  <E Key=\"http://a.test/\"/>\n"
                      "  <E Key=\"http://a.test/\"/>\n"
                      "  <E Key=\"http://a.test/\"/>\n"
                      "  <E Key=\"http://a.test/\"/>\n"
                      "  <E Host=\"bank.test\"/>\n"
                      "</BlackList>\n"
                      "<SensitivityList>\n"
                      "  <E Key=\"bank.test\"/>\n"
                      "</SensitivityList>\n"
                      "</R>\n";

// GoogleTest makes a new object for each test, so no ignore file or rules file of one test is seen
// by the next.
class Rating : public ::testing::Test {
  protected:
    void SetUp() override { WriteFile(Path(), kRules); }
    std::string Path() const { return m_dir.File("r.DAT"); }
    // Uses one file name, so a second call in a test replaces the first text, and a path kept from
    // before then leads to the new text.
    std::string Ignore(const std::string& text) const
    {
        WriteFile(m_dir.File("ignore.txt"), text);
        return m_dir.File("ignore.txt");
    }

  private:
    TempDir m_dir;
};

// One code, three severities: the list an entry stands in decides.
TEST_F(Rating, RatesACodeByTheListOfItsEntry)
{
    // Findings come list by list and, within a list, by entry; the comparison below checks that
    // order as well as the severities.
    const Json json = Json::parse(RunTool({"check", "--json", Path()}).out);
    std::vector<std::string> rated;
    for (const Json& finding : json["findings"]) {
        rated.push_back(finding["code"].get<std::string>() + " " +
                        finding["list"].get<std::string>() + " " +
                        finding["severity"].get<std::string>());
    }
    EXPECT_EQ(rated,
              (std::vector<std::string>{
                  "subdomains-without-root WriteList warning", "star-before-host WriteList error",
                  "allow-other-host WriteList error", "star-before-host BlackList note",
                  "duplicate-entry BlackList note", "duplicate-entry BlackList note",
                  "duplicate-entry BlackList note", "duplicate-entry BlackList note",
                  "sensitive-blocked SensitivityList error"}))
        << json.dump();
    EXPECT_EQ(json["codes"]["duplicate-entry"]["count"], 4);
    EXPECT_EQ(json["findings"][4]["entry_index"], 2);
    // The errors that ratings add fail only with --strict.
    EXPECT_EQ(json["exit"], 0);
    EXPECT_EQ(RunTool({"check", Path()}).status, 0);
    EXPECT_EQ(RunTool({"check", "--strict", Path()}).status, 1);
    for (const pelorin::rules_tool::CodeRating& rating : pelorin::rules_tool::CodeRatings()) {
        EXPECT_NE(std::string(rating.reason), "") << rating.code;
    }
}

TEST_F(Rating, SumsUpEachCodeOnOneLineAndPrintsEachError)
{
    const ToolRun run = RunTool({"check", Path()});
    const std::string path = Path();
    EXPECT_NE(run.out.find(path + ":3:3: error: the entry \"*.x.test/*\" has a \"*\""),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(path + ": note: 4 findings: a repeated entry adds nothing but its "
                                  "cost; the first at line 9 \"http://a.test/\", line 10 "
                                  "\"http://a.test/\", line 11 \"http://a.test/\" (--verbose "
                                  "prints each) [duplicate-entry]\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(path + ": warning: 1 finding: a \"*.host/*\" pattern that misses the "
                                  "host itself; at line 3 \"*.x.test/*\": the entry "),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("the module reads the file as written (3 errors, 1 warning, 5 notes; "
                           "--strict fails on the errors)\n"),
              std::string::npos)
        << run.out;
    const ToolRun verbose = RunTool({"check", "--verbose", Path()});
    EXPECT_NE(verbose.out.find(path + ":12: note: the entry \"http://a.test/\" repeats"),
              std::string::npos)
        << verbose.out;
    const ToolRun quiet = RunTool({"check", "--quiet", Path()});
    EXPECT_EQ(quiet.out.find(": note:"), std::string::npos) << quiet.out;
    EXPECT_EQ(quiet.out.find(": warning:"), std::string::npos) << quiet.out;
    EXPECT_NE(quiet.out.find(path + ":16:3: error: the sensitive site \"bank.test\" is on the "
                                    "block list"),
              std::string::npos)
        << quiet.out;
}

TEST_F(Rating, SilencesCodesAndEntriesAndCountsWarnings)
{
    // Three codes are given and five findings go: the four repeats and the one warning.
    // sensitive-blocked is an error, so --ignore leaves it and the error count stays at 3.
    const ToolRun ignored = RunTool(
        {"check", "--ignore", "duplicate-entry,subdomains-without-root,sensitive-blocked", Path()});
    EXPECT_EQ(ignored.out.find("[duplicate-entry]"), std::string::npos) << ignored.out;
    // An error stays unless an ignore file names its entry.
    EXPECT_NE(ignored.out.find("[sensitive-blocked]"), std::string::npos) << ignored.out;
    EXPECT_NE(ignored.out.find("(3 errors, 0 warnings, 1 note; 5 ignored"), std::string::npos)
        << ignored.out;
    // The comment line, the blank line and the carriage return must all be accepted; each other
    // line gives a code and then the entry's text.
    const std::string file = Ignore("# looked at\n\nsensitive-blocked bank.test\r\n"
                                    "star-before-host *.x.test/*\n"
                                    "allow-other-host *.x.test/*\n");
    // The file names all three errors, so even --strict finds none left to fail on.
    const ToolRun named = RunTool({"check", "--strict", "--ignore-file", file, Path()});
    EXPECT_EQ(named.out.find("error:"), std::string::npos) << named.out;
    EXPECT_EQ(named.status, 0) << named.out;
    const Json json = Json::parse(RunTool({"check", "--json", "--ignore-file", file, Path()}).out);
    EXPECT_EQ(json["findings"].size(), 9U);
    EXPECT_EQ(json["findings"][8]["ignored"], true);
    // Of the two star-before-host findings only the allow list's is named in the file; count
    // leaves the ignored one out, which gives 1 and 1.
    EXPECT_EQ(json["codes"]["star-before-host"]["ignored"], 1);
    EXPECT_EQ(json["codes"]["star-before-host"]["count"], 1);

    // The file has one warning: a limit equal to the count passes, and one below it fails even
    // without --strict.
    EXPECT_EQ(RunTool({"check", "--max-warnings", "1", Path()}).status, 0);
    const ToolRun over = RunTool({"check", "--max-warnings", "0", Path()});
    EXPECT_EQ(over.status, 1);
    EXPECT_NE(over.out.find("check fails the file (3 errors, 1 warning, 5 notes); more than 0 "
                            "warnings (--max-warnings)\n"),
              std::string::npos)
        << over.out;
}

TEST_F(Rating, RefusesAnIgnoreFileThatDoesNotFit)
{
    // The third line is valid and must draw no message. Both bad lines are reported in one run,
    // and nothing reaches standard output because check stops before it reports on the rules file.
    const std::string file =
        Ignore("frob bank.test\nnever-decides\nduplicate-entry http://a.test/\n");
    const ToolRun bad = RunTool({"check", "--ignore-file", file, Path()});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "pelorin-rules: the ignore file cannot be used:\n" + file +
                           ":1: \"frob\" is no code of check's (docs/rules-tool.md lists "
                           "them)\n" +
                           file + ":2: no entry after the code: write CODE ENTRY\n");
    // The code is known and the line well formed, but the rules file has no such finding, so the
    // line is refused rather than passed over.
    const ToolRun missing =
        RunTool({"check", "--ignore-file", Ignore("duplicate-entry http://b.test/\n"), Path()});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find(":1: " + Path() +
                               " has no entry \"http://b.test/\" with a duplicate-entry finding"),
              std::string::npos)
        << missing.err;
    const ToolRun code = RunTool({"check", "--ignore", "frob", Path()});
    EXPECT_EQ(code.status, 64);
    EXPECT_NE(code.err.find("--ignore: \"frob\" is no code of check's"), std::string::npos)
        << code.err;
    const ToolRun count = RunTool({"check", "--max-warnings", "-1", Path()});
    EXPECT_EQ(count.status, 64);
    EXPECT_NE(count.err.find("--max-warnings: takes a count of 0 or more"), std::string::npos)
        << count.err;
}

// build passes or refuses a file as check would with the same options.
TEST_F(Rating, BuildTakesChecksOptions)
{
    TempDir dir;
    WriteFile(dir.File("allow.txt"), "*\n");
    WriteFile(dir.File("block.txt"), "http://a.test/\nhttp://a.test\n");
    const std::string out = dir.File("out.DAT");
    const std::vector<std::string> build = {
        "build", "--allow", dir.File("allow.txt"), "--block", dir.File("block.txt"), "-o", out};
    // options is taken by value because the common arguments are put in front of it in place;
    // build stays as it is for the next call.
    auto with = [&build](std::vector<std::string> options) {
        options.insert(options.begin(), build.begin(), build.end());
        return RunTool(options);
    };
    // The place :5:5 is counted in the XML that build made, although that file is not written.
    const ToolRun refused = with({});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(out + ": not written, check finds errors in it:\n" + out +
                               ":5:5: error: the entry \"*\" matches every URL"),
              std::string::npos)
        << refused.err;
    const ToolRun accepted = with({"--ignore-file", Ignore("matches-everything *\n")});
    EXPECT_EQ(accepted.status, 0) << accepted.err;
    EXPECT_NE(accepted.err.find(out + ": note: 1 finding: a repeated entry"), std::string::npos)
        << accepted.err;
    const ToolRun quiet = with({"--ignore-file", Ignore("matches-everything *\n"), "--quiet"});
    EXPECT_EQ(quiet.err, "");
    // Two never-decides warnings: the allow entry "*" answers first.
    const ToolRun over =
        with({"--ignore-file", Ignore("matches-everything *\n"), "--max-warnings", "1"});
    EXPECT_EQ(over.status, 1);
    EXPECT_NE(over.err.find(out + ": not written, check fails it:\n" + out +
                            ": 2 warnings, more than --max-warnings 1"),
              std::string::npos)
        << over.err;
    // The same two warnings pass with a limit of 2, and the written list node carries the
    // lookalike mode although no sensitive file was given.
    const ToolRun lookalike = with({"--ignore-file", Ignore("matches-everything *\n"),
                                    "--lookalike", "extended", "--max-warnings", "2"});
    EXPECT_EQ(lookalike.status, 0) << lookalike.err;
    EXPECT_NE(
        pelorin::rules_tool::ReadWholeFile(out).find("<SensitivityList Lookalike=\"extended\">"),
        std::string::npos);
}

} // namespace
