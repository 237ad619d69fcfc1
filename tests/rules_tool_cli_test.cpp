// The command lines of pelorin-rules and pelorin-scan, which share their
// conventions: options, help, messages and exit statuses.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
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
#include "tool_run.h"

using namespace pelorin;

namespace {

using pelorin_test::ModuleHost;
using pelorin_test::TempDir;
using pelorin_test::WriteFile;

// Calls the two command-line tools as functions, with streams standing in for standard input,
// output and error, and checks exit statuses, messages and written files. RunTool is the usual way
// in; RunIn takes the streams from the caller, for the test that needs an output that fails. Most
// tests write small rules or feed files into a temporary directory and pass their paths as
// arguments. Runs of pelorin-scan that answer URLs also name a module, either the built one or one
// in a ModuleHost directory. Status 2 mostly means a file that cannot be used, and 64 a bad
// command line.
enum Tool { RULES, SCAN };

const char* ToolName(Tool tool)
{
    return tool == RULES ? "pelorin-rules" : "pelorin-scan";
}

// The streams are the caller's and must outlive the call; the two tools share one signature, which
// lets one table of cases drive both.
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
    // eof from overflow means failure, and with no put area set no character can be buffered, so
    // the first write already puts the stream in a bad state.
    int_type overflow(int_type) override { return traits_type::eof(); }
    // Taking 0 of the characters reports a short write, which an inserter turns into a failed
    // stream.
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// The module as built, beside which there is no rules file.
std::string NoRulesModule()
{
    return pelorin_test::BuiltModulePath();
}

TEST(ToolCli, AnswersHelpAndVersionOnEveryCommand)
{
    // An empty command stands for the tool itself; pelorin-scan has no commands, so it has that
    // row alone.
    const std::pair<Tool, const char*> commands[] = {
        {RULES, ""},       {RULES, "check"}, {RULES, "explain"}, {RULES, "build"},
        {RULES, "import"}, {RULES, "diff"},  {RULES, "test"},    {SCAN, ""}};
    for (const auto& [tool, command] : commands) {
        std::vector<std::string> args;
        if (*command != '\0') {
            args.emplace_back(command);
        }
        // Gives "pelorin-rules check" for a command and plain "pelorin-rules" for the tool, the
        // exact words that must follow "Usage: " in the help.
        const std::string name = ToolName(tool) + std::string(args.empty() ? "" : " ") + command;
        for (const char* flag : {"--help", "-h"}) {
            args.emplace_back(flag);
            const ToolRun help = RunTool(tool, args);
            EXPECT_EQ(help.status, 0) << name << " " << flag << ": " << help.err;
            // rfind with position 0 can match only at the start, so a result of 0 means the text
            // begins with the usage line.
            EXPECT_EQ(help.out.rfind("Usage: " + name + " ", 0), 0U) << help.out;
            EXPECT_NE(help.out.find("Exit status: "), std::string::npos) << help.out;
            // The manual page's own help is listed nowhere.
            EXPECT_EQ(help.out.find("--help-man"), std::string::npos) << help.out;
            // Takes the flag off again, so that -h is tried without --help before it and --version
            // then follows the command alone.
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
            // npos is the largest size_t, so this also fails when the Commands heading is missing.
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
        // --near without "=" takes no count, so in "--near 3 f u" the 3 becomes FILE and f a URL.
        // That row needs a working directory with no file named 3.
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
        // A row may have no arguments at all, and args[0] would then be out of range.
        const std::string line = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(run.status, 64) << line << " " << run.err;
        EXPECT_EQ(run.out, "") << line;
        // Compares the whole of standard error, so a second complaint or the full help text would
        // fail the row.
        EXPECT_EQ(run.err,
                  std::string("pelorin-rules: ") + c.message + "\nTry '" + c.help + " --help'.\n")
            << line;
    }
}

TEST(ToolCli, TakesLongOptionsWithEqualsOrASeparateValue)
{
    TempDir dir;
    // bad.test is a bare host, which build refuses as a pattern unless --bare-keys is given.
    WriteFile(dir.File("block.txt"), "bad.test\n");
    // Three spellings of the same command: value apart, value after "=", and the short option with
    // its value attached. Each run writes a.DAT again over the last one.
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
        // Nothing matched, so the last column is empty but its tab stays. Having no rules is an
        // answer here, not a failure, and the exit status is 0.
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
        // A new stream for each row, because a failed one stays failed and would spoil the next.
        FullBuffer full;
        std::ostream out(&full);
        // Read by the two rows that give no URL, explain and pelorin-scan --module; help, version
        // and check have no use for it.
        std::istringstream in("http://bad.test/\n");
        std::ostringstream err;
        EXPECT_EQ(RunIn(tool, args, in, out, err), 1) << ToolName(tool) << " " << args[0];
        const std::string message =
            ToolName(tool) + std::string(": cannot write to standard output\n");
        // Looks only at the end of standard error, since a run may print other messages first. min
        // keeps the start from going below 0: with 10 characters written and a longer message, it
        // compares all 10 and fails.
        EXPECT_EQ(err.str().substr(err.str().size() - std::min(err.str().size(), message.size())),
                  message)
            << err.str();
    }
}

TEST(ToolCli, RefusesALineOfStandardInputThatHoldsANulByte)
{
    TempDir dir;
    WriteFile(dir.File("r.xml"), "<R><BlackList><E Key=\"bad.test\"/></BlackList></R>");
    // The length is given because a string made from the literal alone would stop at the NUL in
    // the second line.
    const std::string input("http://bad.test/\r\nhttp://b\0d.test/\nhttp://c.test/\n", 44);
    const std::string refusal =
        ": standard input:2: the line holds a NUL byte, which no entry or URL can hold\n";
    // Lines are answered as they are read: the first one's answer is already out when the second
    // is refused. Its carriage return is gone from the URL.
    const ToolRun rules = RunTool({"explain", "--json", dir.File("r.xml")}, input);
    EXPECT_EQ(rules.status, 1);
    EXPECT_EQ(rules.err, "pelorin-rules" + refusal);
    EXPECT_EQ(rules.out.find("{\"schema_version\":1,\"url\":\"http://bad.test/\",\"result\":1,"),
              0U)
        << rules.out;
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
    // --load with no rules file prints false, and the module then answers safe from empty lists;
    // without --load a missing file gives SCAN_NO_RULES, as in the tests above.
    const ToolRun missing =
        RunTool(SCAN, {"--load", "--module", module, "http://a.test/", "http://b.test/"});
    EXPECT_EQ(missing.status, 0) << missing.err;
    EXPECT_EQ(missing.out, "LoadRules\tfalse\nSCAN_SAFE\t0\thttp://a.test/\t\n"
                           "SCAN_SAFE\t0\thttp://b.test/\t\n");
    // Two URLs and one message: the whole of standard error is compared, so a repeat for each URL
    // would fail.
    EXPECT_EQ(missing.err, "pelorin-scan: the module cannot read its rules file " +
                               host.RulesPath() + "; 'pelorin-rules check \"" + host.RulesPath() +
                               "\"' tells why\n");
    // pelorin-rules check says why, at that path.
    EXPECT_NE(RunTool({"check", host.RulesPath()}).err.find("no such file"), std::string::npos);

    host.WriteRules("<R><BlackList><E Key=\"a.test\"/></BlackList></R>");
    // No --load this time: the module reads the rules file on its own. The line gives the result,
    // its number, the URL and the text that matched.
    const ToolRun read = RunTool(SCAN, {"--module", module, "http://a.test/"});
    EXPECT_EQ(read.out, "SCAN_PHISHING\t1\thttp://a.test/\thttp://a.test/\n");
    EXPECT_EQ(read.err, "");
}

TEST(RulesToolCli, NamesARulesFileItCannotReadOnStandardError)
{
    // --near stands before FILE without "=", so it takes no count and missing.DAT stays the FILE.
    const ToolRun run = RunTool({"explain", "--near", "missing.DAT", "http://a.test/"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "pelorin-rules: missing.DAT: the module cannot read this rules file: no such file\n");
    // explain still answers the URL, with "no rules", although the status is 2.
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
    // diff gets the same broken file twice and must report it only once.
    for (const auto& c : cases) {
        const ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.status, 2) << c.args[0];
        EXPECT_EQ(run.err, c.err) << c.args[0];
    }
    // check reports the same place as a finding on standard output. The first 20 characters are
    // "not well-formed XML:", so the XML library's own words are not compared.
    EXPECT_NE(RunTool({"check", file}).out.find(broken + "unreadable: " + why.substr(0, 20)),
              std::string::npos);
}

TEST(RulesToolCli, CheckExitsByTheWorstFinding)
{
    TempDir dir;
    // An element with no key leaves status 0; the wrongly cased key in lost.xml, which leaves its
    // entry unread, gives 1.
    WriteFile(dir.File("ok.xml"), "<R><BlackList><E Key=\"a\"/><E/></BlackList></R>");
    WriteFile(dir.File("lost.xml"), "<R><BlackList><E key=\"a\"/></BlackList></R>");
    EXPECT_EQ(RunTool({"check", dir.File("ok.xml")}).status, 0);
    EXPECT_EQ(RunTool({"check", dir.File("lost.xml")}).status, 1);
    // The JSON is printed for a file that cannot be read too, and carries the same 2 as the exit
    // status.
    const ToolRun missing = RunTool({"check", "--json", dir.File("missing.xml")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.out.find("\"readable\":false,\"exit\":2"), std::string::npos) << missing.out;
    EXPECT_NE(missing.out.find("no such file"), std::string::npos) << missing.out;
}

TEST(RulesToolCli, ExplainReadsUrlsFromStandardInput)
{
    TempDir dir;
    WriteFile(dir.File("r.xml"), "<R><BlackList><E Key=\"bad.test\"/></BlackList></R>");
    // The first line ends in a carriage return and newline, the second in nothing; both must be
    // answered, each by one JSON object on its own line.
    const ToolRun run =
        RunTool({"explain", "--json", dir.File("r.xml")}, "http://bad.test\r\nhttp://good.test");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("{\"schema_version\":1,\"url\":\"http://bad.test\",\"result\":1,"), 0U)
        << run.out;
    EXPECT_NE(run.out.find("\n{\"schema_version\":1,\"url\":\"http://good.test\",\"result\":0,"),
              std::string::npos)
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

    // A bad line in a list gives 1, while the two cases after it, a missing list file and a
    // directory, give 2.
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
    // One line ends in a carriage return, which must not get into the host, and one holds a raw
    // byte that is not valid UTF-8. The JSON from check below shows that byte as an escape.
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
    // A subdomain and a port still fall under the allowed host; the blocked host in the query does
    // not change the answer.
    EXPECT_NE(RunTool({"explain", out, "https://www.bank.test:8443/?u=http://phish.test"})
                  .out.find("VERDICT_WHITE"),
              std::string::npos);

    // One blocked host gives one host entry and six patterns, 7 in all.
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
    // The "*." of *.phish.test is cut off. bank.test repeats Bank.test in other letter case, so it
    // is dropped and the first spelling is kept: 2 written, 1 repeated.
    WriteFile(dir.File("domains.txt"), "# feed\nBank.test\n*.phish.test\nbank.test\n");
    // One address can have several names, and each becomes a host; localhost gives none.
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
    // The column is found by its name in the header row, and the leading dot of .b.test is
    // removed.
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
    // The same text as Key and as Host: the pattern misses login.phish.test, the host entry covers
    // it. The diff and test runs below depend on that.
    WriteFile(dir.File("old.DAT"), "<R><BlackList><E Key=\"phish.test\"/></BlackList></R>");
    WriteFile(dir.File("new.DAT"), "<R><BlackList><E Host=\"phish.test\"/></BlackList></R>");
    WriteFile(dir.File("urls.txt"), "https://login.phish.test/\nhttp://other.test/\n");
    WriteFile(dir.File("expect.tsv"), "https://login.phish.test/\tSCAN_PHISHING\tphish.test\n");
    // Capital letters, a port and a path in the URL must not matter; the output names the host in
    // lower case.
    const ToolRun explained =
        RunTool({"explain", dir.File("new.DAT"), "https://login.PHISH.test:8443/x"});
    EXPECT_NE(explained.out.find("  entry    BlackList entry 1 (line 1): Host=phish.test\n"
                                 "  matched  phish.test  (a host entry: the host a browser "
                                 "connects to, login.phish.test, is it or a subdomain of it)\n"),
              std::string::npos)
        << explained.out;
    const ToolRun diff =
        RunTool({"diff", "--urls", dir.File("urls.txt"), dir.File("old.DAT"), dir.File("new.DAT")});
    // The entries count as removed and added although their text is equal, and one URL changes its
    // answer, so the files differ and the status is 1.
    EXPECT_EQ(diff.status, 1);
    EXPECT_NE(diff.out.find("- BlackList phish.test  ("), std::string::npos) << diff.out;
    EXPECT_NE(diff.out.find("+ BlackList Host=phish.test  ("), std::string::npos) << diff.out;
    EXPECT_NE(diff.out.find("~ https://login.phish.test/\n    before  0 SCAN_SAFE, VERDICT_NONE\n"
                            "    after   1 SCAN_PHISHING, VERDICT_BLACK, BlackList entry 1 (line "
                            "1) Host=phish.test\n"),
              std::string::npos)
        << diff.out;
    // The expectation also names the matched text in its third column. It holds for the host entry
    // and fails for the pattern.
    EXPECT_EQ(RunTool({"test", dir.File("new.DAT"), dir.File("expect.tsv")}).status, 0);
    EXPECT_EQ(RunTool({"test", dir.File("old.DAT"), dir.File("expect.tsv")}).status, 1);
}

} // namespace

