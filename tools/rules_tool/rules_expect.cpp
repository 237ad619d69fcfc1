/*
 * Checks a rules file against a list of URLs with expected answers and reports passes and failures
 * as text, JSON, TAP or JUnit XML. RunExpectations parses the whole list before it loads the
 * rules, then has Explain answer one URL after another and Meets compare the answer with the
 * expectation. The Outcomes gathered on the way point back into the parsed list, which must
 * therefore stay in place until the report is printed. The printers share Got, Wanted and
 * Explained, so a failure is worded alike in the text, TAP and JUnit reports.
 */
#include "rules_expect.h"

#include <sstream>

#include "rules_commands.h"
#include "rules_diff.h"
#include "rules_explain.h"
#include "rules_near_miss.h"
#include "scan_result.h"
#include "tool_text.h"

namespace pelorin::rules_tool {

namespace {

// The value EXPECTED names; false when it names none.
bool ExpectedValue(const std::string& text, Expectation& expectation)
{
    // The text must match exactly: "1" and "SCAN_PHISHING" give the same value, "01" gives none.
    // isVerdict keeps its false here, which tells Meets to compare the result code.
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
    // An expected entry is compared byte for byte with the deciding one, and fails when no entry
    // decided. Which list the entry came from is not checked.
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
        // Skipped lines still count towards the line numbers, which come from i. A line of blanks
        // is not empty and is reported for its missing tab.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        Expectation expectation;
        expectation.line = static_cast<int>(i + 1);
        const std::size_t tab = line.find('\t');
        // Without a first tab, second is npos as well. With tabs at 6 and 8, EXPECTED is the 1
        // byte at 7 and ENTRY starts at 9.
        const std::size_t second = tab == std::string::npos ? tab : line.find('\t', tab + 1);
        std::string problem;
        // Explain passes the URL on as a C string, so a NUL would cut it short and another URL
        // would be tested than the one written.
        if (line.find('\0') != std::string::npos) {
            problem = "the line holds a NUL byte";
        } else if (tab == std::string::npos) {
            problem = "no tab: write URL<TAB>EXPECTED[<TAB>ENTRY]";
        } else {
            expectation.url = line.substr(0, tab);
            expectation.expected = line.substr(
                tab + 1, second == std::string::npos ? std::string::npos : second - tab - 1);
            // A second tab asks for an entry even when nothing follows it. ENTRY takes the rest of
            // the line, so a third tab shows up inside it and is caught below.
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
            // Problems are gathered, one to a line, and thrown together after the loop, so one run
            // shows them all.
            malformed += (malformed.empty() ? "" : "\n") + source + ":" + std::to_string(i + 1) +
                         ": " + problem;
        }
    }
    if (!malformed.empty()) {
        throw ToolError(kExitUnreadable, malformed);
    }
    return expectations;
}

namespace {

// How often, in cases, the progress line hears how far test has come.
constexpr std::size_t kProgressCases = 1024;

struct Outcome {
    // Not owned: points at an element of the vector that RunExpectations holds.
    const Expectation* expectation;
    Explanation answer;
    bool passed;
};

std::string Got(const Explanation& answer)
{
    return std::to_string(answer.result) + " " + ResultName(answer.result) + ", " +
           VerdictName(answer.verdict);
}

std::string Wanted(const Expectation& expectation)
{
    // Shows EXPECTED as the line spells it, so a code stays a code and a name stays a name.
    return Printable(expectation.expected) +
           (expectation.hasEntry ? " with entry " + Printable(expectation.entry) : "");
}

std::string Explained(const Explanation& answer)
{
    // Captured as a string because TAP has to prefix its lines and JUnit has to escape it.
    std::ostringstream text;
    PrintExplanation(answer, text);
    return text.str();
}

void PrintText(const std::vector<Outcome>& outcomes, const std::string& source, std::ostream& out)
{
    std::size_t passed = 0;
    for (const Outcome& outcome : outcomes) {
        if (outcome.passed) {
            ++passed;
            continue;
        }
        out << source << ":" << outcome.expectation->line << ": FAIL "
            << Printable(outcome.expectation->url) << ": expected " << Wanted(*outcome.expectation)
            << ", got " << Got(outcome.answer) << "\n"
            << Explained(outcome.answer);
    }
    out << passed << " passed, " << outcomes.size() - passed << " failed\n";
}

void PrintTap(const std::vector<Outcome>& outcomes, std::ostream& out)
{
    // The plan line comes first and must equal the number of results below. Results are numbered
    // from 1 by position; the line in the expectations file is part of the description.
    out << "TAP version 13\n1.." << outcomes.size() << "\n";
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const Outcome& outcome = outcomes[i];
        out << (outcome.passed ? "ok " : "not ok ") << i + 1 << " - line "
            << outcome.expectation->line << ": " << Printable(outcome.expectation->url) << " is "
            << Wanted(*outcome.expectation) << "\n";
        if (!outcome.passed) {
            // The explanation runs over several lines, and each needs its own "# " so that a TAP
            // reader takes it as a comment and not as a result.
            std::istringstream lines("got " + Got(outcome.answer) + "\n" +
                                     Explained(outcome.answer));
            for (std::string line; std::getline(lines, line);) {
                out << "# " << line << "\n";
            }
        }
    }
}

void PrintJson(const std::vector<Outcome>& outcomes, const std::string& rules,
               const std::string& source, std::ostream& out)
{
    Json cases = Json::array();
    std::size_t passed = 0;
    for (const Outcome& outcome : outcomes) {
        passed += outcome.passed ? 1 : 0;
        const Expectation& e = *outcome.expectation;
        // An entry that was not asked for is null, which keeps it apart from an empty one. The
        // answer has the same shape as in diff's JSON and leaves out the near-miss notes.
        cases.push_back({{"line", e.line},
                         {"url", JsonBytes(e.url)},
                         {"expected", JsonBytes(e.expected)},
                         {"entry", e.hasEntry ? JsonBytes(e.entry) : Json()},
                         {"passed", outcome.passed},
                         {"got", AnswerJson(outcome.answer)}});
    }
    WriteJsonLine(Json{{"schema_version", kJsonSchemaVersion},
                       {"file", JsonBytes(rules)},
                       {"expectations", JsonBytes(source)},
                       {"passed", passed},
                       {"failed", outcomes.size() - passed},
                       {"cases", std::move(cases)}},
                  out);
}

// JUnit XML as CI systems read it: one test case per expectation, the
// explanation of each failure as its text.
std::string JunitText(const std::vector<Outcome>& outcomes, const std::string& source)
{
    // Failures are counted ahead of the cases because the opening tags carry the totals.
    std::size_t failed = 0;
    for (const Outcome& outcome : outcomes) {
        failed += outcome.passed ? 0 : 1;
    }
    const std::string counts = " tests=\"" + std::to_string(outcomes.size()) + "\" failures=\"" +
                               std::to_string(failed) + "\"";
    const std::string suite = XmlAttributeValue(Printable(source));
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" + counts +
                      ">\n  <testsuite name=\"" + suite + "\"" + counts + ">\n";
    for (const Outcome& outcome : outcomes) {
        const Expectation& e = *outcome.expectation;
        xml += "    <testcase classname=\"" + suite + "\" name=\"line " + std::to_string(e.line) +
               ": " + XmlAttributeValue(Printable(e.url)) + "\"";
        if (outcome.passed) {
            xml += "/>\n";
            continue;
        }
        // The explanation is element text, yet it needs escaping just as the attributes do:
        // entries and URLs may hold markup characters.
        xml += ">\n      <failure message=\"" +
               XmlAttributeValue("expected " + Wanted(e) + ", got " + Got(outcome.answer)) + "\">" +
               XmlAttributeValue(Explained(outcome.answer)) + "</failure>\n    </testcase>\n";
    }
    return xml + "  </testsuite>\n</testsuites>\n";
}

} // namespace

