// Rules files made to break a parser: whatever the file holds, the host
// gets a plain answer, and a file the module refuses is answered as one
// that cannot be parsed.
#include <gtest/gtest.h>

#include <string>

#include "PelorinLib.h"
#include "module_host.h"
#include "nesting.h"
#include "rules.h"
#include "test_support.h"

using namespace pelorin;

namespace {

using pelorin_test::ModuleHost;
using pelorin_test::NestedRules;
using pelorin_test::Repeat;
using pelorin_test::TempDir;
using pelorin_test::WriteFile;

const std::string kUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const std::string kList = "<R><BlackList><E Key=\"phish.test\"/></BlackList></R>";

TEST(HostileRules, EachGetsAPlainAnswer)
{
    struct Case {
        const char* what;
        std::string content;
        int firstCode; // for http://phish.test
    } const cases[] = {
        {"nesting at the bound", NestedRules(kMaxRulesNesting), SCAN_PHISHING},
        {"nesting one past the bound", NestedRules(kMaxRulesNesting + 1), SCAN_NO_RULES},
        {"100,000 levels", NestedRules(100000), SCAN_NO_RULES},
        {"100,000 unclosed levels", Repeat("<a>", 100000), SCAN_NO_RULES},
        {"levels hidden from a naive count in a quoted value",
         "<R a=\"</R></R>\"><BlackList><E Key=\"phish.test\"/></BlackList></R>", SCAN_PHISHING},
        // TinyXML's 2021 hang: the lead byte 0xEF, then a zero byte.
        {"0xEF then zero", "<R>\xEF" + std::string(1, '\0') + "</R>", SCAN_NO_RULES},
        {"0xEF then zero, UTF-8", kUtf8 + "<R>\xEF" + std::string(1, '\0') + "</R>", SCAN_NO_RULES},
        // TinyXML's 2023 assertion: a declaration cut after white space,
        // which it takes as a document without elements.
        {"declaration cut after white space", "<?xml \n\t ", SCAN_SAFE},
        // TinyXML reads a UTF-8 sequence whole, past the end of its text.
        {"UTF-8 sequence cut by the end", kUtf8 + "<R><BlackList>\xF0", SCAN_NO_RULES},
        {"UTF-8 text after the root", kUtf8 + kList + "\xF0", SCAN_PHISHING},
        {"a Latin-1 entry",
         kUtf8 + "<R><BlackList><E Key=\"phish.test\"/><E Key=\"\xE9t\xE9\"/>"
                 "</BlackList></R>",
         SCAN_PHISHING},
    };
    for (const Case& c : cases) {
        ModuleHost host;
        host.WriteRules(c.content);
        IPelorin* scanner = host.Create();
        ASSERT_NE(scanner, nullptr);
        EXPECT_EQ(scanner->Scan("http://phish.test"), c.firstCode) << c.what;
        const int later = c.firstCode == SCAN_NO_RULES ? SCAN_SAFE : c.firstCode;
        EXPECT_EQ(scanner->Scan("http://phish.test"), later) << c.what;
        scanner->Release();
    }
}

TEST(HostileRules, FilesThatCannotBeReadAreNoRulesFiles)
{
    TempDir dir;
    WriteFile(dir.File("plain"), "x");
    // A path through a file that is not a directory, and (on Linux) a file
    // that opens but fails on every read. A directory is refused too (see
    // Module.HostileRulesFilesNeverBreakTheHost).
    const std::string paths[] = {dir.File("plain/PelorinLib.DAT"), "/proc/self/mem"};
    for (const std::string& path : paths) {
        CRules rules;
        EXPECT_EQ(rules.Load(path.c_str()), 0) << path;
        EXPECT_TRUE(rules.IsLoaded()) << path;
    }
}

} // namespace
