/*
 * Holds one rules file as lists in memory and classifies URLs against them: allow list, then block
 * list, then the lookalike test. Read replaces whatever was held and leaves everything empty on
 * failure. The index that the extended or broad test needs is built by the first MatchLookalike
 * that uses it, and kept until Clear.
 */
#include "rules_reading.h"

#include <new>
#include <stdexcept>

#include "broad_index.h"
#include "extended_index.h"
#include "in_order.h"
#include "internal/rules_document.h"
#include "prepared_rules.h"
#include "rules.h"

namespace pelorin {

// The mode decides which of the two indexes is built, and prepared tells whether that has
// happened.
struct RulesReading::Lookalikes {
    RuleList ownSuffixes;
    RuleList keywords;
    bool otherSuffix = false;
    bool prepared = false;
    ExtendedLookalikeIndex extended;
    BroadLookalikeIndex broad;
};

RulesReading::RulesReading() : m_lookalikes(std::make_unique<Lookalikes>()) {}

// Defined here because unique_ptr can delete Lookalikes only where the type is complete.
RulesReading::~RulesReading() = default;

void RulesReading::Clear()
{
    for (ListKind kind : kListKinds) {
        m_lists[kind].Clear();
        m_lines[kind].Clear();
    }
    m_lookalike = LOOKALIKE_MODE_EXACT;
    // A new object also resets prepared, so an index built for an earlier file cannot answer for
    // the next one.
    m_lookalikes = std::make_unique<Lookalikes>();
}

RulesFileStatus RulesReading::Read(const char* path)
{
    Clear();
    static const char* const names[kListCount] = {kAllowListName, kBlockListName,
                                                  kSensitiveListName};
    // The document goes before the lists are asked anything.
    RulesDocument doc;
    RulesFileStatus status = LoadRulesDocument(path, doc);
    for (ListKind kind : kListKinds) {
        // After one failure the remaining lists are skipped.
        if (status == RULES_FILE_PARSED &&
            ReadList(names[kind], m_lists[kind], &doc.tree, &m_lines[kind]) < 0) {
            status = RULES_FILE_NO_MEMORY;
        }
    }
    if (status == RULES_FILE_PARSED) {
        m_lookalike = LookalikeModeOf(LookalikeValue(doc.tree));
    }
    Lookalikes& file = *m_lookalikes;
    // Clear set the mode to exact, so broad here implies that the document parsed and all lists
    // were read.
    if (m_lookalike == LOOKALIKE_MODE_BROAD &&
        ReadBroadOptions(doc.tree, file.ownSuffixes, file.keywords, file.otherSuffix) < 0) {
        status = RULES_FILE_NO_MEMORY;
    }
    if (status != RULES_FILE_PARSED) {
        Clear();
    }
    return status;
}

int RulesReading::Line(ListKind kind, std::size_t index) const
{
    const PodArray<int>& lines = m_lines[kind];
    // An index past the end gives 0, which is no line.
    return index < lines.Count() ? lines[index] : 0;
}

int RulesReading::MatchLookalike(const char* url, char* buffer, MatchInfo* info)
{
    const RuleList& sensitive = m_lists[LIST_SENSITIVE];
    Lookalikes& file = *m_lookalikes;
    if (m_lookalike == LOOKALIKE_MODE_EXACT) {
        return MatchLookalikeInOrder(sensitive, url, buffer, CRules::kLookalikeMaxDistance, info);
    }
    if (!file.prepared) {
        ListHashKey key{};
        // Only the broad index takes a key, so the extended one does not depend on the random
        // source.
        if (m_lookalike == LOOKALIKE_MODE_BROAD && !RandomListHashKey(key)) {
            throw std::runtime_error("the system's random source cannot be read");
        }
        BroadLookalikeIndex::FileOptions options;
        options.ownSuffixes = &file.ownSuffixes;
        options.keywords = &file.keywords;
        options.otherSuffix = file.otherSuffix;
        file.prepared = m_lookalike == LOOKALIKE_MODE_EXTENDED
                            ? file.extended.Build(sensitive)
                            : file.broad.Build(sensitive, options, key.literalBase);
        // prepared is still false here, so the next call tries the build again.
        if (!file.prepared) {
            throw std::bad_alloc();
        }
    }
    return m_lookalike == LOOKALIKE_MODE_EXTENDED
               ? file.extended.Match(url, buffer, CRules::kLookalikeMaxDistance, info)
               : file.broad.Match(url, buffer, info);
}

Verdict RulesReading::Classify(const char* url, char* buffer, MatchInfo* info)
{
    if (url == nullptr) {
        return VERDICT_NONE;
    }
    // The first match decides: a URL on both lists is VERDICT_WHITE. The lookalike test, with the
    // exceptions its build may throw, is reached only when neither list matches.
    if (MatchListInOrder(m_lists[LIST_ALLOW], url, buffer, info)) {
        return VERDICT_WHITE;
    }
    if (MatchListInOrder(m_lists[LIST_BLOCK], url, buffer, info)) {
        return VERDICT_BLACK;
    }
    return MatchLookalike(url, buffer, info) != 0 ? VERDICT_LOOKALIKE : VERDICT_NONE;
}

} // namespace pelorin
