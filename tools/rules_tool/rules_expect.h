// Expected answers for URLs, checked against a rules file: a maintainer's
// test that a new file still blocks what it must and allows the real sites.
#ifndef PELORIN_RULES_EXPECT_H
#define PELORIN_RULES_EXPECT_H

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "rules_report.h"

namespace pelorin::rules_tool {

// One line URL<TAB>EXPECTED[<TAB>ENTRY]. EXPECTED is a result code (0, 1,
// 3), its name (SCAN_SAFE, ...) or a verdict name (VERDICT_WHITE, ...);
// ENTRY, when given, the deciding entry as the rules file spells it.
struct Expectation {
    int line = 0;
    std::string url;
    std::string expected; // as written
    bool isVerdict = false;
    int value = 0; // the result code or the verdict
    bool hasEntry = false;
    std::string entry;
};

// The expectations of text; blank lines and lines beginning with # are
// skipped. ToolError with kExitUnreadable naming every malformed line.
std::vector<Expectation> ParseExpectations(const std::string& text, const std::string& source);

// What test prints on standard output: its own report, one JSON object, or
// TAP; and a JUnit XML report, to a file or ("-") in their place.
enum TestReport { TEST_REPORT_TEXT, TEST_REPORT_JSON, TEST_REPORT_TAP };

struct TestOutput {
    TestReport report = TEST_REPORT_TEXT;
    std::string junit;           // the JUnit file; none when empty
    std::istream* in = nullptr;  // standard input, for a "-" among the files
    std::ostream* err = nullptr; // standard error, for a progress line on a terminal
};

// test FILE EXPECTATIONS: each failure with the answer and its explanation,
// then "N passed, M failed". 0 when all pass, 1 otherwise; ToolError with
// kExitUnreadable when a file cannot be read or a line is malformed.
int RunExpectations(const std::string& rulesPath, const std::string& expectationsPath,
                    std::ostream& out, const TestOutput& output = {});

} // namespace pelorin::rules_tool

#endif // PELORIN_RULES_EXPECT_H
