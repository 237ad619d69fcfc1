// The command lines of pelorin-rules and pelorin-scan, which share their
// conventions: options, help, messages and exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "module_host.h"
#include "module_loader.h"
#include "pelorin_version.h"
#include "rules_tool/rules_commands.h"
#include "rules_tool/tool_text.h"
#include "scan_tool/scan_command.h"
#include "test_support.h"

using namespace pelorin;

namespace {

using pelorin_test::ModuleHost;
using pelorin_test::TempDir;
using pelorin_test::WriteFile;

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

enum Tool { RULES, SCAN };

const char* ToolName(Tool tool)
{
    return tool == RULES ? "pelorin-rules" : "pelorin-scan";
}

int RunIn(Tool tool, const std::vector<std::string>& args, std::istream& in, std::ostream& out,
          std::ostream& err)
{
    return tool == RULES ? rules_tool::RunRulesTool(args, in, out, err)
                         : scan_tool::RunScanTool(args, in, out, err);
}

ToolRun RunTool(Tool tool, const std::vector<std::string>& args, const std::string& input = "")
{
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunIn(tool, args, in, out, err);
    return ToolRun{status, out.str(), err.str()};
}

ToolRun RunTool(const std::vector<std::string>& args, const std::string& input = "")
{
    return RunTool(RULES, args, input);
}

// Standard output on a full disk: every write fails.
class FullBuffer : public std::streambuf {
  protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// The module as built, beside which there is no rules file.
std::string NoRulesModule()
{
    return pelorin_test::BuiltModulePath();
}

TEST(ToolCli, AnswersHelpAndVersionOnEveryCommand)
{
    const std::pair<Tool, const char*> commands[] = {
        {RULES, ""},       {RULES, "check"}, {RULES, "explain"}, {RULES, "build"},
        {RULES, "import"}, {RULES, "diff"},  {RULES, "test"},    {SCAN, ""}};
    for (const auto& [tool, command] : commands) {
        std::vector<std::string> args;
        if (*command != '\0') {
            args.emplace_back(command);
        }
        const std::string name = ToolName(tool) + std::string(args.empty() ? "" : " ") + command;
        for (const char* flag : {"--help", "-h"}) {
            args.emplace_back(flag);
            const ToolRun help = RunTool(tool, args);
            EXPECT_EQ(help.status, 0) << name << " " << flag << ": " << help.err;
            EXPECT_EQ(help.out.rfind("Usage: " + name + " ", 0), 0U) << help.out;
            EXPECT_NE(help.out.find("Exit status: "), std::string::npos) << help.out;
            // The manual page's own help is listed nowhere.
            EXPECT_EQ(help.out.find("--help-man"), std::string::npos) << help.out;
            args.pop_back();
        }
        args.emplace_back("--version");
        const std::string note =
            tool == SCAN ? std::string() : pelorin::rules_tool::RulesToolVersionNote() + "\n";
        EXPECT_EQ(RunTool(tool, args).out,
                  ToolName(tool) + std::string(" " PELORIN_VERSION "\n") + note)
            << name;
    }
    // For help2man: every command's help, then the exit statuses, each
    // under a heading it makes a section of.
    for (Tool tool : {RULES, SCAN}) {
        const std::string manual = RunTool(tool, {"--help-man"}).out;
        const std::size_t commandsAt = manual.find("\n*Commands*\n");
        const std::size_t statusAt = manual.find("\n*Exit status*\n\n0 done; ");
        EXPECT_NE(statusAt, std::string::npos) << manual;
        if (tool == RULES) {
            EXPECT_LT(commandsAt, statusAt) << manual;
        } else {
            EXPECT_EQ(commandsAt, std::string::npos) << manual;
        }
    }
    EXPECT_NE(RunTool({"--help-man"}).out.find("\nOptions of check:\n  -h, --help"),
              std::string::npos);
    const ToolRun all = RunTool({"--help-all"});
    for (const char* usage : {"Usage: pelorin-rules check [OPTION...] FILE\n",
                              "Usage: pelorin-rules explain [OPTION...] FILE [URL...]\n",
                              "Usage: pelorin-rules build [OPTION...]\n",
                              "Usage: pelorin-rules import [OPTION...] FEED\n",
                              "Usage: pelorin-rules diff [OPTION...] OLD NEW\n",
                              "Usage: pelorin-rules test [OPTION...] FILE EXPECTATIONS\n"}) {
        EXPECT_NE(all.out.find(usage), std::string::npos) << all.out;
    }
}

TEST(ToolCli, AnswersABadCommandLineWithOneLineAndTheHelpThatExists)
{
    struct Case {
        Tool tool;
        std::vector<std::string> args;
        const char* message; // the one line after "TOOL: "
        const char* help;    // the command whose help the second line names
    } const cases[] = {
        {RULES,
         {},
         "give a command: check, explain, build, import, diff, test or install",
         "pelorin-rules"},
        {RULES, {"--bogus"}, "unknown option '--bogus'", "pelorin-rules"},
        {RULES,
         {"frob"},
         "unknown command 'frob': give check, explain, build, import, diff, test or install",
         "pelorin-rules"},
        {RULES, {"check"}, "FILE is required", "pelorin-rules check"},
        {RULES, {"check", "--fast", "f"}, "unknown option '--fast'", "pelorin-rules check"},
        {RULES,
         {"check", "--json=1", "f"},
         "json was given a disallowed flag override",
         "pelorin-rules check"},
        {RULES, {"check", "a", "b"}, "unexpected argument 'b'", "pelorin-rules check"},
        {RULES, {"check", ""}, "FILE: the value is empty", "pelorin-rules check"},
        {RULES, {"explain"}, "FILE is required", "pelorin-rules explain"},
        {RULES,
         {"explain", "--near=0", "f", "u"},
         "--near: takes a count of 1 or more, as --near=N",
         "pelorin-rules explain"},
        {RULES,
         {"explain", "--near=x", "f", "u"},
         "--near: takes a count of 1 or more, as --near=N",
         "pelorin-rules explain"},
        {RULES,
         {"explain", "--near", "3", "f", "u"},
         "explain: 3 was read as FILE, and no rules file has that name: --near takes its "
         "count after \"=\", as --near=3",
         "pelorin-rules explain"},
        {RULES,
         {"explain", "--near=-1", "f"},
         "--near: takes a count of 1 or more, as --near=N",
         "pelorin-rules explain"},
        {RULES, {"build", "--allow"}, "--allow: 1 required FILE missing", "pelorin-rules build"},
        {RULES, {"build", "--allow", "a.txt"}, "--output is required", "pelorin-rules build"},
        // An unknown option is named before what is missing.
        {RULES, {"build", "--frob", "x"}, "unknown option '--frob'", "pelorin-rules build"},
        {RULES, {"build", "--frob=x"}, "unknown option '--frob'", "pelorin-rules build"},
        {RULES, {"import", "--bogus", "f"}, "unknown option '--bogus'", "pelorin-rules import"},
        {RULES,
         {"build", "--output="},
         "--output: 1 required OUTPUT missing",
         "pelorin-rules build"},
        {RULES, {"build", "-o", ""}, "--output: the value is empty", "pelorin-rules build"},
        {RULES, {"build", "-o", "x", "y"}, "unexpected argument 'y'", "pelorin-rules build"},
        {RULES, {"import", "f"}, "--format is required", "pelorin-rules import"},
        {RULES,
         {"import", "--format", "xml", "f"},
         "--format: xml not in {urls,domains,hosts,csv}",
         "pelorin-rules import"},
        {RULES,
         {"import", "--format", "csv", "f"},
         "import: --column goes with --format csv, and only there",
         "pelorin-rules import"},
        {RULES,
         {"import", "--format=urls", "--column=2", "f"},
         "import: --column goes with --format csv, and only there",
         "pelorin-rules import"},
        {RULES, {"diff", "a"}, "NEW is required", "pelorin-rules diff"},
        {RULES, {"test", "a"}, "EXPECTATIONS is required", "pelorin-rules test"},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunTool(c.args);
        const std::string line = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(run.status, 64) << line << " " << run.err;
        EXPECT_EQ(run.out, "") << line;
        EXPECT_EQ(run.err,
                  std::string("pelorin-rules: ") + c.message + "\nTry '" + c.help + " --help'.\n")
            << line;
    }
}

TEST(ToolCli, TakesLongOptionsWithEqualsOrASeparateValue)
{
    TempDir dir;
    WriteFile(dir.File("block.txt"), "bad.test\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"build", "--block", dir.File("block.txt"), "--bare-keys",
                                   "--output", dir.File("a.DAT")},
          std::vector<std::string>{"build", "--block=" + dir.File("block.txt"),
                                   "--output=" + dir.File("a.DAT"), "--bare-keys"},
          std::vector<std::string>{"build", "--bare-keys", "-o" + dir.File("a.DAT"), "--block",
                                   dir.File("block.txt")}}) {
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.status, 0) << args[1] << ": " << run.err;
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--module", NoRulesModule(), "http://a.test/"},
          std::vector<std::string>{"--module=" + NoRulesModule(), "http://a.test/"}}) {
        const ToolRun run = RunTool(SCAN, args);
        EXPECT_EQ(run.status, 0) << args[0] << ": " << run.err;
        EXPECT_EQ(run.out, "SCAN_NO_RULES\t3\thttp://a.test/\t\n") << args[0];
    }
}

