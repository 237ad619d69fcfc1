#include "rules_build.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <system_error>

#include "rules_import.h"
#include "tool_text.h"

namespace pelorin::rules_tool {

namespace {

bool ReadsBack(const RulesReport& report, const ListEntries& lists, const HostEntryLists& hosts)
{
    bool same =
        report.Loaded() && (hosts.lookalike.empty() ||
                            report.Rules().Lookalike() == LookalikeModeOf(hosts.lookalike.c_str()));
    const auto written = WrittenEntries(lists, hosts);
    for (ListKind kind : kListKinds) {
        const RuleList& read = StoreList(report.Rules(), kind);
        std::vector<ReadEntry> entries;
        for (std::size_t i = 0; i < read.Count(); ++i) {
            entries.emplace_back(std::string(read.EntryAt(i)), read.IsHost(i));
        }
        same = same && entries == written[kind];
    }
    return same;
}

} // namespace

std::array<std::vector<ReadEntry>, kListCount> WrittenEntries(const ListEntries& lists,
                                                              const HostEntryLists& hosts)
{
    std::array<std::vector<ReadEntry>, kListCount> written;
    for (const std::string& host : hosts.allow) {
        written[LIST_ALLOW].emplace_back(host, true);
    }
    for (const std::string& host : hosts.block) {
        written[LIST_BLOCK].emplace_back(host, true);
        if (hosts.blockPatternsToo) {
            for (const std::string& pattern : DomainEntries(host)) {
                written[LIST_BLOCK].emplace_back(pattern, false);
            }
        }
    }
    for (ListKind kind : kListKinds) {
        for (const std::string& entry : lists[kind]) {
            written[kind].emplace_back(entry, false);
        }
    }
    return written;
}

bool IsBareHost(const std::string& line)
{
    if (line.find_first_of("*/") != std::string::npos) {
        return false;
    }
    // A scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
    const std::size_t colon = line.find(':');
    const bool scheme =
        colon != std::string::npos && colon > 0 &&
        std::isalpha(static_cast<unsigned char>(line[0])) != 0 &&
        line.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.") == colon;
    return !scheme;
}

std::vector<std::string> BareHostLines(const std::string& text, const std::string& source,
                                       const char* hostsOption)
{
    std::vector<std::string> lines;
    const std::vector<std::string> all = TextLines(text);
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!all[i].empty() && IsBareHost(all[i])) {
            lines.push_back(source + ":" + std::to_string(i + 1) + ": " + Printable(all[i]) +
                            " is a bare host: as a pattern it matches only that exact text; give "
                            "host lists with " +
                            hostsOption + " (or --bare-keys if the patterns are meant)");
        }
    }
    return lines;
}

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

std::string RulesFileText(const ListEntries& lists, const HostEntryLists& hosts)
{
    // The declaration makes TinyXML read the file byte by byte and resolve a
    // character reference to the one byte of that value.
    std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                       "<!-- Made by pelorin-rules build from plain text lists. -->\n"
                       "<PelorinRules>\n";
    const auto written = WrittenEntries(lists, hosts);
    for (ListKind kind : kListKinds) {
        const std::string name = ListElementName(kind);
        const bool chosen = kind == LIST_SENSITIVE && !hosts.lookalike.empty();
        text += "  <" + name +
                (chosen ? std::string(" ") + kLookalikeAttribute + "=\"" +
                              XmlAttributeValue(hosts.lookalike) + "\""
                        : std::string()) +
                ">\n";
        for (const auto& [entry, host] : written[kind]) {
            text += std::string("    <Rule ") + (host ? kHostAttribute : kKeyAttribute) + "=\"" +
                    XmlAttributeValue(entry) + "\"/>\n";
        }
        text += "  </" + name + ">\n";
    }
    return text + "</PelorinRules>\n";
}

void WriteRulesFile(const ListEntries& lists, const std::string& path, const HostEntryLists& hosts,
                    const FindingChoice& choice,
                    const std::function<void(const RatedFindings&)>& written,
                    const std::string& shownAs)
{
    const std::string& shown = shownAs.empty() ? path : shownAs;
    const std::string draft = path + ".new";
    WriteText(RulesFileText(lists, hosts), draft);
    std::error_code error;
    const RulesReport report(draft, choice.strict);
    if (!ReadsBack(report, lists, hosts)) {
        std::filesystem::remove(draft, error);
        const bool unreadable =
            !report.Findings().empty() && report.Findings().front().severity == SEVERITY_UNREADABLE;
        throw ToolError(kExitUnreadable,
                        shown + ": not written: the " + RulesBuildName(ThisRulesBuild()) +
                            (unreadable ? " cannot read it: " + report.Findings().front().message
                                        : " does not read back the entries"));
    }
    std::unique_ptr<RatedFindings> rated;
    try {
        rated = std::make_unique<RatedFindings>(report, choice);
    } catch (const ToolError&) {
        std::filesystem::remove(draft, error);
        throw;
    }
    if (rated->ExitStatus() != kExitOk) {
        std::ostringstream errors;
        for (const RatedFindings::Rated& r : rated->All()) {
            if (!r.ignored && ErrorLike(choice.strict ? r.severity : r.finding->severity)) {
                errors << "\n";
                WriteFinding(*r.finding, r.severity, shown, errors);
            }
        }
        std::string text = errors.str();
        const char* why = text.empty() ? "check fails it:" : "check finds errors in it:";
        text.erase(text.empty() ? 0 : text.size() - 1);
        if (rated->OverMaxWarnings()) {
            text += "\n" + shown + ": " +
                    Counted(rated->Count(SEVERITY_WARNING), "warning", "warnings") +
                    ", more than --max-warnings " + std::to_string(choice.maxWarnings);
        }
        std::filesystem::remove(draft, error);
        throw ToolError(kExitLost, shown + ": not written, " + why + text);
    }
    std::filesystem::rename(draft, path, error);
    if (error) {
        const std::string why = error.message();
        std::filesystem::remove(draft, error);
        throw ToolError(kExitUnreadable, shown + ": cannot be written: " + why);
    }
    if (written) {
        written(*rated);
    }
}

std::vector<std::string> ListLineWarnings(const std::string& text, const std::string& source)
{
    std::vector<std::string> warnings;
    const std::vector<std::string> lines = TextLines(text);
    // Empty lines are passed over but still counted, so a warning carries the line's number in the
    // list itself.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string warning = lines[i].empty() ? "" : ListLineWarning(lines[i]);
        if (!warning.empty() && lines[i].find('\0') == std::string::npos) {
            warnings.push_back(source + ":" + std::to_string(i + 1) + ": warning: " + warning);
        }
    }
    return warnings;
}

} // namespace pelorin::rules_tool