namespace {

// Used both as a file and as standard input. Its one allowed and one blocked pattern give check
// nothing to fail on.
const char kRules[] = "<R><WriteList><E Key=\"*://good.test/*\"/></WriteList>"
                      "<BlackList><E Key=\"*://bad.test/*\"/></BlackList></R>";

// Each line of out as JSON, with the schema version every object carries.
std::vector<nlohmann::json> JsonLines(const std::string& out)
{
    std::vector<nlohmann::json> objects;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // parse throws on a line that is no JSON, so the caller has to catch it.
        objects.push_back(nlohmann::json::parse(line));
        // value gives 0 for a missing field, so an object without a version fails the check
        // instead of throwing.
        EXPECT_EQ(objects.back().value("schema_version", 0), 1) << line;
    }
    return objects;
}

} // namespace

TEST(RulesToolCli, PrintsJsonFromEveryCommandForSuccessAndFailureAlike)
{
    TempDir dir;
    WriteFile(dir.File("r.xml"), kRules);
    WriteFile(dir.File("block.txt"), "*://bad.test/*\n");
    WriteFile(dir.File("feed.txt"), "bad.test\n");
    // The second case expects phishing for a host that kRules allows, so a test run with this file
    // ends with status 1.
    WriteFile(dir.File("expect.tsv"), "http://bad.test/x\t1\nhttp://good.test/\tSCAN_PHISHING\n");
    const std::string missing = dir.File("missing");
    // Some rows with 64 ask one stream for two things: explain with - and no URL needs standard
    // input for both rules and URLs, while build --json with -o - and import --json without -o
    // need standard output for both the file and the JSON.
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int status;
        const char* field; // in the last object: the command's own, or "error"
    } const cases[] = {
        {{"check", "--json", dir.File("r.xml")}, "", 0, "findings"},
        {{"check", "--json", "-"}, kRules, 0, "findings"},
        {{"check", "--json", "-"}, "", 2, "findings"},
        {{"explain", "--json", dir.File("r.xml"), "http://bad.test/x"}, "", 0, "verdict"},
        {{"explain", "--json", "-"}, kRules, 64, "error"},
        {{"build", "--json", "--block", dir.File("block.txt"), "-o", dir.File("out.xml")},
         "",
         0,
         "findings"},
        {{"build", "--json", "--block", missing, "-o", dir.File("out.xml")}, "", 2, "error"},
        {{"build", "--json", "--block", "-", "-o", "-"}, "", 64, "error"},
        {{"import", "--json", "--format=domains", "-o", dir.File("h.txt"), dir.File("feed.txt")},
         "",
         0,
         "skipped"},
        {{"import", "--json", "--format=domains", "-o", dir.File("h.txt"), "-"}, "", 0, "skipped"},
        {{"import", "--json", "--format=domains", dir.File("feed.txt")}, "", 64, "error"},
        {{"import", "--json", "--format=csv", "--column=url", "-o", dir.File("h.txt"), "-"},
         "",
         2,
         "error"},
        {{"diff", "--json", dir.File("r.xml"), "-"}, kRules, 0, "answers"},
        {{"diff", "--json", dir.File("r.xml"), missing}, "", 2, "error"},
        {{"test", "--json", dir.File("r.xml"), dir.File("expect.tsv")}, "", 1, "cases"},
        {{"test", "--json", "-", "-"}, "", 64, "error"},
        {{"test", "--json", dir.File("r.xml"), "-"}, "no tab\n", 2, "error"},
        {{"install", "--json", "-", dir.File("installed.xml")}, kRules, 0, "installed"},
        {{"install", "--json", missing, dir.File("installed.xml")}, "", 2, "installed"},
        {{"check", "--json", "--bogus", dir.File("r.xml")}, "", 64, "error"},
        {{"frob", "--json"}, "", 64, "error"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& arg : c.args) {
            line += arg + " ";
        }
        const ToolRun run = RunTool(c.args, c.input);
        EXPECT_EQ(run.status, c.status) << line << run.err;
        // An exception becomes a failure that names the row, and the rows after it still run.
        try {
            const std::vector<nlohmann::json> objects = JsonLines(run.out);
            // back() on an empty vector is undefined, so the test stops here if nothing was
            // printed.
            ASSERT_FALSE(objects.empty()) << line;
            EXPECT_TRUE(objects.back().contains(c.field)) << line << run.out;
            // An error object repeats the exit status, so a script that reads only the output can
            // tell a bad command line, 64, from an unusable file, 2.
            if (c.status == 64 || std::string(c.field) == "error") {
                EXPECT_EQ(objects.back()["exit"], c.status) << line;
            }
        } catch (const nlohmann::json::exception& error) {
            ADD_FAILURE() << line << ": " << error.what() << "\n" << run.out;
        }
    }
}