TEST(ToolCli, ExitsOneWhenStandardOutputCannotBeWritten)
{
    TempDir dir;
    WriteFile(dir.File("r.xml"), "<R><BlackList><E Key=\"bad.test\"/></BlackList></R>");
    const std::pair<Tool, std::vector<std::string>> lines[] = {
        {RULES, {"--help"}},
        {RULES, {"check", dir.File("r.xml")}},
        {RULES, {"explain", dir.File("r.xml")}},
        {SCAN, {"--version"}},
        {SCAN, {"--module", NoRulesModule()}},
    };
    for (const auto& [tool, args] : lines) {
        FullBuffer full;
        std::ostream out(&full);
        std::istringstream in("http://bad.test/\n");
        std::ostringstream err;
        EXPECT_EQ(RunIn(tool, args, in, out, err), 1) << ToolName(tool) << " " << args[0];
        const std::string message =
            ToolName(tool) + std::string(": cannot write to standard output\n");
        EXPECT_EQ(err.str().substr(err.str().size() - std::min(err.str().size(), message.size())),
                  message)
            << err.str();
    }
}

TEST(ToolCli, RefusesALineOfStandardInputThatHoldsANulByte)
{
    TempDir dir;
    WriteFile(dir.File("r.xml"), "<R><BlackList><E Key=\"bad.test\"/></BlackList></R>");
    const std::string input("http://bad.test/\r\nhttp://b\0d.test/\nhttp://c.test/\n", 44);
    const std::string refusal =
        ": standard input:2: the line holds a NUL byte, which no entry or URL can hold\n";
    const ToolRun rules = RunTool({"explain", "--json", dir.File("r.xml")}, input);
    EXPECT_EQ(rules.status, 1);
    EXPECT_EQ(rules.err, "pelorin-rules" + refusal);
    EXPECT_EQ(rules.out.find("{\"url\":\"http://bad.test/\",\"result\":1,"), 0U) << rules.out;
    EXPECT_EQ(rules.out.find("c.test"), std::string::npos) << rules.out;

    const ToolRun scan = RunTool(SCAN, {"--module", NoRulesModule()}, input);
    EXPECT_EQ(scan.status, 1);
    EXPECT_EQ(scan.out, "SCAN_NO_RULES\t3\thttp://bad.test/\t\n");
    EXPECT_NE(scan.err.find("pelorin-scan" + refusal), std::string::npos) << scan.err;
}

