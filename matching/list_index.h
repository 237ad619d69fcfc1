// ListIndex: an allow or block list prepared once, so that a scan costs
// about the same with a hundred entries or a million, and answers exactly
// as a walk of the list in order does.
#ifndef PELORIN_LIST_INDEX_H
#define PELORIN_LIST_INDEX_H

#include <cstddef>
#include <cstdint>

#include "domain_index.h"
#include "match_info.h"
#include "pod_array.h"
#include "rule_list.h"
#include "text.h"

namespace pelorin {

// The key of the hashes of a prepared list, made of bytes from the system's
// random source whenever lists are prepared, so that no file can be made to
// pile its entries into one place of the tables: both hashes are universal
// families, and which member is used is secret.
struct ListHashKey {
    std::uint64_t literalBase;    // of the polynomial over the folded text, 2 to 2^61 - 2
    std::uint64_t literalSeed;    // below 2^61 - 1
    std::uint64_t gramMultiplier; // of the multiply-add-shift over four folded bytes
    std::uint64_t gramAddend;
    std::uint64_t filterMultiplier; // odd
    std::uint64_t segmentSeed;      // of the coefficients of SegmentHash
};

// The random bytes a key is made of.
constexpr std::size_t kListHashKeyBytes = 48;

// The key made of kListHashKeyBytes random bytes.
ListHashKey MakeListHashKey(const unsigned char* random);

// The hash of a literal entry: text from offset on, its letters folded, as a
// polynomial in key.literalBase modulo 2^61 - 1 over words of four bytes;
// below 2^61 - 1.
std::uint64_t LiteralHash(const ListHashKey& key, const SlashedText& text, std::size_t offset);

// The hash of four folded bytes that file wildcard entries.
std::uint32_t GramHash(const ListHashKey& key, std::uint32_t gram);

class ListIndex {
  public:
    ListIndex() = default;
    ~ListIndex() = default;
    ListIndex(const ListIndex&) = delete;
    ListIndex& operator=(const ListIndex&) = delete;

    // Prepares list, which must stay alive and unchanged while the index is
    // used, with the hashes keyed by key: only the speed depends on it. False
    // when memory is short; the index is then empty.
    bool Build(const RuleList& list, const ListHashKey& key);
    void Clear();

    // The answer of the walk in list order: each entry, made to end with
    // "/", tried against the URL (likewise ended with "/") as written, then
    // with "http://" in front; the first entry that matches wins. Its
    // matched form goes to buffer (kMatchedRuleSize bytes, cut to 4095, as
    // CopyMatchedForm says: a buffer zeroed, or left by an earlier match)
    // and, when info is given, its index and form; true. Otherwise buffer is
    // not written; false. url is not null. Allocates nothing and writes nothing
    // of the index: calls on one index may overlap.
    bool Match(const char* url, char* buffer, MatchInfo* info = nullptr) const;

    // Heap bytes the index holds, the list's own not counted.
    std::size_t MemoryBytes() const;

    struct LiteralSlot {
        std::uint32_t hash;  // the top bits of the entry's LiteralHash
        std::uint32_t entry; // index + 1; 0 for a free slot
        const char* text;    // the entry's, so that a scan reads no more of the list
    };
    // A slot of the table of four-byte runs: wildcard entries are filed
    // under one run of theirs, and only looked at when it occurs in the URL.
    struct GramSlot {
        std::uint32_t gram;  // four folded bytes; 0 for a free slot
        std::uint32_t first; // the slot's entries in m_candidates
        std::uint32_t count;
    };
    // A wildcard entry: where its prepared "http://" form lies, its index
    // just before it, and where in the form as written lie the four bytes it
    // is filed under (their last) and the run that holds them.
    struct Candidate {
        std::uint32_t form;
        std::uint32_t gramEnd;
        std::uint32_t runStart;
        std::uint32_t runEnd;
    };