TEST(RulesToolCli, ReadsStandardInputWhereAFileIsADash)
{
    TempDir dir;
    WriteFile(dir.File("r.xml"), kRules);
    const ToolRun check = RunTool({"check", "-"}, kRules);
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.out.rfind("standard input:\n", 0), 0U) << check.out;

    const ToolRun empty = RunTool({"check", "-"}, "");
    EXPECT_EQ(empty.status, 2);
    EXPECT_NE(empty.err.find("standard input: the module cannot read this rules file: the file "
                             "is empty"),
              std::string::npos)
        << empty.err;

    // The comment after b.test is cut off. The summary goes to standard error, so standard output
    // holds the hosts alone.
    const ToolRun import = RunTool({"import", "--format=domains", "-"}, "a.test\nb.test # x\n");
    EXPECT_EQ(import.status, 0) << import.err;
    EXPECT_EQ(import.out, "a.test\nb.test\n");
    EXPECT_NE(import.err.find("standard input: 2 hosts written"), std::string::npos);

    // With -o - the XML takes standard output, so the counts that build otherwise prints there
    // move to standard error.
    const ToolRun build =
        RunTool({"build", "--block", "-", "-o", "-"}, "*://bad.test/*\n*://worse.test/*\n");
    EXPECT_EQ(build.status, 0) << build.err;
    EXPECT_EQ(build.out.rfind("<?xml", 0), 0U) << build.out;
    EXPECT_NE(build.err.find("standard output: WriteList 0 BlackList 2 SensitivityList 0"),
              std::string::npos)
        << build.err;
    // Feeds the built text straight back: it must be a file that check can read, with both
    // entries.
    const ToolRun rebuilt = RunTool({"check", "-"}, build.out);
    EXPECT_NE(rebuilt.out.find("BlackList        2 entries"), std::string::npos) << rebuilt.out;

    const ToolRun test = RunTool({"test", dir.File("r.xml"), "-"}, "http://bad.test/x\t1\n");
    EXPECT_EQ(test.out, "1 passed, 0 failed\n");
    // Standard input can be read only once, so two dashes are refused as a bad command line.
    const ToolRun twice = RunTool({"diff", "-", "-"}, kRules);
    EXPECT_EQ(twice.status, 64);
    EXPECT_NE(twice.err.find("only one file argument can be - (standard input)"), std::string::npos)
        << twice.err;
}