TEST(ScanToolCli, NamesTheRulesFileTheModuleCannotReadOnce)
{
    ModuleHost host;
    const std::string module =
        (std::filesystem::path(host.Directory()) / kPlatformModuleFileName).string();
    const ToolRun missing =
        RunTool(SCAN, {"--load", "--module", module, "http://a.test/", "http://b.test/"});
    EXPECT_EQ(missing.status, 0) << missing.err;
    EXPECT_EQ(missing.out, "LoadRules\tfalse\nSCAN_SAFE\t0\thttp://a.test/\t\n"
                           "SCAN_SAFE\t0\thttp://b.test/\t\n");
    EXPECT_EQ(missing.err, "pelorin-scan: the module cannot read its rules file " +
                               host.RulesPath() + "; 'pelorin-rules check \"" + host.RulesPath() +
                               "\"' tells why\n");
    // pelorin-rules check says why, at that path.
    EXPECT_NE(RunTool({"check", host.RulesPath()}).err.find("no such file"), std::string::npos);

    host.WriteRules("<R><BlackList><E Key=\"a.test\"/></BlackList></R>");
    const ToolRun read = RunTool(SCAN, {"--module", module, "http://a.test/"});
    EXPECT_EQ(read.out, "SCAN_PHISHING\t1\thttp://a.test/\thttp://a.test/\n");
    EXPECT_EQ(read.err, "");
}

