#include "rules_build.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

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

void WriteText(const std::string& text, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        throw ToolError(kExitUnreadable, path + ": cannot be written: " + WhyUnreadable(path));
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written) {
        throw ToolError(kExitUnreadable, path + ": cannot be written");
    }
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

void WriteRulesFile(const ListEntries& lists, const std::string& path)
{
    const std::string draft = path + ".new";
    WriteText(RulesFileText(lists), draft);
    std::error_code error;
    if (!ReadsBack(RulesReport(draft), lists)) {
        std::filesystem::remove(draft, error);
        throw ToolError(kExitUnreadable, draft + ": the rule store does not read back the entries");
    }
    std::filesystem::rename(draft, path, error);
    if (error) {
        const std::string why = error.message();
        std::filesystem::remove(draft, error);
        throw ToolError(kExitUnreadable, path + ": cannot be written: " + why);
    }
}

} // namespace pelorin::rules_tool
