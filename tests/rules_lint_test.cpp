// check on what entries mean: each meaning finding at its entry, on small
// lists, and the places where nothing may be reported.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "lookalike.h"
#include "rules.h"
#include "rules_tool/rules_lint.h"
#include "rules_tool/rules_lookalike_pairs.h"
#include "rules_tool/rules_report.h"
#include "sensitive_index.h"
#include "test_support.h"
#include "text.h"

namespace {

using pelorin::Finding;
using pelorin::rules_tool::RulesReport;
using pelorin_test::TempDir;
using pelorin_test::WriteFile;

// Feeds small rules files to RulesReport and compares what it finds. Most tests go one way: the
// XML text, built from lists or written out by hand, goes to a temporary file, the report reads it
// by path, and its findings come back as code and position or as a message. Positions are part of
// what is compared, so the layout RulesText writes and the expected lines must change together.
// The last test uses no report and compares FirstLookalikes with SensitiveIndex on random entries.
struct Lists {
    std::vector<const char*> allow, block, sensitive;
};

// One entry per line: the allow list's from line 3, then the block list's,
// then the sensitive sites'.
std::string RulesText(const Lists& lists)
{
    std::string text = "<R>\n";
    const std::pair<const char*, const std::vector<const char*>*> parts[] = {
        {"WriteList", &lists.allow},
        {"BlackList", &lists.block},
        {"SensitivityList", &lists.sensitive}};
    for (const auto& [name, entries] : parts) {
        text += std::string("<") + name + ">\n";
        for (const char* entry : *entries) {
            // The two leading spaces put the entry at column 3. Nothing is escaped for XML, so a
            // case must not use an ampersand, a "<" or a double quote in an entry.
            text += std::string("  <E Key=\"") + entry + "\"/>\n";
        }
        text += std::string("</") + name + ">\n";
    }
    return text + "</R>\n";
}

using Found = std::vector<std::tuple<std::string, int, int>>; // code, line, column

Found FoundIn(const RulesReport& report)
{
    // Keeps the report's own order, so a comparison fails on an extra or moved finding as well as
    // on a missing one.
    Found found;
    for (const Finding& finding : report.Findings()) {
        found.emplace_back(finding.code, finding.line, finding.column);
    }
    return found;
}

// The expected findings are the complete list in report order, so an empty list asserts that
// nothing is reported.
struct LintCase {
    const char* name;
    Lists lists;
    Found expected;
    int exitStatus;
};

TEST(Lint, ReportsWhatEntriesMeanAtTheirEntries)
{
    // Allow entries from line 3; block entries two lines after the last;
    // sensitive ones two after that. Every entry stands at column 3.
    const LintCase cases[] = {
        {"an allow entry that matches every URL",
         {{"*"}, {}, {}},
         {{"matches-everything", 3, 3}},
         1},
        {"block entries that match every or nearly every URL",
         {{}, {"*/*", "http://*", "*.*", "*.example/*"}, {}},
         {{"matches-everything", 5, 3},
          {"matches-everything", 6, 3},
          {"matches-everything", 7, 3},
          {"star-before-host", 8, 3}},
         1},
        {"a block entry that an allow entry covers, as written and with http://",
         {{"*://pay.test/*"}, {"https://pay.test/login", "https://pay.test/*/x", "pay.test"}, {}},
         {{"star-before-host", 3, 3},
          {"allow-other-host", 3, 3},
          {"never-decides", 6, 3},
          {"never-decides", 7, 3}},
         0},
        {"a block entry that no allow entry covers without http://",
         {{"https://pay.test/*"}, {"pay.test/login"}, {}},
         {},
         0},
        {"covered only through a ? that meets a *: not proven",
         {{"a?c"}, {"a*c"}, {}},
         {{"star-before-host", 6, 3}},
         0},
        {"covered as written and with http:// by two entries",
         {{"pay.test", "http://pay.test"}, {"PAY.TEST/"}, {}},
         {{"never-decides", 7, 3}},
         0},
        {"duplicates but for a trailing slash",
         {{}, {"x.test", "X.test/", "x.test//"}, {}},
         {{"duplicate-entry", 6, 3}},
         0},
        {"subdomains without the host",
         {{"*.bank.test/*"}, {}, {}},
         {{"subdomains-without-root", 3, 3},
          {"star-before-host", 3, 3},
          {"allow-other-host", 3, 3}},
         0},
        {"a ? as a query separator, and one as one byte",
         {{}, {"http://x.test/a.php?id=1", "http://198.51.100.23/~bank/?.html"}, {}},
         {{"query-question-mark", 5, 3}},
         0},
        {"sensitive sites that are lookalikes of each other",
         {{}, {}, {"examplebank.com", "examp1ebank.com"}},
         {{"sensitive-lookalike", 7, 3},
          {"sensitive-not-allowed", 7, 3},
          {"sensitive-lookalike", 8, 3},
          {"sensitive-not-allowed", 8, 3}},
         0},
        {"a sensitive site that imitates an allowed host",
         {{"https://g1obal.example/*"}, {}, {"global.example"}},
         {{"sensitive-lookalike", 8, 3}, {"sensitive-not-allowed", 8, 3}},
         0},
        {"a sensitive site on the block list, and one not allowed",
         {{}, {"*://bank.test/*"}, {"bank.test", "mail.test"}},
         {{"star-before-host", 5, 3}, {"sensitive-blocked", 8, 3}, {"sensitive-not-allowed", 9, 3}},
         0},
    };
    for (const LintCase& c : cases) {
        TempDir dir;
        WriteFile(dir.File("PelorinLib.DAT"), RulesText(c.lists));
        const RulesReport report(dir.File("PelorinLib.DAT"));
        EXPECT_EQ(FoundIn(report), c.expected) << c.name;
        EXPECT_EQ(report.ExitStatus(), c.exitStatus) << c.name;
    }
}

// Returns the first finding with this code, its severity name in front. Without such a finding the
// result is empty, so a search in it gives npos and the caller's EXPECT_NE fails.
std::string MessageOf(const Lists& lists, const std::string& code)
{
    TempDir dir;
    WriteFile(dir.File("PelorinLib.DAT"), RulesText(lists));
    const RulesReport report(dir.File("PelorinLib.DAT"));
    for (const Finding& finding : report.Findings()) {
        if (finding.code == code) {
            return pelorin::SeverityName(finding.severity) + std::string(": ") + finding.message;
        }
    }
    return "";
}

TEST(Lint, NamesTheExampleAndTheCoveringEntry)
{
    // The example URL must really match the entry: here "*" takes "phish.example/www" and the last
    // "*" takes "login".
    EXPECT_NE(MessageOf({{"http://*.host.test/*"}, {}, {}}, "star-before-host")
                  .find("allows any other site's URL that names the host in its path such as "
                        "http://phish.example/www.host.test/login"),
              std::string::npos);
    // The same kind of finding words its harm by list: an allow entry lets a foreign URL through,
    // a block entry stops an ordinary one.
    EXPECT_NE(MessageOf({{}, {"*host.test/*"}, {}}, "star-before-host")
                  .find("blocks everyday URLs that merely name the host in their path such as "
                        "http://news.example/host.test/login"),
              std::string::npos);
    EXPECT_NE(MessageOf({{"*://host.test/*"}, {}, {}}, "star-before-host")
                  .find("such as http://phish.example/?u=https://host.test/login"),
              std::string::npos);
    // A last "*" after a port's ":" or a host's end stands for what a URL has there.
    EXPECT_NE(MessageOf({{}, {"*://host.test:*"}, {}}, "star-before-host")
                  .find("such as http://news.example/?u=https://host.test:8443/login"),
              std::string::npos);
    // The comma in the expected text pins the end of the URL, so a longer example would fail.
    EXPECT_NE(MessageOf({{"*host.test*"}, {}, {}}, "star-before-host")
                  .find("such as http://phish.example/host.test/login,"),
              std::string::npos);
    EXPECT_NE(MessageOf({{"*"}, {}, {}}, "matches-everything")
                  .find("error: the entry \"*\" matches every URL"),
              std::string::npos);
    EXPECT_NE(MessageOf({{}, {"http://*"}, {}}, "matches-everything")
                  .find("nearly every URL (every http:// URL tried)"),
              std::string::npos);
    EXPECT_NE(MessageOf({{"*.pay.test/*"}, {"https://a.pay.test/x"}, {}}, "never-decides")
                  .find("WriteList entry 1 (line 3) \"*.pay.test/*\""),
              std::string::npos);
    EXPECT_NE(
        MessageOf({{}, {"*://bank.test/*"}, {"bank.test"}}, "sensitive-blocked")
            .find("on the block list: BlackList entry 1 (line 5) blocks https://bank.test/login"),
        std::string::npos);
    // The finding must appear although "bank.test" is listed too: without a scheme or wildcard it
    // does not take the place of a root entry.
    const std::string root =
        MessageOf({{"*.bank.test/*", "bank.test"}, {}, {}}, "subdomains-without-root");
    EXPECT_NE(
        root.find("covers https://bank.test/, https://bank.test/login, https://www.bank.test/"),
        std::string::npos)
        << root;
}

// Host entries: their values checked as hosts, and an allow list that lets
// other hosts' URLs through, a warning unless strict makes it an error.
TEST(Lint, ChecksHostEntriesAndAllowEntriesThatLetOtherHostsThrough)
{
    TempDir dir;
    WriteFile(dir.File("PelorinLib.DAT"), R"(<R>
<WriteList>
  <E Host="bank.test"/>
  <E Key="*://metamask.io"/>
  <E Key="https://shop.test/*"/>
  <E Host="a/b"/>
  <E Host="BANK.test."/>
  <E Key="k" Host="h"/>
  <E Host="*.x.test"/>
  <E Host="a..b"/>
</WriteList>
<BlackList>
  <E Host="1.2.3.999"/>
  <E Key="www.bank.test/login"/>
</BlackList>
<SensitivityList>
  <E Host="c.test"/>
</SensitivityList>
</R>
)");
    // Findings about a Host value or its repetition carry column 0, while those about a Key entry
    // or a misplaced Host carry column 3.
    const Found expected = {{"star-before-host", 4, 3}, {"allow-other-host", 4, 3},
                            {"host-value", 6, 0},       {"duplicate-entry", 7, 0},
                            {"key-and-host", 8, 3},     {"host-value", 9, 0},
                            {"host-value", 10, 0},      {"host-value", 13, 0},
                            {"never-decides", 14, 3},   {"host-not-read", 17, 3}};
    const RulesReport report(dir.File("PelorinLib.DAT"));
    EXPECT_EQ(FoundIn(report), expected);
    EXPECT_EQ(report.ExitStatus(), 1); // the Host in SensitivityList is lost
    // The same file is read again, now strict. If no allow-other-host finding came back, the
    // severity check in the loop would never run, but the message would stay empty and the two
    // searches below would fail.
    const RulesReport strict(dir.File("PelorinLib.DAT"), true);
    std::string message;
    for (const Finding& finding : strict.Findings()) {
        if (finding.code == "allow-other-host") {
            EXPECT_EQ(finding.severity, pelorin::SEVERITY_ERROR);
            message = finding.message;
        }
    }
    EXPECT_NE(message.find("also allows http://phish.example/?u=https://metamask.io, a URL of "
                           "the host phish.example"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("<Rule Host=\"metamask.io\"/>"), std::string::npos) << message;
}

// A block host entry under an allow host entry never decides (an address
// is only itself, a parent name of a blocked host decides); sensitive
// lookalikes follow the file's test: by the extended test each entry is its
// own site, and an allowed host imitates by that test's kinds.
TEST(Lint, FindsWhatHostEntriesAndTheFilesTestMean)
{
    struct Case {
        const char* file;
        const char* code;
        std::vector<std::string> expected;
    } const cases[] = {
        {"<R>\n<WriteList>\n<E Host=\"Pages.test\"/>\n<E Host=\"10.0.0.1\"/>\n"
         "</WriteList>\n<BlackList>\n<E Host=\"phish.pages.test.\"/>\n"
         "<E Host=\"test\"/>\n<E Host=\"0xA000001\"/>\n<E Host=\"1.10.0.0.1\"/>\n"
         "</BlackList>\n</R>\n",
         "never-decides",
         {"7 the block host entry \"phish.pages.test.\" never decides: WriteList entry 1 (line "
          "3) Host=\"Pages.test\" allows its host and every subdomain, and the allow list is "
          "tried first",
          "9 the block host entry \"0xA000001\" never decides: WriteList entry 2 (line 4) "
          "Host=\"10.0.0.1\" allows its host and every subdomain, and the allow list is tried "
          "first"}},
        {"<R>\n<WriteList>\n<E Host=\"example-bank.com\"/>\n</WriteList>\n"
         "<SensitivityList Lookalike=\"extended\">\n<E Key=\"examplebank.com\"/>\n"
         "<E Key=\"examp1ebank.com\"/>\n</SensitivityList>\n</R>\n",
         "sensitive-lookalike",
         {"6 the sensitive entry \"examplebank.com\" is a lookalike of the host "
          "example-bank.com of WriteList entry 1 (line 3): each site's own URLs are reported "
          "as imitating the other"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir.File("PelorinLib.DAT"), c.file);
        const RulesReport report(dir.File("PelorinLib.DAT"));
        std::vector<std::string> found;
        for (const Finding& finding : report.Findings()) {
            // Other findings in the same file are ignored, so a case pins one code only.
            if (finding.code == c.code) {
                found.push_back(std::to_string(finding.line) + " " + finding.message);
            }
        }
        EXPECT_EQ(found, c.expected) << c.code;
    }
}

// Lookalike pairs among sensitive entries: the module's own index asked
// once per entry is the oracle. Entries of confusable bytes, one length, and
// copies in other letter cases; the pairs found answer as the index does but
// where the index's pair needs more than three replaced bytes.
TEST(Lint, FindsTheLookalikePairsTheModulesIndexFinds)
{
    // The seed is fixed and the engine's sequence is set by the C++ standard. Taking remainders
    // instead of using a library distribution gives the same entries on every platform.
    std::mt19937 random(31);
    const std::string alphabet = "o0O1lIxa";
    std::size_t pairs = 0;
    for (int round = 0; round < 40; ++round) {
        pelorin::RuleList list;
        std::vector<std::string> entries;
        for (int i = 0; i < 60; ++i) {
            std::string entry;
            for (int k = 0; k < 6; ++k) {
                entry += alphabet[random() % alphabet.size()];
            }
            // Entries 6, 13 and so on up to 55 repeat an earlier one, eight in each round. The
            // first comes at i = 6, so there is always something to pick from.
            entries.push_back(i % 7 == 6 ? entries[random() % entries.size()] : entry + ".test");
            ASSERT_TRUE(list.Append(entries.back().c_str()));
        }
        pelorin::SensitiveIndex index;
        ASSERT_TRUE(index.Build(list));
        const std::vector<std::size_t> found = pelorin::rules_tool::FirstLookalikes(list);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            char buffer[pelorin::kMatchedRuleSize] = {};
            pelorin::MatchInfo info;
            const bool matched = index.Match(("http://" + entries[i] + "/").c_str(), buffer,
                                             pelorin::CRules::kLookalikeMaxDistance, &info) != 0;
            const std::size_t expected = matched ? info.index : pelorin::rules_tool::kNoLookalike;
            // Counts what the index finds, whatever FirstLookalikes says, for the check after the
            // loops.
            pairs += matched ? 1U : 0U;
            if (found[i] == expected) {
                continue;
            }
            // Counts the positions that differ once ASCII letter case is folded: "O" against "o"
            // adds nothing, "0" against "o" adds one. Every entry has 11 bytes, so one position
            // serves both strings.
            std::size_t replaced = 0;
            for (std::size_t k = 0; k < entries[i].size(); ++k) {
                replaced +=
                    pelorin::FoldAscii(entries[i][k]) != pelorin::FoldAscii(entries[expected][k])
                        ? 1U
                        : 0U;
            }
            EXPECT_GT(replaced, 3u) << entries[i] << " " << entries[expected];
            // Where the two disagree, FirstLookalikes may find nothing or a later partner, but
            // never one before the index's choice.
            EXPECT_TRUE(found[i] == pelorin::rules_tool::kNoLookalike || found[i] > expected);
        }
    }
    // Guards against an empty success: if the random entries hardly ever paired up, the
    // comparisons above would prove little.
    EXPECT_GT(pairs, 200u);
}

} // namespace
