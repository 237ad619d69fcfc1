/*
 * Compares two rules files and prints what differs, as text or as one JSON object. RunDiff loads
 * both reports, refuses one that did not load, and hands them to DiffRules, which takes the
 * difference of the entry lists in both directions and then classifies the given URLs with both
 * reports. One of the two printers reads the resulting RulesDiff, and its Changed() also decides
 * the exit status. A URL is recorded when AnswerChanged finds its two Explanations different;
 * ChangeOf then sorts it into one of the kinds the summaries count.
 */
#include "rules_diff.h"

#include <array>
#include <map>

#include "rules_build.h"
#include "scan_result.h"
#include "tool_text.h"

namespace pelorin::rules_tool {

namespace {

// How often, in URLs, the progress line hears how far diff has come.
constexpr std::size_t kProgressUrls = 1024;

// Each entry of from that to lacks, counting repeats.
void Missing(const RulesReport& from, const RulesReport& to, ListKind kind, bool added,
             std::vector<EntryChange>& changes)
{
    // A host entry and a pattern of the same text are two entries.
    std::map<std::pair<std::string, bool>, std::size_t> left;
    // Occurrences in to are counted first and used up one by one below. With an entry twice in
    // from and once in to, the first occurrence takes the count from 1 to 0 and the second is
    // reported, with its own line.
    const RuleList& other = StoreList(to.Rules(), kind);
    for (std::size_t i = 0; i < other.Count(); ++i) {
        ++left[{std::string(other.EntryAt(i)), other.IsHost(i)}];
    }
    const RuleList& list = StoreList(from.Rules(), kind);
    for (std::size_t i = 0; i < list.Count(); ++i) {
        std::string entry(list.EntryAt(i));
        // A key that to lacks is inserted here with count 0 and so gets reported. The key holds a
        // copy of entry, which leaves entry free to be moved.
        std::size_t& count = left[{entry, list.IsHost(i)}];
        if (count > 0) {
            --count;
        } else {
            changes.push_back(EntryChange{kind, added, std::move(entry), from.EntryLine(kind, i),
                                          list.IsHost(i)});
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
                (e.form == MATCH_HOST ? "Host=" : "") + Printable(e.entry);
    }
    return text;
}

// Hands back the report it was given, so that RunDiff can wrap both arguments of DiffRules in the
// check and nothing is compared before both pass.
RulesReport& Readable(RulesReport& report)
{
    if (!report.Loaded()) {
        throw ToolError(kExitUnreadable, report.Unreadable());
    }
    return report;
}

// The URLs of each kind of change, in the order given.
std::array<std::vector<const UrlChange*>, kAnswerChangeCount> ByChange(const RulesDiff& diff)
{
    // The pointers lead into diff.urls, so the result is usable while diff lives and its urls stay
    // unchanged.
    std::array<std::vector<const UrlChange*>, kAnswerChangeCount> kinds;
    for (const UrlChange& change : diff.urls) {
        kinds[ChangeOf(change)].push_back(&change);
    }
    return kinds;
}

} // namespace

Json AnswerJson(const Explanation& e)
{
    // An undecided answer keeps the same keys, with list, entry and line null, so a reader can
    // tell no entry from an empty one.
    return Json{{"result", e.result},
                {"result_name", ResultName(e.result)},
                {"verdict", VerdictName(e.verdict)},
                {"list", e.decided ? Json(ListElementName(e.list)) : Json()},
                {"entry", e.decided ? JsonBytes(e.entry) : Json()},
                {"line", e.decided ? Json(e.line) : Json()}};
}

AnswerChange ChangeOf(const UrlChange& change)
{
    // Equal codes leave the verdict or the entry as the difference. Among unequal codes the new
    // one decides: 0 to 1 is newly blocked, 1 to 0 newly allowed.
    if (change.before.result == change.after.result) {
        return CHANGED_ENTRY;
    }
    return change.after.result == SCAN_PHISHING ? NEWLY_BLOCKED : NEWLY_ALLOWED;
}

const char* AnswerChangeName(AnswerChange change)
{
    // Indexed by the enum's value, so the order must match it. The printers rely on the wording
    // too: PrintDiff pads a name to 15 characters and PrintDiffJson replaces its space.
    static const char* const names[kAnswerChangeCount] = {"newly blocked", "newly allowed",
                                                          "changed entry"};
    return names[change];
}

bool AnswerChanged(const Explanation& before, const Explanation& after)
{
    // Line and index are not compared: an entry that merely moved within its list is no change.
    return before.result != after.result || before.verdict != after.verdict ||
           before.decided != after.decided || before.list != after.list ||
           before.entry != after.entry ||
           (before.decided && (before.form == MATCH_HOST) != (after.form == MATCH_HOST));
}

RulesDiff DiffRules(RulesReport& before, RulesReport& after, const std::vector<std::string>& urls,
                    tool_cli::Progress* progress)
{
    RulesDiff diff;
    for (ListKind kind : kListKinds) {
        Missing(before, after, kind, false, diff.entries);
        Missing(after, before, kind, true, diff.entries);
    }
    for (std::size_t i = 0; i < urls.size(); ++i) {
        const std::string& url = urls[i];
        if (progress != nullptr && i % kProgressUrls == 0) {
            progress->Show("diff: " + std::to_string(i) + " of " + std::to_string(urls.size()) +
                           " URLs classified");
        }
        // A near count of 0 skips the search for close sensitive entries, which the comparison
        // does not use.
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
        // A removed entry's line number belongs to the old file and an added one's to the new, so
        // the path beside it must follow added.
        out << (change.added ? "+ " : "- ") << ListElementName(change.list) << " "
            << (change.host ? "Host=" : "") << Printable(change.entry) << "  ("
            << (change.added ? after : before).Path() << ":" << change.line << ")\n";
    }
    for (const UrlChange& change : diff.urls) {
        out << "~ " << Printable(change.before.url) << "\n"
            << "    before  " << Answer(change.before) << "\n"
            << "    after   " << Answer(change.after) << "\n";
    }
    if (!diff.urls.empty()) {
        const auto kinds = ByChange(diff);
        for (AnswerChange kind : kAnswerChanges) {
            const std::string name = AnswerChangeName(kind);
            // The names are 13 characters long, which gives 2 spaces. One longer than 15 would
            // wrap the unsigned subtraction and ask for a huge string.
            out << name << std::string(15 - name.size(), ' ')
                << Counted(kinds[kind].size(), "URL", "URLs");
            for (std::size_t i = 0; i < kinds[kind].size() && i < kChangeExamples; ++i) {
                out << (i == 0 ? ": " : ", ") << Printable(kinds[kind][i]->before.url);
            }
            out << (kinds[kind].size() > kChangeExamples ? ", ...\n" : "\n");
        }
    }
    out << (diff.Changed()
                ? Counted(diff.entries.size(), "entry", "entries") + " changed, " +
                      Counted(diff.urls.size(), "URL answer", "URL answers") + " changed\n"
                : std::string("no change\n"));
}

void PrintDiffJson(const RulesDiff& diff, const RulesReport& before, const RulesReport& after,
                   std::ostream& out)
{
    Json entries = Json::array();
    for (const EntryChange& change : diff.entries) {
        entries.push_back({{"change", change.added ? "added" : "removed"},
                           {"list", ListElementName(change.list)},
                           {change.host ? "host" : "entry", JsonBytes(change.entry)},
                           {"line", change.line}});
    }
    Json urls = Json::array();
    for (const UrlChange& change : diff.urls) {
        urls.push_back({{"url", JsonBytes(change.before.url)},
                        {"before", AnswerJson(change.before)},
                        {"after", AnswerJson(change.after)},
                        {"change", AnswerChangeName(ChangeOf(change))}});
    }
    Json answers = Json::object();
    const auto kinds = ByChange(diff);
    for (AnswerChange kind : kAnswerChanges) {
        Json examples = Json::array();
        for (std::size_t i = 0; i < kinds[kind].size() && i < kChangeExamples; ++i) {
            examples.push_back(JsonBytes(kinds[kind][i]->before.url));
        }
        std::string name = AnswerChangeName(kind);
        // Makes the key newly_blocked from "newly blocked", while the change field of a URL keeps
        // the space. In a name without a space, find would return npos and the index would run
        // past the string.
        name[name.find(' ')] = '_';
        answers[name] = {{"count", kinds[kind].size()}, {"examples", std::move(examples)}};
    }
    WriteJsonLine(Json{{"schema_version", kJsonSchemaVersion},
                       {"before", JsonBytes(before.Path())},
                       {"after", JsonBytes(after.Path())},
                       {"changed", diff.Changed()},
                       {"entries", std::move(entries)},
                       {"urls", std::move(urls)},
                       {"answers", std::move(answers)}},
                  out);
}

int RunDiff(const std::string& before, const std::string& after, const std::string& urlsPath,
            bool json, std::istream& in, std::ostream& out, std::ostream* err)
{
    // With no err, out merely fills the reference and the terminal flag is false.
    tool_cli::Progress progress(err != nullptr ? *err : out,
                                err != nullptr && tool_cli::IsTerminalError(*err));
    progress.Show("diff: reading " + InputName(before) + " and " + InputName(after));
    OneStandardInput({before, after, urlsPath});
    const InputFile oldInput(before, in);
    const InputFile newInput(after, in);
    RulesReport old(oldInput.Path());
    old.NameAs(oldInput.Name());
    RulesReport now(newInput.Path());
    now.NameAs(newInput.Name());
    std::vector<std::string> urls;
    // Without a URL file urls stays empty and the diff covers the entries alone.
    if (!urlsPath.empty()) {
        urls = ListFileEntries(ReadInput(urlsPath, in), InputName(urlsPath));
    }
    const RulesDiff diff = DiffRules(Readable(old), Readable(now), urls, &progress);
    progress.Done();
    if (json) {
        PrintDiffJson(diff, old, now, out);
    } else {
        PrintDiff(diff, old, now, out);
    }
    return diff.Changed() ? kExitLost : kExitOk;
}

} // namespace pelorin::rules_tool
