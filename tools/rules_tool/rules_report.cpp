/*
 * Loads a rules file into a rule store, inspects the same path a second time for places and
 * findings, and merges both into one list. The constructor does all the reading, and the const
 * methods then answer from what it stored. Places from the inspection are tied to store entries by
 * index alone, so both readings have to agree entry by entry. If they differ, or either fails, a
 * single unreadable finding replaces the whole list.
 */
#include "rules_report.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "nesting.h"
#include "rules_findings.h"
#include "rules_lint.h"
#include "tool_text.h"

namespace pelorin::rules_tool {

namespace {

// Why build refuses a file whose parse would take arena bytes.
std::string OverBudget(RulesBuild build, std::uint64_t arena)
{
    return "its tree would take " + ByteSize(arena) + " of arena, more than the " +
           ByteSize(CostsOf(build).budget) + " that the " + RulesBuildName(build) + " allows";
}

std::string UnreadableReason(const RulesInspection& inspection, const std::string& path)
{
    switch (inspection.status) {
    case RULES_FILE_CANNOT_OPEN:
    case RULES_FILE_CANNOT_READ:
        // The reason comes from errno as the inspection left it, so nothing that may set errno
        // belongs before this call.
        return WhyUnreadable(path);
    case RULES_FILE_EMPTY:
        return "the file is empty";
    case RULES_FILE_NOT_PARSED:
        return "not well-formed XML: " + inspection.parseError;
    case RULES_FILE_TOO_DEEP:
        return "refused unparsed: elements nested deeper than " + std::to_string(kMaxRulesNesting) +
               " levels";
    case RULES_FILE_TOO_LARGE:
        return "refused unread: larger than " + std::to_string(kMaxRulesFileBytes) +
               " bytes, the most that any build reads";
    case RULES_FILE_OVER_BUDGET:
        return "refused unparsed: " +
               OverBudget(ThisRulesBuild(), ArenaBytes(inspection.tree, ThisRulesBuild()));
    case RULES_FILE_TOO_MANY_ATTRIBUTES:
        return "refused unparsed: an element with more than " +
               std::to_string(kMaxRulesAttributes) + " attributes";
    case RULES_FILE_READS_PAST_END:
        return "refused unparsed: text the parser would read past its end (a UTF-8 character "
               "cut by the end), or an encoding that cannot be told";
    case RULES_FILE_NO_MEMORY:
        return "not enough memory to read and parse the file";
    case RULES_FILE_PARSED:
        break;
    }
    // Reached when the inspection parsed the file but CRules::Load did not; the constructor
    // handles parsed and loaded before it calls here.
    return "the rule store could not load the file";
}

} // namespace

std::string FindingPlace(const Finding& finding, const std::string& path)
{
    std::string place = path;
    if (finding.line > 0) {
        place += ':' + std::to_string(finding.line);
        if (finding.column > 0) {
            place += ':' + std::to_string(finding.column);
        }
    }
    return place;
}

const RuleList& StoreList(const CRules& rules, ListKind kind)
{
    switch (kind) {
    case LIST_ALLOW:
        return rules.AllowList();
    case LIST_BLOCK:
        return rules.BlockList();
    case LIST_SENSITIVE:
        break;
    }
    return rules.SensitivityList();
}

RulesReport::RulesReport(const std::string& path, bool strict) : m_path(path), m_strict(strict)
{
    m_loaded = m_rules.Load(path.c_str()) != 0;
    // Clears what Load may have left in errno, so that WhyUnreadable does not report it as the
    // reason the inspection failed.
    errno = 0;
    RulesInspection inspection = InspectRulesFile(path.c_str());
    m_measured = inspection.measured;
    m_tree = inspection.tree;
    // A file over this build's budget still has a measured tree, and another build with a larger
    // budget may read it.
    m_parsedOrOverBudget = m_loaded || inspection.status == RULES_FILE_OVER_BUDGET;
    bool consistent = inspection.status == RULES_FILE_PARSED && m_loaded;
    if (consistent) {
        m_findings = std::move(inspection.findings);
        for (Finding& finding : m_findings) {
            // Escaped once only: a tab becomes \t, and a second pass would double that backslash.
            finding.message = Printable(finding.message);
        }
    }
    for (ListKind kind : kListKinds) {
        const RuleList& read = StoreList(m_rules, kind);
        const std::vector<WrittenEntry>& written = inspection.entries[kind];
        // The counts are compared first, and && stops at the first mismatch, so the loop below
        // calls read.EntryAt(i) only while both lists have the same length.
        consistent = consistent && read.Count() == written.size();
        for (std::size_t i = 0; i < written.size(); ++i) {
            m_entryLines[kind].push_back(written[i].line);
            m_entryColumns[kind].push_back(written[i].column);
            consistent = consistent && read.EntryAt(i) == written[i].value &&
                         read.IsHost(i) == written[i].host;
        }
    }
    if (consistent) {
        // LintMeaning receives this half-built report, so the store and the entry places must be
        // filled before this call.
        std::vector<Finding> meaning = LintMeaning(*this);
        m_findings.insert(m_findings.end(), meaning.begin(), meaning.end());
        for (RulesBuild build : kRulesBuildList) {
            if (!BuildReads(build)) {
                m_findings.push_back(Finding{
                    SEVERITY_WARNING, "build-cannot-read", 0, 0,
                    std::string("the ") + RulesBuildName(build) +
                        " cannot read this file: " + OverBudget(build, ArenaOf(build)) +
                        "; a scan object there answers SCAN_NO_RULES once, then allows every "
                        "URL"});
            }
        }
        // Only lines are compared, and a stable sort keeps the order of insertion within a line:
        // the inspection's findings, then those of LintMeaning.
        std::stable_sort(m_findings.begin(), m_findings.end(),
                         [](const Finding& a, const Finding& b) { return a.line < b.line; });
    } else {
        const bool parseError = inspection.status == RULES_FILE_NOT_PARSED;
        // Drops whatever was moved in above. Only a parse error has a place. Parsed and loaded yet
        // inconsistent means that the two readings saw different contents.
        m_findings.assign(1, Finding{SEVERITY_UNREADABLE, "unreadable",
                                     parseError ? inspection.errorRow : 0,
                                     parseError ? inspection.errorColumn : 0,
                                     inspection.status == RULES_FILE_PARSED && m_loaded
                                         ? "the file changed while it was read"
                                         : UnreadableReason(inspection, path)});
    }
}

int RulesReport::EntryLine(ListKind kind, std::size_t index) const
{
    const std::vector<int>& lines = m_entryLines[kind];
    return index < lines.size() ? lines[index] : 0;
}

int RulesReport::EntryColumn(ListKind kind, std::size_t index) const
{
    const std::vector<int>& columns = m_entryColumns[kind];
    return index < columns.size() ? columns[index] : 0;
}

bool RulesReport::EntryAt(int line, int column, ListKind& kind, std::size_t& index) const
{
    // Entries stand in document order, so their lines only grow.
    for (ListKind list : kListKinds) {
        const std::vector<int>& lines = m_entryLines[list];
        for (auto at = std::lower_bound(lines.begin(), lines.end(), line);
             line > 0 && at != lines.end() && *at == line; ++at) {
            const std::size_t i = static_cast<std::size_t>(at - lines.begin());
            if (column == 0 || m_entryColumns[list][i] == column) {
                kind = list;
                index = i;
                return true;
            }
        }
    }
    return false;
}

bool RulesReport::BuildReads(RulesBuild build) const
{
    // This build's answer is the real outcome of Load; for the others it is worked out from the
    // measured tree and their budget.
    if (build == ThisRulesBuild()) {
        return m_loaded;
    }
    return m_measured && m_parsedOrOverBudget && ArenaOf(build) <= CostsOf(build).budget;
}

int RulesReport::ExitStatus() const
{
    int status = kExitOk;
    for (const Finding& finding : m_findings) {
        status = std::max(status, StatusOf(finding.severity));
    }
    return status;
}

std::string RulesReport::Unreadable() const
{
    // A failed load leaves exactly one finding, so front() is that reason. After a successful load
    // the list may be empty, and front() would be undefined.
    const Finding& finding = m_findings.front();
    return FindingPlace(finding, m_path) + ": " + finding.message;
}

int StatusOf(Severity severity)
{
    switch (severity) {
    case SEVERITY_UNREADABLE:
        return kExitUnreadable;
    case SEVERITY_LOST:
    case SEVERITY_ERROR:
        return kExitLost;
    case SEVERITY_WARNING:
    case SEVERITY_NOTE:
        break;
    }
    return kExitOk;
}

} // namespace pelorin::rules_tool
