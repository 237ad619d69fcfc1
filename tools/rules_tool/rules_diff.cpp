#include "rules_diff.h"

#include <map>

#include "rules_build.h"
#include "tool_text.h"

namespace pelorin::rules_tool {

namespace {

// Each entry of from that to lacks, counting repeats.
void Missing(const RulesReport& from, const RulesReport& to, ListKind kind, bool added,
             std::vector<EntryChange>& changes)
{
    std::map<std::string, std::size_t> left;
    for (std::string_view entry : StoreList(to.Rules(), kind)) {
        ++left[std::string(entry)];
    }
    const RuleList& list = StoreList(from.Rules(), kind);
    for (std::size_t i = 0; i < list.Count(); ++i) {
        std::string entry(list.EntryAt(i));
        std::size_t& count = left[entry];
        if (count > 0) {
            --count;
        } else {
            changes.push_back(EntryChange{kind, added, std::move(entry), from.EntryLine(kind, i)});
        }
    }
}

std::string Answer(const Explanation& e)
{
    std::string text =
        std::to_string(e.result) + " " + ResultName(e.result) + ", " + VerdictName(e.verdict);
    if (e.decided) {
        text += ", " + std::string(ListElementName(e.list)) + " entry " +
                std::to_string(e.index + 1) + " (line " + std::to_string(e.line) + ") " +
                Printable(e.entry);
    }
    return text;
}

std::string AnswerJson(const Explanation& e)
{
    return "{\"result\":" + std::to_string(e.result) +
           ",\"result_name\":" + JsonString(ResultName(e.result)) +
           ",\"verdict\":" + JsonString(VerdictName(e.verdict)) +
           ",\"list\":" + (e.decided ? JsonString(ListElementName(e.list)) : std::string("null")) +
           ",\"entry\":" + (e.decided ? JsonString(e.entry) : std::string("null")) +
           ",\"line\":" + (e.decided ? std::to_string(e.line) : std::string("null")) + "}";
}

RulesReport& Readable(RulesReport& report)
{
    if (!report.Loaded()) {
        throw ToolError(kExitUnreadable,
                        report.Path() + ": " +
                            (report.Findings().empty() ? std::string("cannot be read")
                                                       : report.Findings()[0].message));
    }
    return report;
}

} // namespace

bool AnswerChanged(const Explanation& before, const Explanation& after)
{
    return before.result != after.result || before.verdict != after.verdict ||
           before.decided != after.decided || before.list != after.list ||
           before.entry != after.entry;
}

RulesDiff DiffRules(RulesReport& before, RulesReport& after, const std::vector<std::string>& urls)
{
    RulesDiff diff;
    for (ListKind kind : kListKinds) {
        Missing(before, after, kind, false, diff.entries);
        Missing(after, before, kind, true, diff.entries);
    }
    for (const std::string& url : urls) {
        UrlChange change{Explain(before, url, 0), Explain(after, url, 0)};
        if (AnswerChanged(change.before, change.after)) {
            diff.urls.push_back(std::move(change));
        }
    }
    return diff;
}

void PrintDiff(const RulesDiff& diff, const RulesReport& before, const RulesReport& after,
               std::ostream& out)
{
    for (const EntryChange& change : diff.entries) {
        out << (change.added ? "+ " : "- ") << ListElementName(change.list) << " "
            << Printable(change.entry) << "  (" << (change.added ? after : before).Path() << ":"
            << change.line << ")\n";
    }
    for (const UrlChange& change : diff.urls) {
        out << "~ " << Printable(change.before.url) << "\n"
            << "    before  " << Answer(change.before) << "\n"
            << "    after   " << Answer(change.after) << "\n";
    }
    out << (diff.Changed()
                ? Counted(diff.entries.size(), "entry", "entries") + " changed, " +
                      Counted(diff.urls.size(), "URL answer", "URL answers") + " changed\n"
                : std::string("no change\n"));
}

void PrintDiffJson(const RulesDiff& diff, const RulesReport& before, const RulesReport& after,
                   std::ostream& out)
{
    out << "{\"before\":" << JsonString(before.Path()) << ",\"after\":" << JsonString(after.Path())
        << ",\"changed\":" << (diff.Changed() ? "true" : "false") << ",\"entries\":[";
    for (std::size_t i = 0; i < diff.entries.size(); ++i) {
        const EntryChange& change = diff.entries[i];
        out << (i == 0 ? "" : ",") << "{\"change\":" << (change.added ? "\"added\"" : "\"removed\"")
            << ",\"list\":" << JsonString(ListElementName(change.list))
            << ",\"entry\":" << JsonString(change.entry) << ",\"line\":" << change.line << "}";
    }
    out << "],\"urls\":[";
    for (std::size_t i = 0; i < diff.urls.size(); ++i) {
        out << (i == 0 ? "" : ",") << "{\"url\":" << JsonString(diff.urls[i].before.url)
            << ",\"before\":" << AnswerJson(diff.urls[i].before)
            << ",\"after\":" << AnswerJson(diff.urls[i].after) << "}";
    }
    out << "]}\n";
}

int RunDiff(const std::string& before, const std::string& after, const std::string& urlsPath,
            bool json, std::ostream& out)
{
    RulesReport old(before);
    RulesReport now(after);
    std::vector<std::string> urls;
    if (!urlsPath.empty()) {
        urls = ListFileEntries(ReadWholeFile(urlsPath), urlsPath);
    }
    const RulesDiff diff = DiffRules(Readable(old), Readable(now), urls);
    if (json) {
        PrintDiffJson(diff, old, now, out);
    } else {
        PrintDiff(diff, old, now, out);
    }
    return diff.Changed() ? kExitLost : kExitOk;
}

} // namespace pelorin::rules_tool
