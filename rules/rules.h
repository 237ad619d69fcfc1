// CRules: the rule store of one scan object. It reads the rules file
// "PelorinLib.DAT" into three lists and classifies URLs against them, under
// one lock, in three stages: allow list, block list, sensitive sites.
#ifndef PELORIN_RULES_H
#define PELORIN_RULES_H

#include <atomic>

#include "byte_string.h"
#include "extended_index.h"
#include "list_index.h"
#include "match_info.h"
#include "platform.h"
#include "rule_list.h"
#include "rules_file.h"
#include "sensitive_index.h"

namespace pelorin {

enum Verdict {
    VERDICT_WHITE = 0,     // an allow-list entry matched
    VERDICT_BLACK = 1,     // a block-list entry matched
    VERDICT_LOOKALIKE = 2, // the host resembles a sensitive site
    VERDICT_NONE = 3       // nothing matched, or the URL was null
};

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
    // given) into the three lists and prepares them for matching; the parsed
    // document lives only while the lists are read, as nothing reads it later.
    // 1 when the file was read and parsed, 0 otherwise (memory short while
    // preparing too), and then every list is empty. m_loaded is set either
    // way.
    int Load(const char* path);

    // Empties the three lists and their prepared forms. Takes no lock: only for Release and the
    // destructor, which nothing may overlap.
    void Clear();

    // Classifies url (may be null). Sets verdict on every call; on a match
    // copies the deciding entry into buffer (kMatchedRuleSize bytes) and,
    // when info is given, where it came from. Returns 1 for an allow-listed
    // or unmatched URL, 0 for a block-listed one, a lookalike or null.
    int Classify(const char* url, int& verdict, char* buffer, MatchInfo* info = nullptr);

    bool IsLoaded() const { return m_loaded.load(std::memory_order_acquire) != 0; }

    const RuleList& WhiteList() const { return m_whiteList; }
    const RuleList& BlackList() const { return m_blackList; }
    const RuleList& SensitivityList() const { return m_sensitivityList; }

    // The lookalike test the file chose with the sensitive-site list's
    // "Lookalike" attribute.
    LookalikeMode Lookalike() const { return m_lookalike; }

    // Heap bytes of the prepared forms of the three lists.
    std::size_t PreparedBytes() const;

  private:
    int LoadDocument();
    bool Prepare();

    RuleList m_whiteList;
    RuleList m_blackList;
    RuleList m_sensitivityList;
    ListIndex m_whiteIndex;
    ListIndex m_blackIndex;
    SensitiveIndex m_sensitivityIndex;      // the default test
    ExtendedLookalikeIndex m_extendedIndex; // prepared instead when the file chose it
    LookalikeMode m_lookalike = LOOKALIKE_MODE_EXACT;
    // Only goes from 0 to 1, after Load has released the lock.
    std::atomic<int> m_loaded{0};
    PlatformLock m_lock{};
    ByteString m_rulesPath;
    const int m_maxDistance = kLookalikeMaxDistance;
};

} // namespace pelorin

#endif // PELORIN_RULES_H