TEST(RulesToolCli, TestWritesTapAndJunitReports)
{
    TempDir dir;
    WriteFile(dir.File("r.xml"), kRules);
    WriteFile(dir.File("expect.tsv"),
              "# cases\nhttp://bad.test/x\t1\nhttp://good.test/x<&>\"\tSCAN_PHISHING\n");
    const ToolRun tap = RunTool({"test", "--tap", "--junit", dir.File("junit.xml"),
                                 dir.File("r.xml"), dir.File("expect.tsv")});
    EXPECT_EQ(tap.status, 1);
    EXPECT_EQ(tap.out.rfind("TAP version 13\n1..2\nok 1 - line 2: http://bad.test/x is 1\n"
                            "not ok 2 - line 3: http://good.test/x<&>\" is SCAN_PHISHING\n"
                            "# got 0 SCAN_SAFE, VERDICT_WHITE\n",
                            0),
              0U)
        << tap.out;
    // A line outside these forms, such as the usual count of passed and failed, would not belong
    // in a TAP stream.
    std::istringstream lines(tap.out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(line.rfind("TAP", 0) == 0 || line.rfind("1..", 0) == 0 ||
                    line.rfind("ok ", 0) == 0 || line.rfind("not ok ", 0) == 0 ||
                    line.rfind("# ", 0) == 0)
            << line;
    }
    // The URL goes into an attribute, so its special characters must be written as entities, or a
    // parser would stop at the first of them.
    const std::string junit = pelorin::rules_tool::ReadWholeFile(dir.File("junit.xml"));
    EXPECT_NE(junit.find("<testsuites tests=\"2\" failures=\"1\">"), std::string::npos) << junit;
    EXPECT_NE(junit.find("name=\"line 3: http://good.test/x&lt;&amp;&gt;&quot;\">\n      <failure "
                         "message=\"expected SCAN_PHISHING, got 0 SCAN_SAFE, VERDICT_WHITE\">"),
              std::string::npos)
        << junit;
    // The report must be the same text in the file and on standard output, so it can hold nothing
    // that changes between runs, such as a time.
    const ToolRun toOutput =
        RunTool({"test", "--junit", "-", dir.File("r.xml"), dir.File("expect.tsv")});
    EXPECT_EQ(toOutput.out, junit);
}