TEST(RulesToolCli, NamesARulesFileItCannotReadOnStandardError)
{
    const ToolRun run = RunTool({"explain", "--near", "missing.DAT", "http://a.test/"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "pelorin-rules: missing.DAT: the module cannot read this rules file: no such file\n");
    EXPECT_NE(run.out.find("3 SCAN_NO_RULES"), std::string::npos) << run.out;
    EXPECT_EQ(RunTool({"check", "missing.DAT"}).err, run.err);
    // An argument that starts with "/" is one on every system.
    EXPECT_EQ(RunTool({"check", "/no/such.DAT"}).status, 2);
}

// The first entry is index 0 in JSON and entry 1 in text, and the help says so.
TEST(RulesToolCli, ExplainJsonSaysItsIndexesCountFromZero)
{
    TempDir dir;
    WriteFile(dir.File("r.xml"), "<R><BlackList><E Key=\"http://a.test/\"/></BlackList></R>");
    EXPECT_NE(RunTool({"explain", "--json", dir.File("r.xml"), "http://a.test/"})
                  .out.find("\"index\":0,"),
              std::string::npos);
    EXPECT_NE(RunTool({"explain", dir.File("r.xml"), "http://a.test/"})
                  .out.find("BlackList entry 1 (line 1)"),
              std::string::npos);
    EXPECT_NE(RunTool({"explain", "--help"})
                  .out.find("\"index\" fields count entries from 0 (the text's\n"
                            "                          \"entry N\" from 1)"),
              std::string::npos);
}

// Every command that reads a rules file names where the XML breaks.
TEST(RulesToolCli, PlacesABrokenRulesFileByLineAndColumn)
{
    TempDir dir;
    const std::string file = dir.File("r.xml");
    WriteFile(file, "<R>\n  <BlackList>\n    <E Key=\"a\"/>\n  </BlackList>\n</X>\n");
    WriteFile(dir.File("expect.tsv"), "http://a/\t0\n");
    const std::string broken = file + ":5:1: ";
    const std::string why = "not well-formed XML: Error reading end tag.\n";
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"explain", file, "http://a/"},
         "pelorin-rules: " + broken + "the module cannot read this rules file: " + why},
        {{"test", file, dir.File("expect.tsv")}, "pelorin-rules: " + broken + why},
        {{"diff", file, file}, "pelorin-rules: " + broken + why},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.status, 2) << c.args[0];
        EXPECT_EQ(run.err, c.err) << c.args[0];
    }
    EXPECT_NE(RunTool({"check", file}).out.find(broken + "unreadable: " + why.substr(0, 20)),
              std::string::npos);
}

TEST(RulesToolCli, CheckExitsByTheWorstFinding)
{
    TempDir dir;
    WriteFile(dir.File("ok.xml"), "<R><BlackList><E Key=\"a\"/><E/></BlackList></R>");
    WriteFile(dir.File("lost.xml"), "<R><BlackList><E key=\"a\"/></BlackList></R>");
    EXPECT_EQ(RunTool({"check", dir.File("ok.xml")}).status, 0);
    EXPECT_EQ(RunTool({"check", dir.File("lost.xml")}).status, 1);
    const ToolRun missing = RunTool({"check", "--json", dir.File("missing.xml")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.out.find("\"readable\":false,\"exit\":2"), std::string::npos) << missing.out;
    EXPECT_NE(missing.out.find("no such file"), std::string::npos) << missing.out;
}

TEST(RulesToolCli, ExplainReadsUrlsFromStandardInput)
{
    TempDir dir;
    WriteFile(dir.File("r.xml"), "<R><BlackList><E Key=\"bad.test\"/></BlackList></R>");
    const ToolRun run =
        RunTool({"explain", "--json", dir.File("r.xml")}, "http://bad.test\r\nhttp://good.test");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("{\"url\":\"http://bad.test\",\"result\":1,"), 0U) << run.out;
    EXPECT_NE(run.out.find("\n{\"url\":\"http://good.test\",\"result\":0,"), std::string::npos)
        << run.out;

    const ToolRun noRules = RunTool({"explain", dir.File("missing.xml"), "http://bad.test"});
    EXPECT_EQ(noRules.status, 2);
    EXPECT_NE(noRules.out.find("3 SCAN_NO_RULES"), std::string::npos) << noRules.out;
}

