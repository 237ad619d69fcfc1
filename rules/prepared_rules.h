// PreparedRules: the three lists of one rules text, the lookalike test it
// chose and the indexes, built once, never changed after, and shared by
// every scan object that read the same bytes, so that a new object on an
// unchanged file costs a read and a comparison instead of a parse. The text
// itself is kept to be compared with. References are counted; the module also
// keeps the most recently built form, so that creating, scanning and
// releasing objects in turn finds it still there.
#ifndef PELORIN_PREPARED_RULES_H
#define PELORIN_PREPARED_RULES_H

#include <atomic>

#include "broad_index.h"
#include "extended_index.h"
#include "list_index.h"
#include "list_pair.h"
#include "match_info.h"
#include "rule_list.h"
#include "rules_file.h"
#include "sensitive_index.h"

namespace pelorin {

// A key for the hashes of prepared allow and block lists, from the system's
// random source; false when that cannot be read.
bool RandomListHashKey(ListHashKey& key);

class PreparedRules {
  public:
    PreparedRules(const PreparedRules&) = delete;
    PreparedRules& operator=(const PreparedRules&) = delete;

    // The form of the rules file at path, with a reference for the caller:
    // the module's own when it read the same bytes, otherwise one built from
    // what this call read, which then becomes the module's own. Null when
    // the file cannot be read or parsed, or memory is short, or the system's
    // random source gives no key for the hashes of the lists.
    static const PreparedRules* Load(const char* path);

    // Gives up the module's own reference to its most recent form. For the
    // module's unloading alone: no object may be alive then, nor any call.
    static void ReleaseHeld();

    // Gives up the caller's reference; the last one frees the form.
    void Release() const;

    const RuleList& AllowList() const { return m_whiteList; }
    const RuleList& BlockList() const { return m_blackList; }
    const RuleList& SensitivityList() const { return m_sensitivityList; }
    LookalikeMode Lookalike() const { return m_lookalike; }

    // CRules::Classify once a URL is known not to be null. Safe on many
    // threads at once.
    Verdict Classify(const char* url, int maxDistance, char* buffer, MatchInfo* info) const;

    // Heap bytes of the indexes.
    std::size_t PreparedBytes() const;

  private:
    PreparedRules() = default;
    ~PreparedRules() = default;

    static const PreparedRules* AcquireHeld();
    static void ReplaceHeld(const PreparedRules* form);
    bool Build();
    bool BuildLookalike(const ListHashKey& key);

    mutable std::atomic<long> m_references{1};
    RulesText m_text;
    RuleList m_whiteList;
    RuleList m_blackList;
    RuleList m_sensitivityList;
    ListIndex m_whiteIndex;
    ListIndex m_blackIndex;
    ListPair m_lists;                       // both, scanned as one
    SensitiveIndex m_sensitivityIndex;      // the default test
    ExtendedLookalikeIndex m_extendedIndex; // prepared instead when the file chose it
    BroadLookalikeIndex m_broadIndex;       // likewise
    RuleList m_ownSuffixes;                 // the broad test's options
    RuleList m_keywords;
    bool m_otherSuffix = false;
    LookalikeMode m_lookalike = LOOKALIKE_MODE_EXACT;
};

} // namespace pelorin

#endif // PELORIN_PREPARED_RULES_H