TEST(ToolCli, ShowsProgressOnlyOnceAStepHasRunASecondAndWipesIt)
{
    using pelorin::tool_cli::Progress;
    using std::chrono::milliseconds;
    std::ostringstream err;
    {
        // The first true turns the line on; the second Progress below passes false there and
        // writes nothing.
        Progress progress(err, true, false);
        const Progress::Clock::time_point start = Progress::Clock::now();
        progress.Show("import: 65536 lines read");
        // Times are passed in, so the test does not wait: 500 ms is short of the second, 1100 ms
        // is past it.
        progress.Tick(start + milliseconds(500));
        EXPECT_EQ(err.str(), "");
        progress.Tick(start + milliseconds(1100));
        EXPECT_EQ(err.str(), "\rimport: 65536 lines read");
        progress.Show("import: 9 lines");
        // A message must first wipe the progress line: a return, 24 blanks for the 24 characters
        // of "import: 65536 lines read", another return, then the message on a clean line.
        progress.Print("feed:3: refused\n");
        progress.Tick(start + milliseconds(1300));
    }
    // Checked after the block ends, because leaving it wipes the last line: 15 blanks for "import:
    // 9 lines".
    EXPECT_EQ(err.str(), "\rimport: 65536 lines read\r" + std::string(24, ' ') +
                             "\rfeed:3: refused\n\rimport: 9 lines\r" + std::string(15, ' ') +
                             "\r");
    std::ostringstream off;
    {
        Progress progress(off, false, false);
        progress.Show("import: 1 line");
        progress.Tick(Progress::Clock::now() + milliseconds(5000));
    }
    EXPECT_EQ(off.str(), "");
    // Standard error that is no terminal, as here, gets no progress line.
    std::string feed;
    for (int i = 0; i < 200000; ++i) {
        feed += "host" + std::to_string(i) + ".test\n";
    }
    const ToolRun run = RunTool({"import", "--format=domains", "-"}, feed);
    // A progress line starts with a carriage return, so none in the output means none was drawn.
    EXPECT_EQ(run.err.find('\r'), std::string::npos);
}