int RunExpectations(const std::string& rulesPath, const std::string& expectationsPath,
                    std::ostream& out, const TestOutput& output)
{
    OneStandardInput({rulesPath, expectationsPath});
    std::istringstream none;
    // ReadInput and InputFile take a reference, so an empty stream takes the place of a null
    // output.in.
    std::istream& in = output.in != nullptr ? *output.in : none;
    const std::string source = InputName(expectationsPath);
    const std::string text = ReadInput(expectationsPath, in);
    const std::vector<Expectation> expectations = ParseExpectations(text, source);
    const InputFile rules(rulesPath, in);
    RulesReport report(rules.Path());
    report.NameAs(rules.Name());
    if (!report.Loaded()) {
        throw ToolError(kExitUnreadable, report.Unreadable());
    }
    NearMissFinder finder(report, 0);
    std::vector<Outcome> outcomes;
    std::size_t failed = 0;
    tool_cli::Progress progress(output.err != nullptr ? *output.err : out,
                                output.err != nullptr && tool_cli::IsTerminalError(*output.err));
    for (const Expectation& expectation : expectations) {
        // Outcomes so far equal the cases done, so the line is updated at 0, 1024, 2048 and so on.
        if (outcomes.size() % kProgressCases == 0) {
            progress.Show("test: " + std::to_string(outcomes.size()) + " of " +
                          std::to_string(expectations.size()) + " URLs checked");
        }
        Explanation answer = Explain(report, expectation.url, 0);
        const bool passed = Meets(expectation, answer);
        if (!passed) {
            // Notes are worked out for failures alone, and before the answer is moved into its
            // outcome, so that the printed explanation can hold them.
            answer.notes = finder.Notes(answer);
            ++failed;
        }
        // expectation is a reference, so this is the address of the vector's element. A loop
        // variable held by value would leave the pointer dangling.
        outcomes.push_back(Outcome{&expectation, std::move(answer), passed});
    }
    progress.Done();
    // A JUnit file is written in addition to the chosen report, whereas "-" puts the XML in that
    // report's place on out.
    if (!output.junit.empty() && output.junit != kStandardStream) {
        WriteText(JunitText(outcomes, source), output.junit);
    }
    if (output.junit == kStandardStream) {
        out << JunitText(outcomes, source);
    } else if (output.report == TEST_REPORT_JSON) {
        PrintJson(outcomes, rules.Name(), source, out);
    } else if (output.report == TEST_REPORT_TAP) {
        PrintTap(outcomes, out);
    } else {
        PrintText(outcomes, source, out);
    }
    return failed == 0 ? kExitOk : kExitLost;
}

} // namespace pelorin::rules_tool
