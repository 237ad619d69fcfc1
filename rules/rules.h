// CRules: the rule store of one scan object. It reads the rules file
// "PelorinLib.DAT" into three lists and classifies URLs against them, under
// its own lock, in three stages: allow list, block list, sensitive sites.
// The lists and their indexes are a PreparedRules form, shared with every
// other store that read the same bytes.
#ifndef PELORIN_RULES_H
#define PELORIN_RULES_H

#include <atomic>

#include "byte_string.h"
#include "match_info.h"
#include "platform.h"
#include "prepared_rules.h"
#include "rule_list.h"

namespace pelorin {

class CRules {
  public:
    // The largest edit distance at which a host still counts as a lookalike of
    // a sensitive site: a constant of the store, not read from the file.
    static constexpr int kLookalikeMaxDistance = 3;

    CRules();
    virtual ~CRules();
    CRules(const CRules&) = delete;
    CRules& operator=(const CRules&) = delete;

    // Empties the store, then reads the file at path (null: the path last
    // given) and takes the prepared form of what it read: the module's own
    // when the bytes are the same, else one parsed and prepared from them
    // (the parsed document lives only while the lists are read). 1 when the
    // file was read and parsed, 0 otherwise (memory short while preparing
    // too), and then every list is empty. m_loaded is set either way.
    int Load(const char* path);

    // Load, unless a load has ended already: tested again under the lock, so
    // that of threads that make an object's first call at once only one
    // reads the file, and the others wait for it and answer 1 with what it
    // read. A store so loaded answers from one file for its whole life.
    int LoadFirst(const char* path);

    // Gives up the prepared form, so that every list is empty. Takes no lock:
    // only for Release and the destructor, which nothing may overlap.
    void Clear();

    // The verdict on url: that of the first stage that matches, VERDICT_NONE
    // when none does or url is null. On a match copies the deciding entry
    // into buffer (kMatchedRuleSize bytes, zeros past any text it holds, as
    // CopyMatchedRule says) and, when info is given, where it came from.
    Verdict Classify(const char* url, char* buffer, MatchInfo* info = nullptr);

    bool IsLoaded() const { return m_loaded.load(std::memory_order_acquire) != 0; }

    const RuleList& AllowList() const
    {
        return m_prepared != nullptr ? m_prepared->AllowList() : m_noEntries;
    }
    const RuleList& BlockList() const
    {
        return m_prepared != nullptr ? m_prepared->BlockList() : m_noEntries;
    }
    const RuleList& SensitivityList() const
    {
        return m_prepared != nullptr ? m_prepared->SensitivityList() : m_noEntries;
    }

    // The lookalike test the file chose with the sensitive-site list's
    // "Lookalike" attribute.
    LookalikeMode Lookalike() const
    {
        return m_prepared != nullptr ? m_prepared->Lookalike() : LOOKALIKE_MODE_EXACT;
    }

    // Heap bytes of the prepared forms of the three lists.
    std::size_t PreparedBytes() const;

  private:
    const PreparedRules* m_prepared = nullptr;
    const RuleList m_noEntries; // every list while nothing is loaded
    // Only goes from 0 to 1, after Load has released the lock.
    std::atomic<int> m_loaded{0};
    PlatformLock m_lock{};
    ByteString m_rulesPath;
    const int m_maxDistance = kLookalikeMaxDistance;
};

} // namespace pelorin

#endif // PELORIN_RULES_H
