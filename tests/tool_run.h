// A run of a tool's command line in the test's own process: its exit status
// and what it wrote.
#ifndef PELORIN_TESTS_TOOL_RUN_H
#define PELORIN_TESTS_TOOL_RUN_H

#include <string>

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

#endif // PELORIN_TESTS_TOOL_RUN_H
