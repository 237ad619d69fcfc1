#include "rules_expect.h"

#include "rules_commands.h"
#include "rules_explain.h"
#include "rules_near_miss.h"
#include "scan_result.h"
#include "tool_text.h"

namespace pelorin::rules_tool {

namespace {

// The value EXPECTED names; false when it names none.
bool ExpectedValue(const std::string& text, Expectation& expectation)
{
    for (int code : {SCAN_SAFE, SCAN_PHISHING, SCAN_NO_RULES}) {
        if (text == std::to_string(code) || text == ResultName(code)) {
            expectation.value = code;
            return true;
        }
    }
    for (Verdict verdict : {VERDICT_WHITE, VERDICT_BLACK, VERDICT_LOOKALIKE, VERDICT_NONE}) {
        if (text == VerdictName(verdict)) {
            expectation.isVerdict = true;
            expectation.value = verdict;
            return true;
        }
    }
    return false;
}

bool Meets(const Expectation& expectation, const Explanation& answer)
{
    const int got = expectation.isVerdict ? answer.verdict : answer.result;
    return got == expectation.value &&
           (!expectation.hasEntry || (answer.decided && answer.entry == expectation.entry));
}

} // namespace

std::vector<Expectation> ParseExpectations(const std::string& text, const std::string& source)
{
    std::vector<Expectation> expectations;
    std::string malformed;
    const std::vector<std::string> lines = TextLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty() || line[0] == '#') {
            continue;
        }
        Expectation expectation;
        expectation.line = static_cast<int>(i + 1);
        const std::size_t tab = line.find('\t');
        const std::size_t second = tab == std::string::npos ? tab : line.find('\t', tab + 1);
        std::string problem;
        if (line.find('\0') != std::string::npos) {
            problem = "the line holds a NUL byte";
        } else if (tab == std::string::npos) {
            problem = "no tab: write URL<TAB>EXPECTED[<TAB>ENTRY]";
        } else {
            expectation.url = line.substr(0, tab);
            expectation.expected = line.substr(
                tab + 1, second == std::string::npos ? std::string::npos : second - tab - 1);
            expectation.hasEntry = second != std::string::npos;
            expectation.entry = expectation.hasEntry ? line.substr(second + 1) : "";
            if (!ExpectedValue(expectation.expected, expectation)) {
                problem = "EXPECTED \"" + Printable(expectation.expected) +
                          "\" is no result code (0, 1, 3), result name or verdict name";
            } else if (expectation.entry.find('\t') != std::string::npos) {
                problem = "more than three fields";
            }
        }
        if (problem.empty()) {
            expectations.push_back(std::move(expectation));
        } else {
            malformed += (malformed.empty() ? "" : "\n") + source + ":" + std::to_string(i + 1) +
                         ": " + problem;
        }
    }
    if (!malformed.empty()) {
        throw ToolError(kExitUnreadable, malformed);
    }
    return expectations;
}

int RunExpectations(const std::string& rulesPath, const std::string& expectationsPath,
                    std::ostream& out)
{
    const std::vector<Expectation> expectations =
        ParseExpectations(ReadWholeFile(expectationsPath), expectationsPath);
    RulesReport report(rulesPath);
    if (!report.Loaded()) {
        throw ToolError(kExitUnreadable, report.Unreadable());
    }
    NearMissFinder finder(report, 0);
    std::size_t passed = 0;
    for (const Expectation& expectation : expectations) {
        Explanation answer = Explain(report, expectation.url, 0);
        if (Meets(expectation, answer)) {
            ++passed;
            continue;
        }
        answer.notes = finder.Notes(answer);
        out << expectationsPath << ":" << expectation.line << ": FAIL "
            << Printable(expectation.url) << ": expected " << Printable(expectation.expected)
            << (expectation.hasEntry ? " with entry " + Printable(expectation.entry) : "")
            << ", got " << answer.result << " " << ResultName(answer.result) << ", "
            << VerdictName(answer.verdict) << "\n";
        PrintExplanation(answer, out);
    }
    const std::size_t failed = expectations.size() - passed;
    out << passed << " passed, " << failed << " failed\n";
    return failed == 0 ? kExitOk : kExitLost;
}

} // namespace pelorin::rules_tool