TEST(RulesToolCli, BuildWritesTheListsOrRefusesThem)
{
    TempDir dir;
    WriteFile(dir.File("allow.txt"), "a.test\r\nb.test\r\n");
    // Not "nul.txt": Windows takes that name for its null device.
    WriteFile(dir.File("zero-byte.txt"), std::string("ok.test\nbad\0.test\n", 18));
    const std::string out = dir.File("PelorinLib.DAT");

    const ToolRun built =
        RunTool({"build", "--bare-keys", "--allow", dir.File("allow.txt"), "-o", out});
    EXPECT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(built.out, out + ": WriteList 2 BlackList 0 SensitivityList 0 entries written\n");
    EXPECT_EQ(RunTool({"check", out}).status, 0);

    const ToolRun refused =
        RunTool({"build", "--block=" + dir.File("zero-byte.txt"), "--output", out});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("zero-byte.txt:2: the line holds a NUL byte"), std::string::npos)
        << refused.err;
    const ToolRun missing = RunTool({"build", "--sensitive", dir.File("none.txt"), "-o", out});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("none.txt: no such file"), std::string::npos) << missing.err;
    const ToolRun directory = RunTool({"build", "--allow", dir.Path().string(), "-o", out});
    EXPECT_EQ(directory.status, 2);
    EXPECT_NE(directory.err.find(": is a directory"), std::string::npos) << directory.err;
    // Neither failure touched the file written first.
    EXPECT_NE(RunTool({"check", "--json", out}).out.find("\"count\":2"), std::string::npos);
}

} // namespace

