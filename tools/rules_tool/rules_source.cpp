/*
 * Answers the first kWalkedUrls questions from a single reading of the file, then loads the same
 * path into a CRules and lets it answer the rest.
 */
#include "rules_source.h"

#include "tool_cli/tool_cli.h"

namespace pelorin::rules_tool {

namespace {

bool SameLists(const RulesReading& reading, const CRules& rules)
{
    // Indexed by ListKind, so the order here must follow the enum's values.
    const RuleList* const prepared[kListCount] = {&rules.AllowList(), &rules.BlockList(),
                                                  &rules.SensitivityList()};
    for (ListKind kind : kListKinds) {
        const RuleList& read = reading.List(kind);
        if (read.Count() != prepared[kind]->Count()) {
            return false;
        }
        for (std::size_t i = 0; i < read.Count(); ++i) {
            if (read.EntryAt(i) != prepared[kind]->EntryAt(i) ||
                read.IsHost(i) != prepared[kind]->IsHost(i)) {
                return false;
            }
        }
    }
    return rules.Lookalike() == reading.Lookalike();
}

} // namespace

RulesInOrder::RulesInOrder(const std::string& path)
    : m_path(path), m_loaded(m_reading.Read(path.c_str()) == RULES_FILE_PARSED)
{
}

Verdict RulesInOrder::Classify(const char* url, char* buffer, MatchInfo* info)
{
    if (!m_loaded || m_asked < kWalkedUrls) {
        ++m_asked;
        return m_reading.Classify(url, buffer, info);
    }
    // Load runs on the first question past the limit. The comparison ensures that later answers
    // rest on the same entries whose lines m_reading reports.
    if (!m_rules.IsLoaded() &&
        (m_rules.Load(m_path.c_str()) == 0 || !SameLists(m_reading, m_rules))) {
        throw tool_cli::ToolError(tool_cli::kExitUnreadable,
                                  m_path + ": the file changed while it was read, or cannot "
                                           "be read again");
    }
    return m_rules.Classify(url, buffer, info);
}

} // namespace pelorin::rules_tool
