// pelorin-rules's command line: options, help, messages and exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "pelorin_version.h"
#include "rules_tool/rules_commands.h"
#include "rules_tool/tool_text.h"
#include "test_support.h"

using namespace pelorin;

namespace {

using pelorin_test::TempDir;
using pelorin_test::WriteFile;

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

ToolRun RunTool(const std::vector<std::string>& args, const std::string& input = "")
{
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = pelorin::rules_tool::RunRulesTool(args, in, out, err);
    return ToolRun{status, out.str(), err.str()};
}

TEST(RulesToolCli, AnswersHelpAndVersionOnEveryCommand)
{
    for (const char* command : {"", "check", "explain", "build", "import", "diff", "test"}) {
        std::vector<std::string> args;
        if (*command != '\0') {
            args.emplace_back(command);
        }
        const std::string name =
            "pelorin-rules" + std::string(*command != '\0' ? " " : "") + command;
        for (const char* flag : {"--help", "-h"}) {
            args.emplace_back(flag);
            const ToolRun help = RunTool(args);
            EXPECT_EQ(help.status, 0) << name << " " << flag << ": " << help.err;
            EXPECT_EQ(help.out.rfind("Usage: " + name + " ", 0), 0U) << help.out;
            EXPECT_NE(help.out.find("Exit status: "), std::string::npos) << help.out;
            args.pop_back();
        }
        args.emplace_back("--version");
        EXPECT_EQ(RunTool(args).out, "pelorin-rules " PELORIN_VERSION "\n") << name;
    }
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

TEST(RulesToolCli, AnswersABadCommandLineWithOneLineAndTheHelpThatExists)
{
    struct Case {
        std::vector<std::string> args;
        const char* message; // the one line after "pelorin-rules: "
        const char* help;    // the command whose help the second line names
    } const cases[] = {
        {{}, "give a command: check, explain, build, import, diff or test", "pelorin-rules"},
        {{"--bogus"}, "The following argument was not expected: --bogus", "pelorin-rules"},
        {{"frob"}, "The following argument was not expected: frob", "pelorin-rules"},
        {{"check"}, "FILE is required", "pelorin-rules check"},
        {{"check", "--strict", "f"},
         "The following argument was not expected: --strict",
         "pelorin-rules check"},
        {{"check", "--json=1", "f"},
         "json was given a disallowed flag override",
         "pelorin-rules check"},
        {{"check", "a", "b"}, "The following argument was not expected: b", "pelorin-rules check"},
        {{"check", ""}, "FILE: the value is empty", "pelorin-rules check"},
        {{"explain"}, "FILE is required", "pelorin-rules explain"},
        {{"explain", "--near=0", "f", "u"},
         "--near: takes a count of 1 or more, as --near=N",
         "pelorin-rules explain"},
        {{"explain", "--near=x", "f", "u"},
         "--near: takes a count of 1 or more, as --near=N",
         "pelorin-rules explain"},
        {{"explain", "--near=-1", "f"},
         "--near: takes a count of 1 or more, as --near=N",
         "pelorin-rules explain"},
        {{"build", "--allow"}, "--allow: 1 required FILE missing", "pelorin-rules build"},
        {{"build", "--allow", "a.txt"}, "--output is required", "pelorin-rules build"},
        {{"build", "--output="}, "--output: 1 required OUTPUT missing", "pelorin-rules build"},
        {{"build", "-o", ""}, "--output: the value is empty", "pelorin-rules build"},
        {{"build", "-o", "x", "y"},
         "The following argument was not expected: y",
         "pelorin-rules build"},
        {{"import", "f"}, "--format is required", "pelorin-rules import"},
        {{"import", "--format", "xml", "f"},
         "--format: xml not in {urls,domains,hosts,csv}",
         "pelorin-rules import"},
        {{"import", "--format", "csv", "f"},
         "import: --column goes with --format csv, and only there",
         "pelorin-rules import"},
        {{"import", "--format=urls", "--column=2", "f"},
         "import: --column goes with --format csv, and only there",
         "pelorin-rules import"},
        {{"diff", "a"}, "NEW is required", "pelorin-rules diff"},
        {{"test", "a"}, "EXPECTATIONS is required", "pelorin-rules test"},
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

TEST(RulesToolCli, TakesLongOptionsWithEqualsOrASeparateValue)
{
    TempDir dir;
    WriteFile(dir.File("block.txt"), "bad.test\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"build", "--block", dir.File("block.txt"), "--output",
                                   dir.File("a.DAT")},
          std::vector<std::string>{"build", "--block=" + dir.File("block.txt"),
                                   "--output=" + dir.File("a.DAT")},
          std::vector<std::string>{"build", "-o" + dir.File("a.DAT"), "--block",
                                   dir.File("block.txt")}}) {
        const ToolRun run = RunTool(args);
        EXPECT_EQ(run.status, 0) << args[1] << ": " << run.err;
    }
}

TEST(RulesToolCli, NamesARulesFileItCannotReadOnStandardError)
{
    // --near takes its count only as --near=N: "3" is the rules file here.
    const ToolRun run = RunTool({"explain", "--near", "3", "http://a.test/"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "pelorin-rules: 3: the module cannot read this rules file: no such file\n");
    EXPECT_NE(run.out.find("3 SCAN_NO_RULES"), std::string::npos) << run.out;
    EXPECT_EQ(RunTool({"check", "3"}).err, run.err);
    // An argument that starts with "/" is one on every system.
    EXPECT_EQ(RunTool({"check", "/no/such.DAT"}).status, 2);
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

    const ToolRun built = RunTool({"build", "--allow", dir.File("allow.txt"), "-o", out});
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
