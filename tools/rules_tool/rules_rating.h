// How much each finding of check matters where it stands: the severity of
// its code in the list of its entry, the code's one-line reason, and what a
// maintainer chose to silence. A file's exit status keeps the severities the
// findings were found with unless strict asks for these.
#ifndef PELORIN_RULES_RATING_H
#define PELORIN_RULES_RATING_H

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "rules_report.h"

namespace pelorin::rules_tool {

// A code's severity in each list, and elsewhere (a finding at no entry).
// SEVERITY_LOST stands for what the reader found: lost, or a warning when
// the part held no entries.
struct CodeRating {
    const char* code;
    Severity allow;
    Severity block;
    Severity sensitive;
    Severity elsewhere;
    const char* reason;
};

// Every code check reports, in the order the documentation lists them.
const std::vector<CodeRating>& CodeRatings();

// The rating of code; null for a code check never reports.
const CodeRating* FindCodeRating(const std::string& code);

// What is said of a code check never reports.
std::string UnknownCodeText(const std::string& code);

// An entry whose finding of one code a maintainer has looked at and accepts,
// from an ignore file: "CODE ENTRY" a line.
struct IgnoredEntry {
    std::string code;
    std::string entry; // a pattern's text or a host entry's value
    int line = 0;
};

// The lines of an ignore file at path: "CODE ENTRY", the code then one space
// and the entry to the line's end (a CR before it dropped); blank lines and
// lines beginning with "#" skipped. ToolError (kExitUnreadable) when it
// cannot be read, or naming each line with an unknown code or no entry.
std::vector<IgnoredEntry> ReadIgnoreFile(const std::string& path);

// What a maintainer asks of check's findings.
struct FindingChoice {
    bool strict = false;            // the exit status by the ratings
    bool verbose = false;           // every finding on its own line
    bool quiet = false;             // errors alone
    std::vector<std::string> codes; // --ignore: warnings and notes of these silenced
    std::string ignorePath;         // the ignore file, for its messages
    std::vector<IgnoredEntry> entries;
    long maxWarnings = -1; // more warnings than this fail; none when below 0
};

// The findings of a report rated, and what choice silences.
class RatedFindings {
  public:
    // ToolError (kExitUnreadable) naming each line of choice's ignore file
    // whose entry the report's lists do not hold.
    RatedFindings(const RulesReport& report, const FindingChoice& choice);

    struct Rated {
        const Finding* finding;
        Severity severity;
        bool atEntry;
        ListKind list;
        std::size_t index;
        bool ignored;
    };
    const RulesReport& Report() const { return m_report; }
    const std::vector<Rated>& All() const { return m_rated; }
    // Not ignored, by severity.
    std::size_t Count(Severity severity) const { return m_counts[severity]; }
    std::size_t Ignored() const { return m_ignored; }
    // 0, 1 (lost, an error, or more warnings than allowed) or 2 (unreadable).
    int ExitStatus() const;
    // Whether too many warnings alone fail.
    bool OverMaxWarnings() const;

  private:
    const RulesReport& m_report;
    const FindingChoice& m_choice;
    std::vector<Rated> m_rated;
    std::size_t m_counts[kSeverityCount] = {};
    std::size_t m_ignored = 0;
};

// Whether severity is printed even by --quiet and alone on its line.
bool ErrorLike(Severity severity);

// FILE:LINE:COLUMN: SEVERITY: MESSAGE [CODE].
void WriteFinding(const Finding& finding, Severity severity, const std::string& path,
                  std::ostream& out);

// Each error, lost part and unreadable file on its own line; then, unless
// quiet, one line per code of the warnings and notes, with their count, the
// code's reason and the first three places (each on its own line when
// verbose). What is ignored is left out.
void PrintFindings(const RatedFindings& rated, const FindingChoice& choice, const std::string& path,
                   std::ostream& out);

// "1 error, 6 warnings, 2 notes", and how many were ignored.
std::string FindingCounts(const RatedFindings& rated);

} // namespace pelorin::rules_tool

#endif // PELORIN_RULES_RATING_H