namespace {

// build with host lists: host entries before each list's patterns, the six
// patterns after each blocked host with --entries=both, and bare hosts among
// patterns refused unless meant.
TEST(RulesToolCli, BuildWritesHostEntriesFromHostLists)
{
    TempDir dir;
    WriteFile(dir.File("allow-hosts.txt"), "bank.test\r\n\xE9.test\n");
    WriteFile(dir.File("block-hosts.txt"), "phish.test\n");
    WriteFile(dir.File("block.txt"), "http://bad.test/*\n");
    WriteFile(dir.File("bare.txt"), "http://bad.test/*\nbad.test\n");
    const std::string out = dir.File("PelorinLib.DAT");

    const ToolRun hosts =
        RunTool({"build", "--allow-hosts", dir.File("allow-hosts.txt"), "--block-hosts",
                 dir.File("block-hosts.txt"), "--block", dir.File("block.txt"), "-o", out});
    EXPECT_EQ(hosts.status, 0) << hosts.err;
    EXPECT_EQ(hosts.out, out + ": WriteList 2 BlackList 2 SensitivityList 0 entries written, 3 of "
                               "them host entries\n");
    const std::string json = RunTool({"check", "--json", out}).out;
    EXPECT_NE(
        json.find("\"entries\":[{\"host\":\"bank.test\",\"line\":5},{\"host\":\"\\u00e9.test\""),
        std::string::npos)
        << json;
    EXPECT_NE(json.find("\"entries\":[{\"host\":\"phish.test\",\"line\":9},{\"key\":\"http://"
                        "bad.test/*\",\"line\":10}],\"host_entries\":1"),
              std::string::npos)
        << json;
    const std::string check = RunTool({"check", out}).out;
    EXPECT_NE(check.find("WriteList        2 entries (allow list, 2 host entries)"),
              std::string::npos)
        << check;
    EXPECT_NE(check.find("an older module skips them"), std::string::npos) << check;
    EXPECT_NE(RunTool({"explain", out, "https://www.bank.test:8443/?u=http://phish.test"})
                  .out.find("VERDICT_WHITE"),
              std::string::npos);

    const ToolRun both = RunTool(
        {"build", "--block-hosts", dir.File("block-hosts.txt"), "--entries=both", "-o", out});
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(both.out, out + ": WriteList 0 BlackList 7 SensitivityList 0 entries written, 1 of "
                              "them host entries\n");

    const ToolRun bare = RunTool({"build", "--block", dir.File("bare.txt"), "-o", out});
    EXPECT_EQ(bare.status, 1);
    EXPECT_NE(bare.err.find("bare.txt:2: bad.test is a bare host: as a pattern it matches only "
                            "that exact text; give host lists with --block-hosts"),
              std::string::npos)
        << bare.err;
    EXPECT_EQ(RunTool({"build", "--block", dir.File("bare.txt"), "--bare-keys", "-o", out}).status,
              0);
}

TEST(RulesToolCli, ImportWritesHostListsByDefault)
{
    TempDir dir;
    WriteFile(dir.File("domains.txt"), "# feed\nBank.test\n*.phish.test\nbank.test\n");
    WriteFile(dir.File("hosts.txt"), "0.0.0.0 ads.test tracker.test\n127.0.0.1 localhost\n");
    WriteFile(dir.File("feed.csv"), "id,domain\n1,a.test\n2,.b.test\n");
    const ToolRun domains = RunTool({"import", "--format", "domains", dir.File("domains.txt")});
    EXPECT_EQ(domains.status, 0) << domains.err;
    EXPECT_EQ(domains.out, "Bank.test\nphish.test\n");
    EXPECT_NE(domains.err.find("2 hosts written, 1 repeated left out, 0 lines refused; for build "
                               "--allow-hosts or --block-hosts"),
              std::string::npos)
        << domains.err;
    const ToolRun hosts = RunTool({"import", "--format=hosts", dir.File("hosts.txt")});
    EXPECT_EQ(hosts.out, "ads.test\ntracker.test\n");
    EXPECT_NE(hosts.err.find("as host entries they widen to their subdomains"), std::string::npos)
        << hosts.err;
    EXPECT_EQ(RunTool({"import", "--format=hosts", "--entries=patterns", dir.File("hosts.txt")})
                  .out.find("*://ads.test\n*://ads.test/*\n*://ads.test:*\n"),
              0U);
    EXPECT_EQ(
        RunTool({"import", "--format=csv", "--column=domain", "--as=domains", dir.File("feed.csv")})
            .out,
        "a.test\nb.test\n");
}

// explain names the host entry and the host it tested; diff and test tell
// host entries from patterns of the same text.
TEST(RulesToolCli, ExplainDiffAndTestKnowHostEntries)
{
    TempDir dir;
    WriteFile(dir.File("old.DAT"), "<R><BlackList><E Key=\"phish.test\"/></BlackList></R>");
    WriteFile(dir.File("new.DAT"), "<R><BlackList><E Host=\"phish.test\"/></BlackList></R>");
    WriteFile(dir.File("urls.txt"), "https://login.phish.test/\nhttp://other.test/\n");
    WriteFile(dir.File("expect.tsv"), "https://login.phish.test/\tSCAN_PHISHING\tphish.test\n");
    const ToolRun explained =
        RunTool({"explain", dir.File("new.DAT"), "https://login.PHISH.test:8443/x"});
    EXPECT_NE(explained.out.find("  entry    BlackList entry 1 (line 1): Host=phish.test\n"
                                 "  matched  phish.test  (a host entry: the host a browser "
                                 "connects to, login.phish.test, is it or a subdomain of it)\n"),
              std::string::npos)
        << explained.out;
    const ToolRun diff =
        RunTool({"diff", "--urls", dir.File("urls.txt"), dir.File("old.DAT"), dir.File("new.DAT")});
    EXPECT_EQ(diff.status, 1);
    EXPECT_NE(diff.out.find("- BlackList phish.test  ("), std::string::npos) << diff.out;
    EXPECT_NE(diff.out.find("+ BlackList Host=phish.test  ("), std::string::npos) << diff.out;
    EXPECT_NE(diff.out.find("~ https://login.phish.test/\n    before  0 SCAN_SAFE, VERDICT_NONE\n"
                            "    after   1 SCAN_PHISHING, VERDICT_BLACK, BlackList entry 1 (line "
                            "1) Host=phish.test\n"),
              std::string::npos)
        << diff.out;
    EXPECT_EQ(RunTool({"test", dir.File("new.DAT"), dir.File("expect.tsv")}).status, 0);
    EXPECT_EQ(RunTool({"test", dir.File("old.DAT"), dir.File("expect.tsv")}).status, 1);
}

} // namespace