TEST(RulesToolCli, ImportLeavesItsOutputAsItWasWhenItFails)
{
    TempDir dir;
    // Stands for the result of an earlier import, which the failing run must leave alone.
    WriteFile(dir.File("hosts.txt"), "kept.test\n");
    // The header has id and link but no url, so the run fails before it has a host to write.
    const ToolRun run = RunTool(
        {"import", "--format=csv", "--column=url", "-o", dir.File("hosts.txt"), "-"}, "id,link\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("no column url in the CSV header row: id, link"), std::string::npos)
        << run.err;
    EXPECT_EQ(pelorin::rules_tool::ReadWholeFile(dir.File("hosts.txt")), "kept.test\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("hosts.txt.new")));
}

TEST(RulesToolCli, ImportNamesEachLineItSkipsWithItsReasonAndCountsThem)
{
    const std::string feed = "# a filter list\n||evil5.test^\n||x.test^$third-party\nevil4.test "
                             "# reported\n\nevil5.test\n";
    const ToolRun plain = RunTool({"import", "--format=domains", "-"}, feed);
    // One refused line makes the status 1, although the other hosts are still written.
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.out, "evil5.test\nevil4.test\n");
    EXPECT_EQ(plain.err,
              "standard input:3: filter options after \"$\" (third-party), which no entry "
              "carries: only ||host^ alone is read [filter-option]\n"
              "standard input: 2 hosts written, 1 repeated left out, 1 line refused; for build "
              "--allow-hosts or --block-hosts, where each host is a host entry that covers the "
              "host and its subdomains\n"
              "standard input: lines that gave no entry: 1 blank, 1 comment, 1 filter-option, 1 "
              "repeated (--verbose lists each)\n");
    const ToolRun verbose = RunTool({"import", "--format=domains", "--verbose", "-"}, feed);
    EXPECT_NE(verbose.err.find("standard input:1: skipped, a comment [comment]\n"
                               "standard input:3: filter options"),
              std::string::npos)
        << verbose.err;
    EXPECT_NE(verbose.err.find("standard input:5: skipped, blank [blank]\nstandard input:6: "
                               "skipped, every entry it gives was written already [repeated]\n"),
              std::string::npos)
        << verbose.err;
    // --quiet keeps the refused line, which explains a status of 1, and drops the summaries.
    const ToolRun quiet = RunTool({"import", "--format=domains", "--quiet", "-"}, feed);
    EXPECT_EQ(quiet.err, "standard input:3: filter options after \"$\" (third-party), which no "
                         "entry carries: only ||host^ alone is read [filter-option]\n");
}
