#include "rules_build.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "rules_import.h"
#include "tool_text.h"

namespace pelorin::rules_tool {

namespace {

bool ReadsBack(const RulesReport& report, const ListEntries& lists)
{
    bool same = report.Loaded();
    for (ListKind kind : kListKinds) {
        const RuleList& read = StoreList(report.Rules(), kind);
        same = same && std::vector<std::string>(read.begin(), read.end()) == lists[kind];
    }
    return same;
}

} // namespace

std::vector<std::string> ListFileEntries(const std::string& text, const std::string& source)
{
    std::vector<std::string> entries;
    for (std::string& line : SplitLines(text, source)) {
        if (!line.empty()) {
            entries.push_back(std::move(line));
        }
    }
    return entries;
}

std::string RulesFileText(const ListEntries& lists)
{
    // The declaration makes TinyXML read the file byte by byte and resolve a
    // character reference to the one byte of that value.
    std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                       "<!-- Made by pelorin-rules build from plain text lists. -->\n"
                       "<PelorinRules>\n";
    for (ListKind kind : kListKinds) {
        const std::string name = ListElementName(kind);
        text += "  <" + name + ">\n";
        for (const std::string& entry : lists[kind]) {
            text += "    <Rule Key=\"" + XmlAttributeValue(entry) + "\"/>\n";
        }
        text += "  </" + name + ">\n";
    }
    return text + "</PelorinRules>\n";
}

std::vector<Finding> WriteRulesFile(const ListEntries& lists, const std::string& path)
{
    const std::string draft = path + ".new";
    WriteText(RulesFileText(lists), draft);
    std::error_code error;
    const RulesReport report(draft);
    if (!ReadsBack(report, lists)) {
        std::filesystem::remove(draft, error);
        const bool unreadable =
            !report.Findings().empty() && report.Findings().front().severity == SEVERITY_UNREADABLE;
        throw ToolError(kExitUnreadable,
                        path + ": not written: the " + RulesBuildName(ThisRulesBuild()) +
                            (unreadable ? " cannot read it: " + report.Findings().front().message
                                        : " does not read back the entries"));
    }
    std::string errors;
    for (const Finding& finding : report.Findings()) {
        if (finding.severity == SEVERITY_ERROR) {
            errors += "\n" + path + ":" + std::to_string(finding.line) + ":" +
                      std::to_string(finding.column) + ": error: " + finding.message + " [" +
                      finding.code + "]";
        }
    }
    if (!errors.empty()) {
        std::filesystem::remove(draft, error);
        throw ToolError(kExitLost, path + ": not written, check finds errors in it:" + errors);
    }
    std::filesystem::rename(draft, path, error);
    if (error) {
        const std::string why = error.message();
        std::filesystem::remove(draft, error);
        throw ToolError(kExitUnreadable, path + ": cannot be written: " + why);
    }
    return report.Findings();
}

std::vector<std::string> ListLineWarnings(const std::string& text, const std::string& source)
{
    std::vector<std::string> warnings;
    const std::vector<std::string> lines = TextLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string warning = lines[i].empty() ? "" : ListLineWarning(lines[i]);
        if (!warning.empty() && lines[i].find('\0') == std::string::npos) {
            warnings.push_back(source + ":" + std::to_string(i + 1) + ": warning: " + warning);
        }
    }
    return warnings;
}

} // namespace pelorin::rules_tool