  private:
    friend class ListPair;
    struct ScanState;
    struct UrlHashes;
    bool BuildLiterals(std::size_t literals);
    bool BuildWildcards(std::size_t wildcards, std::size_t formBytes);
    bool FileWildcards(const PodArray<std::uint32_t>& chosen,
                       const PodArray<std::uint64_t>& segments, std::size_t wildcards);
    bool BuildGramFilters(std::size_t runs);
    bool BuildLiteralFilter(std::size_t literals);
    const LiteralSlot* FindLiteral(const SlashedText& url, std::size_t offset,
                                   UrlHashes& hashes) const;
    bool RunOccursAt(const SlashedText& url, const Candidate& candidate, std::size_t gramEnd) const;
    std::uint32_t EntryOf(std::uint32_t form) const;
    void TryCandidates(const SlashedText& url, std::size_t first, std::size_t end,
                       std::uint32_t form, const std::size_t* gramEnd, ScanState& state) const;
    void VisitGram(const SlashedText& url, std::uint32_t gram, std::size_t gramEnd,
                   ScanState& state) const;
    const unsigned char* FormAsWritten(const Candidate& candidate) const;
    void AddWindows(PodArray<std::uint32_t>& filter, unsigned shift, std::size_t stride) const;
    void VisitAround(const SlashedText& url, std::size_t met, std::size_t reach,
                     ScanState& state) const;
    void FindLiterals(const SlashedText& url, ScanState& state, UrlHashes& hashes) const;
    struct SegmentVisit;
    struct FormRead;
    void TryUnfiled(const SlashedText& url, ScanState& state) const;
    bool Answer(const ScanState& state, char* buffer, MatchInfo* info) const;

    const RuleList* m_list = nullptr;
    ListHashKey m_key{};
    // Literal entries by hash of the folded form as written.
    PodArray<LiteralSlot> m_literals;
    std::size_t m_longestLiteral = 0; // made to end with "/"
    // Two bits of each literal entry's LiteralSignature, by GramFilter: most
    // URLs are told from every literal entry without their hash.
    PodArray<std::uint32_t> m_literalFilter;
    unsigned m_literalShift = 0;
    // Wildcard entries: the entry's index (four bytes, host order),
    // "http://", the entry, a "/", a NUL; the form as written starts after
    // "http://". A scan that reads a form has the index with it. The array
    // ends with kPatternReadPast bytes more, which the wildcard match may read.
    PodArray<char> m_forms;
    PodArray<GramSlot> m_grams;
    SegmentIndex m_segments;              // wildcard entries filed by a segment key
    PodArray<Candidate> m_candidates;     // by slot, then in list order
    std::size_t m_alwaysFirst = 0;        // from here: entries with no run or key to file them by
    PodArray<std::uint32_t> m_gramFilter; // two bits of each filed run, by GramFilter
    unsigned m_filterShift = 0;
    std::size_t m_filedRuns = 0;    // distinct
    std::size_t m_windowStride = 1; // the longest that the filed entries' runs allow
};

// The allow and the block list scanned as one: the URL's windows are probed
// once for both, and each place met is looked at by both lists.
class ListPair {
  public:
    ListPair() = default;
    ~ListPair() = default;
    ListPair(const ListPair&) = delete;
    ListPair& operator=(const ListPair&) = delete;

    // Pairs two lists prepared with one key, which must stay alive and
    // unchanged while the pair is used: the URL's hashes are taken once for
    // both. False when memory is short or the keys differ; the pair is then
    // empty.
    bool Build(const ListIndex& allow, const ListIndex& block);
    void Clear();

    // The allow list's Match, else the block list's: 0 or 1 for the list
    // that answered, -1 when neither did (buffer is then not written). The
    // pair is built. Allocates nothing; calls may overlap.
    int Match(const char* url, char* buffer, MatchInfo* info = nullptr) const;

    // Heap bytes the pair holds, the lists' indexes not counted.
    std::size_t MemoryBytes() const;

  private:
    const ListIndex* m_lists[2] = {};
    PodArray<std::uint32_t> m_windowFilter; // both lists' windows at one stride
    unsigned m_windowShift = 0;
    std::size_t m_stride = 1;       // the smaller of the lists' own
    bool m_sameSegmentHash = false; // the lists' keys are looked for in one walk
};

} // namespace pelorin

#endif // PELORIN_LIST_INDEX_H
