// check on what entries mean: each meaning finding at its entry, on small
// lists, and the places where nothing may be reported.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "rules_tool/rules_lint.h"
#include "rules_tool/rules_report.h"
#include "test_support.h"

namespace {

using pelorin::Finding;
using pelorin::rules_tool::RulesReport;
using pelorin_test::TempDir;
using pelorin_test::WriteFile;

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
            text += std::string("  <E Key=\"") + entry + "\"/>\n";
        }
        text += std::string("</") + name + ">\n";
    }
    return text + "</R>\n";
}

using Found = std::vector<std::tuple<std::string, int, int>>; // code, line, column

Found FoundIn(const RulesReport& report)
{
    Found found;
    for (const Finding& finding : report.Findings()) {
        found.emplace_back(finding.code, finding.line, finding.column);
    }
    return found;
}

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
         {{"star-before-host", 5, 3},
          {"sensitive-not-allowed", 8, 3},
          {"sensitive-not-allowed", 9, 3}},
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
    EXPECT_NE(MessageOf({{"http://*.host.test/*"}, {}, {}}, "star-before-host")
                  .find("allows any other site's URL that names the host in its path such as "
                        "http://phish.example/www.host.test/login"),
              std::string::npos);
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
        MessageOf({{}, {"*://bank.test/*"}, {"bank.test"}}, "sensitive-not-allowed")
            .find("on the block list: BlackList entry 1 (line 5) blocks https://bank.test/login"),
        std::string::npos);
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
    const Found expected = {{"star-before-host", 4, 3}, {"allow-other-host", 4, 3},
                            {"host-value", 6, 0},       {"duplicate-entry", 7, 0},
                            {"key-and-host", 8, 3},     {"host-value", 9, 0},
                            {"host-value", 10, 0},      {"host-value", 13, 0},
                            {"never-decides", 14, 3},   {"host-not-read", 17, 3}};
    const RulesReport report(dir.File("PelorinLib.DAT"));
    EXPECT_EQ(FoundIn(report), expected);
    EXPECT_EQ(report.ExitStatus(), 1); // the Host in SensitivityList is lost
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

} // namespace
