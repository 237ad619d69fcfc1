// BroadLookalikeIndex: the sensitive-site list prepared once for the broad
// lookalike test. Entries are folded by their registrable domain (the first
// in list order stands for all that share it) and by the skeleton of their
// registrable label, and filed by keyed hashes of that skeleton and of the
// skeleton less each character (a deletion neighbourhood), of the pair of
// skeleton and suffix, and of the registrable domain, so that a scan costs
// a few lookups per byte of the host's registrable label, however long the
// list and however many duplicates it holds.
#ifndef PELORIN_BROAD_INDEX_H
#define PELORIN_BROAD_INDEX_H

#include <cstddef>
#include <cstdint>

#include "bit_filter.h"
#include "broad_lookalike.h"
#include "key_slots.h"
#include "match_info.h"
#include "pod_array.h"
#include "rule_list.h"

namespace pelorin {

class BroadLookalikeIndex {
  public:
    BroadLookalikeIndex() = default;
    ~BroadLookalikeIndex() = default;
    BroadLookalikeIndex(const BroadLookalikeIndex&) = delete;
    BroadLookalikeIndex& operator=(const BroadLookalikeIndex&) = delete;

    // What a rules file adds to the broad test besides its entries.
    struct FileOptions {
        // By list index, each entry's own suffixes (separated by white
        // space); null, or shorter than the list, where there are none.
        const RuleList* ownSuffixes = nullptr;
        const RuleList* keywords = nullptr; // words beside the shipped ones
        bool otherSuffix = false;
    };

    // Prepares list, which must stay alive and unchanged while the index is
    // used, as do the lists of file. hashBase (2 to 2^61 - 2) keys the
    // hashes and should be random. False when memory is short; the index is
    // then empty.
    bool Build(const RuleList& list, const FileOptions& file, std::uint64_t hashBase,
               const BroadScoring& scoring = BroadScoring());
    void Clear();

    // The first entry in list order that the host of url (BroadHost)
    // imitates by a kind of DecideBroad, unless that host is the own site of
    // an entry (OwnsBroadHost). Its spelling in the list goes to buffer
    // (kMatchedRuleSize bytes, as CopyMatchedRule says) and, when info is
    // given, its index and the evidence of the first kind; 1. Otherwise 0,
    // and buffer is not written. url is not null. Allocates nothing.
    int Match(const char* url, char* buffer, MatchInfo* info = nullptr) const;

    // Whether skeleton (a NameSkeleton) is a keyword's.
    bool IsKeyword(const char* skeleton, std::size_t length) const;

    // Heap bytes the index holds, the lists' own not counted.
    std::size_t MemoryBytes() const;
    // Entries that stand for all that share their registrable domain.
    std::size_t DistinctDomains() const { return m_groups.Count(); }

  private:
    struct Scan;
    // What DecideBroad reads of an entry, kept so that a candidate is
    // checked without reading the entry again: its registrable domain and
    // the skeleton of its label, in m_text.
    struct Group {
        std::uint32_t entry;          // the first in list order of this registrable domain
        std::uint32_t labelGroup;     // of its registrable label's skeleton
        std::uint32_t domain;         // where its registrable domain begins in m_text
        std::uint16_t length;         // of the domain
        std::uint16_t suffix;         // where the public suffix begins in the domain
        std::uint16_t skeletonLength; // the skeleton follows the domain in m_text
    };
    struct LabelGroup {
        std::uint32_t first;  // the first group of this skeleton
        std::uint32_t second; // the first whose suffix is not first's; kNone when none
        std::uint32_t suffix; // a hash of first's suffix, to tell
    };
    // An entry's registrable label under one of its own suffixes.
    struct OwnDomain {
        std::uint32_t text; // in m_text
        std::uint32_t length;
    };
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    static constexpr std::size_t kWordShapeBits = 4096;
    static std::size_t WordShape(const char* text, std::size_t length);
    void AddWordShape(const char* text, std::size_t length);
    bool HoldsWordShape(const char* text, std::size_t length) const;
    static constexpr std::uint32_t kOwned = 0x80000000u;

    bool FileEntries(const RuleList& list, const FileOptions& file);
    bool FileKeywords(const RuleList* keywords);
    std::uint64_t Hash(const char* text, std::size_t length) const;
    std::uint64_t FoldedHash(const char* text, std::size_t length) const;
    std::uint64_t PairKey(std::uint32_t labelGroup, std::uint64_t suffix) const;
    void TryGroup(Scan& scan, std::uint32_t group) const;
    void TryLabelGroup(Scan& scan, std::uint32_t labelGroup) const;
    void TryFolded(Scan& scan, std::uint32_t labelGroup, std::size_t from) const;
    bool OwnSite(const Scan& scan) const;
    bool IsDomain(std::uint32_t value, const char* text, std::size_t length) const;
    // Whether the host's skeleton from from (to to, or its end) is a keyword
    // or a folded suffix; the caller has asked HoldsWordShape first.
    bool KeywordAt(const Scan& scan, std::size_t from, std::size_t to) const;
    bool FoldedSuffixAt(const Scan& scan, std::size_t from) const;
    void Lookups(Scan& scan) const;

    // Most variants a scan looks up are no entry's: a filter of a byte or two
    // a key turns them away before the slots are read.
    static constexpr std::size_t kFilterBitsPerKey = 8;
    static std::uint32_t FilterWord(std::uint64_t key)
    {
        return static_cast<std::uint32_t>((key * 0x9E3779B97F4A7C15ULL) >> 32);
    }
    static std::uint32_t FilterBits(std::uint64_t key)
    {
        return BitFilter::TwoBits(static_cast<std::uint32_t>((key * 0xC2B2AE3D27D4EB4FULL) >> 32));
    }
    template <typename Found> void FindVariant(std::uint64_t key, Found found) const
    {
        if (m_variantFilter.Holds(FilterWord(key), FilterBits(key))) {
            m_variants.Find(key, found);
        }
    }

    const RuleList* m_list = nullptr;
    std::uint64_t m_base = 0;
    BroadOptions m_options;
    PodArray<std::uint64_t> m_power; // of m_base
    PodArray<Group> m_groups;
    PodArray<LabelGroup> m_labelGroups;
    PodArray<OwnDomain> m_owned;
    PodArray<char> m_text;           // the domains' texts, then the keywords' skeletons
    PodArray<std::uint32_t> m_words; // where each keyword's skeleton begins, and its end
    KeySlots m_variants;             // skeleton, and less one character: label group << 1 | exact
    BitFilter m_variantFilter;       // of m_variants' keys
    KeySlots m_suffixed;             // label group and suffix: group
    KeySlots m_folded;               // label group and folded suffix skeleton: group
    KeySlots m_foldedSuffixes;       // the folded suffix skeletons of all
    KeySlots m_domainKeys;           // registrable domain: its group, or kOwned | its OwnDomain
    KeySlots m_keywordKeys;          // keyword skeleton: its index
    // Bytes that begin a keyword or a folded suffix; bytes that end one:
    // most hosts' labels begin and end with neither. And a bit for
    // each keyword's and folded suffix's length, first and last byte, so
    // that most parts of a label are no keyword without a lookup.
    unsigned char m_wordFirst[256] = {};
    unsigned char m_wordLast[256] = {};
    std::uint32_t m_wordShapes[kWordShapeBits / 32] = {};
};

// The keywords that the broad test always knows, NUL-separated, "" last.
extern const char* const kShippedKeywords[];

} // namespace pelorin

#endif // PELORIN_BROAD_INDEX_H
