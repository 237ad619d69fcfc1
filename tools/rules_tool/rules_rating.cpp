/*
 * Turns a report's raw findings into rated ones, prints them and derives the exit status. The
 * RatedFindings constructor does the deciding: it looks each finding's code up in kRatings, picks
 * the severity for the list its entry stands in, and marks what the choice silences.
 * PrintFindings, FindingCounts and ExitStatus then read that result without changing it.
 * ReadIgnoreFile supplies the accepted entries beforehand, and each of them must match a finding
 * or the constructor throws.
 */
#include "rules_rating.h"

#include <algorithm>
#include <set>
#include <utility>

#include "tool_text.h"

namespace pelorin::rules_tool {

namespace {

// The four letters in a kRatings row follow CodeRating's order: allow, block, sensitive,
// elsewhere. "star-before-host" with E, N, N, N is an error in the allow list and a note in the
// others.
constexpr Severity W = SEVERITY_WARNING;
constexpr Severity N = SEVERITY_NOTE;
constexpr Severity E = SEVERITY_ERROR;
constexpr Severity L = SEVERITY_LOST;
constexpr Severity U = SEVERITY_UNREADABLE;

// A pattern that another host's URL can match lets that host through from
// the allow list, and only widens the block list; a sensitive site blocked
// is a site its users cannot reach.
const std::vector<CodeRating> kRatings = {
    {"unreadable", U, U, U, U, "the module cannot read the file and allows every URL"},
    {"misspelled-list", L, L, L, L, "a list under a name the module does not read"},
    {"key-case", L, L, L, L, "an attribute the module does not read, letter case aside"},
    {"host-not-read", L, L, L, L, "the sensitive-site list reads \"Key\" alone"},
    {"shadowed-list", L, L, L, L, "a comment or text the module takes for the list"},
    {"second-list", L, L, L, L, "the module reads the first list of a name alone"},
    {"nested-list", L, L, L, L, "the module reads lists directly under the root alone"},
    {"not-a-list", L, L, L, L, "entries under an element that is no list"},
    {"after-root", L, L, L, L, "entries after the root element"},
    {"nested-entry", L, L, L, L, "an entry inside an entry"},
    {"no-root", W, W, W, W, "a document without an element: every list is empty"},
    {"no-key", N, N, N, N, "an element without \"Key\", skipped: a way to switch an entry off"},
    {"empty-entry", W, W, W, W, "an empty entry matches the URL \"/\" and the empty URL alone"},
    {"duplicate-entry", N, N, N, N, "a repeated entry adds nothing but its cost"},
    {"space-at-end", W, W, W, W, "white space at an end is part of the entry"},
    {"never-matches", W, W, W, W, "a sensitive entry that no host can have"},
    {"lookalike-value", W, W, W, W, "an unknown lookalike test: the default one runs"},
    {"other-suffix-value", W, W, W, W, "an unknown OtherSuffix value: the kind stays off"},
    {"key-and-host", W, W, W, W, "both \"Key\" and \"Host\": the module reads \"Key\""},
    {"host-value", W, W, W, W, "a host entry's value that no URL's host can be"},
    {"broad-only", W, W, W, W, "a setting that only the broad lookalike test reads"},
    {"build-cannot-read", W, W, W, W, "another build of the module cannot read the file"},
    {"matches-everything", E, E, E, E, "an entry that matches every URL defeats the lists"},
    {"never-decides", W, W, W, W, "a block entry that the allow list always answers first"},
    {"subdomains-without-root", W, W, W, W, "a \"*.host/*\" pattern that misses the host itself"},
    {"star-before-host", E, N, N, N,
     "a \"*\" before the end of the host also matches other sites' URLs that name the host"},
    {"allow-other-host", E, E, E, E, "an allow pattern that another host's URL matches"},
    {"query-question-mark", W, W, W, W, "a \"?\" matches any one byte, not only a query's"},
    {"sensitive-lookalike", W, W, W, W, "two sensitive sites that imitate each other"},
    {"sensitive-not-allowed", W, W, W, W, "a sensitive site whose own URLs no allow entry covers"},
    {"sensitive-blocked", E, E, E, E, "a sensitive site that the block list blocks"},
};

Severity RatingIn(const CodeRating& rating, bool atEntry, ListKind list)
{
    // This test must come first: for a finding at no entry, list holds only a placeholder.
    if (!atEntry) {
        return rating.elsewhere;
    }
    return list == LIST_ALLOW ? rating.allow : list == LIST_BLOCK ? rating.block : rating.sensitive;
}

// Gives the entry's raw bytes, since the constructor compares them with the ignore file's text;
// escape with Printable only when showing them.
std::string EntryText(const RulesReport& report, ListKind list, std::size_t index)
{
    const RuleList& entries = StoreList(report.Rules(), list);
    return std::string(entries.At(index), entries.LengthAt(index));
}

constexpr std::size_t kShownPlaces = 3;
constexpr std::size_t kShownEntryBytes = 60;

// Where a finding stands, short: its line and its entry, cut.
std::string ShortPlace(const RulesReport& report, const RatedFindings::Rated& rated)
{
    std::string place = "line " + std::to_string(rated.finding->line);
    if (!rated.atEntry) {
        return rated.finding->line > 0 ? place : "the file";
    }
    std::string entry = EntryText(report, rated.list, rated.index);
    // The cut is made before Printable, so the limit counts the entry's own bytes: one of 61 bytes
    // shows 60 and "...".
    if (entry.size() > kShownEntryBytes) {
        entry = entry.substr(0, kShownEntryBytes) + "...";
    }
    const bool host = StoreList(report.Rules(), rated.list).IsHost(rated.index);
    return place + " " + (host ? "Host=" : "") + "\"" + Printable(entry) + "\"";
}

// The warnings and notes of one code and one severity.
struct CodeGroup {
    // count covers the whole group, while first stops at kShownPlaces. Its pointers lead into
    // rated.All(), so a group must not outlive the RatedFindings.
    std::string code;
    Severity severity;
    std::size_t count;
    std::vector<const RatedFindings::Rated*> first;
};

} // namespace

void WriteFinding(const Finding& finding, Severity severity, const std::string& path,
                  std::ostream& out)
{
    out << FindingPlace(finding, path) << ": " << SeverityName(severity) << ": " << finding.message
        << " [" << finding.code << "]\n";
}

void PrintFindings(const RatedFindings& rated, const FindingChoice& choice, const std::string& path,
                   std::ostream& out)
{
    std::vector<CodeGroup> groups;
    for (const RatedFindings::Rated& r : rated.All()) {
        // quiet is tested before verbose, so with both set the warnings and notes still stay out.
        if (r.ignored || (choice.quiet && !ErrorLike(r.severity))) {
            continue;
        }
        if (choice.verbose || ErrorLike(r.severity)) {
            WriteFinding(*r.finding, r.severity, path, out);
            continue;
        }
        // Severity is part of the key because one code can be rated differently from list to list;
        // each pair gets its own summary line.
        auto group = std::find_if(groups.begin(), groups.end(), [&r](const CodeGroup& g) {
            return g.code == r.finding->code && g.severity == r.severity;
        });
        if (group == groups.end()) {
            groups.push_back(CodeGroup{r.finding->code, r.severity, 0, {}});
            // push_back may move the vector's storage, so the iterator is taken anew.
            group = groups.end() - 1;
        }
        ++group->count;
        if (group->first.size() < kShownPlaces) {
            group->first.push_back(&r);
        }
    }
    // Warnings go ahead of notes; the stable sort keeps groups of one severity in the order their
    // first findings came.
    std::stable_sort(groups.begin(), groups.end(), [](const CodeGroup& a, const CodeGroup& b) {
        return a.severity == SEVERITY_WARNING && b.severity != SEVERITY_WARNING;
    });
    for (const CodeGroup& group : groups) {
        const CodeRating* rating = FindCodeRating(group.code);
        out << path << ": " << SeverityName(group.severity) << ": "
            << Counted(group.count, "finding", "findings") << ": "
            << (rating != nullptr ? rating->reason : "see docs/rules-tool.md") << "; ";
        // A lone finding shows its own message, which says more than the code's reason; a larger
        // group lists places instead.
        if (group.count == 1) {
            out << "at " << ShortPlace(rated.Report(), *group.first[0]) << ": "
                << group.first[0]->finding->message;
        } else {
            out << "the first at ";
            for (std::size_t i = 0; i < group.first.size(); ++i) {
                out << (i == 0 ? "" : ", ") << ShortPlace(rated.Report(), *group.first[i]);
            }
            out << " (--verbose prints each)";
        }
        out << " [" << group.code << "]\n";
    }
}

std::string FindingCounts(const RatedFindings& rated)
{
    // Lost parts and unreadable files are not in these figures, and ignored findings appear only
    // in the last one.
    std::string counts = Counted(rated.Count(SEVERITY_ERROR), "error", "errors") + ", " +
                         Counted(rated.Count(SEVERITY_WARNING), "warning", "warnings") + ", " +
                         Counted(rated.Count(SEVERITY_NOTE), "note", "notes");
    return rated.Ignored() == 0 ? counts
                                : counts + "; " + std::to_string(rated.Ignored()) + " ignored";
}

const std::vector<CodeRating>& CodeRatings()
{
    return kRatings;
}

const CodeRating* FindCodeRating(const std::string& code)
{
    // The pointer returned leads into kRatings, which is never changed, so callers may keep it.
    for (const CodeRating& rating : kRatings) {
        if (code == rating.code) {
            return &rating;
        }
    }
    return nullptr;
}

std::string UnknownCodeText(const std::string& code)
{
    return "\"" + Printable(code) + "\" is no code of check's (docs/rules-tool.md lists them)";
}

bool ErrorLike(Severity severity)
{
    return StatusOf(severity) != kExitOk;
}

std::vector<IgnoredEntry> ReadIgnoreFile(const std::string& path)
{
    const std::vector<std::string> lines = TextLines(ReadWholeFile(path));
    std::vector<IgnoredEntry> entries;
    std::string errors;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // Only the first space separates: "space-at-end abc " gives the code "space-at-end" and
        // the entry "abc " with its space kept, as the exact comparison needs. Without a space the
        // whole line is the code and the entry is empty.
        const std::size_t space = line.find(' ');
        IgnoredEntry entry{line.substr(0, space),
                           space == std::string::npos ? std::string() : line.substr(space + 1),
                           static_cast<int>(i + 1)};
        const std::string where = path + ":" + std::to_string(entry.line) + ": ";
        if (FindCodeRating(entry.code) == nullptr) {
            errors += "\n" + where + UnknownCodeText(entry.code);
        } else if (entry.entry.empty()) {
            // An empty entry therefore cannot be named in the file; its finding can be silenced
            // only by code.
            errors += "\n" + where + "no entry after the code: write CODE ENTRY";
        } else {
            entries.push_back(std::move(entry));
        }
    }
    // Errors are gathered over the whole file first, so one run reports every bad line.
    if (!errors.empty()) {
        throw ToolError(kExitUnreadable, "the ignore file cannot be used:" + errors);
    }
    return entries;
}

