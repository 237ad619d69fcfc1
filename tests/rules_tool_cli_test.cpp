// pelorin-rules's command line: options, help, messages and exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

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

TEST(RulesToolCli, AnswersHelpVersionAndBadUsage)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out; // expected at the start of standard output
        const char* err; // expected within standard error
    } const cases[] = {
        {{"--help"}, 0, "usage: pelorin-rules COMMAND", ""},
        {{"--version"}, 0, "pelorin-rules ", ""},
        {{"check", "--help"}, 0, "usage: pelorin-rules check", ""},
        {{"explain", "--help"}, 0, "usage: pelorin-rules explain", ""},
        {{"build", "--help"}, 0, "usage: pelorin-rules build", ""},
        {{}, 64, "", "give a command"},
        {{"verify"}, 64, "", "unknown command verify"},
        {{"check"}, 64, "", "Try 'pelorin-rules check --help'"},
        {{"check", "--strict", "f"}, 64, "", "unknown option --strict"},
        {{"check", "--json=1", "f"}, 64, "", "--json takes no value"},
        {{"explain"}, 64, "", "give a rules file"},
        {{"explain", "--near=0", "f", "u"}, 64, "", "--near takes a count"},
        {{"explain", "--near=x", "f", "u"}, 64, "", "--near takes a count"},
        {{"build", "--allow"}, 64, "", "--allow needs a value"},
        {{"build", "--allow", "a.txt"}, 64, "", "give the rules file to write with -o"},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunTool(c.args);
        const std::string line = c.args.empty() ? "" : c.args[0];
        EXPECT_EQ(run.status, c.status) << line << " " << run.err;
        EXPECT_EQ(run.out.rfind(c.out, 0), 0U) << line << ": " << run.out;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << line << ": " << run.err;
    }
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
