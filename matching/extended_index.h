// ExtendedLookalikeIndex: the sensitive-site list prepared once for the
// extended lookalike test. Besides the same-length index, the first of each
// entry (later copies, letter case aside, are left out) is filed by a hash
// of its upper-cased text, of its confusable skeleton and of each text with
// one character left out, so that a scan looks up each tested name's
// variants instead of walking the list, and copies of an entry cost nothing.
#ifndef PELORIN_EXTENDED_INDEX_H
#define PELORIN_EXTENDED_INDEX_H

#include <cstddef>
#include <cstdint>

#include "extended_lookalike.h"
#include "key_slots.h"
#include "match_info.h"
#include "pod_array.h"
#include "rule_list.h"
#include "sensitive_index.h"

namespace pelorin {

class ExtendedLookalikeIndex {
  public:
    ExtendedLookalikeIndex() = default;
    ~ExtendedLookalikeIndex() = default;
    ExtendedLookalikeIndex(const ExtendedLookalikeIndex&) = delete;
    ExtendedLookalikeIndex& operator=(const ExtendedLookalikeIndex&) = delete;

    // Prepares list, which must stay alive and unchanged while the index is
    // used, for DecideLookalike with scoring. False when memory is short;
    // the index is then empty.
    bool Build(const RuleList& list, const LookalikeScoring& scoring = LookalikeScoring());
    void Clear();

    // The first entry in list order that the host form of url (BrowserHost)
    // or one of its parent names imitates by a kind of DecideLookalike,
    // unless that host is an entry's own host or one of its subdomains. Its
    // spelling in the list goes to buffer (kMatchedRuleSize bytes, as
    // CopyMatchedRule says) and, when info is given, its index and the
    // evidence of the first name (longest first) and kind that found it; 1.
    // Otherwise 0, and buffer is not written. url is not null. Allocates
    // nothing.
    int Match(const char* url, char* buffer, int maxDistance, MatchInfo* info = nullptr) const;

    // Heap bytes the index holds, the list's own not counted.
    std::size_t MemoryBytes() const;

  private:
    struct Scan;
    bool FileEntries(const RuleList& list);
    void Candidates(Scan& scan, std::size_t name, const KeySlots& table, std::uint64_t key) const;

    void TryName(Scan& scan, std::size_t name) const;
    void Evidence(const Scan& scan, std::uint32_t entry, MatchInfo* info) const;

    const RuleList* m_list = nullptr;
    SensitiveIndex m_sameLength;
    // The entries are filed by their slot in m_sameLength, which holds the
    // first of each (FirstOfEachEntry) and its upper-cased copy.
    PodArray<std::uint16_t> m_labels; // by slot, kManyLabels for more than a name has
    PodArray<unsigned char> m_length; // 1 where an entry has that length
    PodArray<std::uint64_t> m_power;  // of the hash base
    KeySlots m_exact;                 // filed entries by their text
    KeySlots m_skeleton;              // by their confusable skeleton
    KeySlots m_dropped;               // by their text less one character
    std::size_t m_fewestLabels = 0;
    LookalikeScoring m_scoring;
};

} // namespace pelorin

#endif // PELORIN_EXTENDED_INDEX_H