// Keeps references to report and choice, and pointers to the report's findings, so both arguments
// must outlive the object.
RatedFindings::RatedFindings(const RulesReport& report, const FindingChoice& choice)
    : m_report(report), m_choice(choice)
{
    std::set<std::pair<std::string, std::string>> accepted;
    for (const IgnoredEntry& entry : choice.entries) {
        accepted.emplace(entry.code, entry.entry);
    }
    std::set<std::pair<std::string, std::string>> used;
    for (const Finding& finding : report.Findings()) {
        // LIST_ALLOW and 0 are placeholders; list and index mean something only when atEntry is
        // true.
        Rated rated{&finding, finding.severity, false, LIST_ALLOW, 0, false};
        rated.atEntry = report.EntryAt(finding.line, finding.column, rated.list, rated.index);
        const CodeRating* rating = FindCodeRating(finding.code);
        // A finding already lost or unreadable keeps that severity; the table cannot lower it.
        if (rating != nullptr && finding.severity != SEVERITY_LOST &&
            finding.severity != SEVERITY_UNREADABLE) {
            rated.severity = RatingIn(*rating, rated.atEntry, rated.list);
        }
        // Silencing by code is judged on the rated severity and never hides an error. Naming the
        // exact entry in the ignore file does hide one, since named is not tied to silenceable.
        const bool silenceable = !ErrorLike(rated.severity);
        const auto key =
            std::make_pair(finding.code, rated.atEntry ? EntryText(report, rated.list, rated.index)
                                                       : std::string());
        const bool named = rated.atEntry && accepted.count(key) != 0;
        if (named) {
            // Recorded by key, so one ignore line covers repeated findings of the same code and
            // text, and two equal lines both count as used.
            used.insert(key);
        }
        rated.ignored = named || (silenceable && std::find(choice.codes.begin(), choice.codes.end(),
                                                           finding.code) != choice.codes.end());
        m_ignored += rated.ignored ? 1 : 0;
        // Counted under the rated severity, so the counts and the warning limit follow the ratings
        // even when strict is off.
        m_counts[rated.severity] += rated.ignored ? 0 : 1;
        m_rated.push_back(rated);
    }
    // An ignore line for an entry the file does not hold has outlived it.
    std::string missing;
    for (const IgnoredEntry& entry : choice.entries) {
        if (used.count(std::make_pair(entry.code, entry.entry)) == 0) {
            missing += "\n" + choice.ignorePath + ":" + std::to_string(entry.line) + ": " +
                       report.Path() + " has no entry \"" + Printable(entry.entry) + "\" with a " +
                       entry.code + " finding";
        }
    }
    // When the rules did not load, unmatched lines prove nothing about the entries, so the
    // complaint is dropped and the findings decide the status.
    if (!missing.empty() && report.Loaded()) {
        throw ToolError(kExitUnreadable, "the ignore file names what is not there:" + missing);
    }
}

// A limit of 0 fails on the first warning, a limit of 5 on the sixth; a negative limit is ruled
// out before the cast to an unsigned type.
bool RatedFindings::OverMaxWarnings() const
{
    return m_choice.maxWarnings >= 0 &&
           m_counts[SEVERITY_WARNING] > static_cast<std::size_t>(m_choice.maxWarnings);
}

int RatedFindings::ExitStatus() const
{
    int status = OverMaxWarnings() ? kExitLost : kExitOk;
    // Without strict, a finding made as a warning but rated an error is printed as an error yet
    // adds only a warning's status.
    for (const Rated& rated : m_rated) {
        // The severity found decides unless strict asks for the rating.
        const Severity severity = m_choice.strict ? rated.severity : rated.finding->severity;
        if (!rated.ignored) {
            // Statuses grow with gravity, so the maximum keeps the worst: an unreadable file's 2
            // wins over a 1 from the warning limit.
            status = std::max(status, StatusOf(severity));
        }
    }
    return status;
}

} // namespace pelorin::rules_tool
