// SegmentIndex: wildcard entries filed by a key that a URL can hold only
// where a "/" follows it, so that a scan looks it up from the URL's "/"
// rather than at every byte. Domain patterns such as "http://*.host/*",
// "host/*" or "*host/*" all have one.
//
// A segment key is bytes without "/", then a "/". A delimited key starts
// with a "." or "/": in a text made to end with "/" and read as if a "/"
// stood before its first byte, a key that starts at some place ends at the
// first "/" after it, so each "." and "/" starts exactly one candidate key.
// A tail key starts anywhere and is looked for by its length, for entries
// whose run (bytes without a wildcard) has no "." or "/" before the 4-gram
// it is filed by ("*host/*").
// An entry's keys are taken from its form as written, read likewise when it
// starts with no wildcard: a URL matches that form only if it starts with
// the first run, and the "http://" form puts a "/" before the first run too.
#ifndef PELORIN_SEGMENT_INDEX_H
#define PELORIN_SEGMENT_INDEX_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bit_filter.h"
#include "hash_table.h"
#include "pod_array.h"
#include "text.h"

namespace pelorin {

// The longest key filed, its "." or "/" and its "/" counted: longer ones
// would only add work per URL byte.
constexpr std::size_t kSegmentKeyMost = 64;
// The shortest: "/x/".
constexpr std::size_t kSegmentKeyLeast = 3;
// The count KeyHolding reads at a place where no 4-gram ends.
constexpr std::uint32_t kNoRunCount = 0xFFFFFFFFu;

// The coefficients of the multilinear hash of a key, by distance from the
// key's last byte, drawn from seed.
struct SegmentCoefficients {
    std::uint64_t at[kSegmentKeyMost];
};
SegmentCoefficients MakeSegmentCoefficients(std::uint64_t seed);

// A byte of a key as its hash takes it: bit 5 cleared, so that the two
// cases of a letter meet. A few other pairs of bytes meet too ("[" and "{",
// "." and 0x0E), which costs a scan at most a look at a slot it did not
// need: every entry tried is matched in full.
constexpr std::uint64_t KeyByte(unsigned char byte)
{
    return byte & 0xDFu;
}

// The hash of a key of length bytes (kSegmentKeyLeast to kSegmentKeyMost)
// as a scan computes it: a multilinear sum over its KeyBytes with the
// coefficients by distance from the end. The tables use its top half, the
// filter bits of the low half too.
std::uint64_t SegmentHash(const SegmentCoefficients& coefficients, const char* key,
                          std::size_t length);

// Calls visit(hash, length, delimited) with each key of up to longest bytes (at most
// kSegmentKeyMost) that ends at bytes[slash], a "/" (or the one made to end
// the text, slash then being its length), walking back to the "/" before
// it, or with WildcardsBreak to a "*" or "?"; as if a "/" stood before
// bytes[0]. The keys are those that start with "." or "/" (delimited), and
// those of length k + 1 for each bit k of tailLengths.
template <bool WildcardsBreak, typename Visit>
void ForEachKeyEndingAt(const SegmentCoefficients& coefficients, const char* bytes,
                        std::size_t slash, std::size_t longest, std::uint64_t tailLengths,
                        Visit visit)
{
    std::uint64_t hash = coefficients.at[0] * KeyByte('/');
    // The bytes before the "/" that a key of longest bytes can take in.
    const std::size_t reach = slash < longest - 1 ? slash : longest - 1;
    for (std::size_t distance = 1; distance <= reach; ++distance) {
        const auto byte = static_cast<unsigned char>(bytes[slash - distance]);
        if (WildcardsBreak && (byte == '*' || byte == '?')) {
            return;
        }
        hash += coefficients.at[distance] * KeyByte(byte);
        // "." and "/" differ only in the lowest bit. No tail key is shorter
        // than four bytes.
        const bool delimiter = (byte | 1u) == '/';
        if (delimiter || ((tailLengths >> distance) & 1u) != 0) {
            if (distance + 1 >= kSegmentKeyLeast) {
                visit(hash, distance + 1, delimiter);
            }
            if (byte == '/') {
                return;
            }
        }
    }
    if (slash + 2 <= longest && slash + 2 >= kSegmentKeyLeast) {
        visit(hash + coefficients.at[slash + 1] * KeyByte('/'), slash + 2, true);
    }
}

class SegmentIndex {
  public:
    // A slot: the top half of the hash of one key, its lowest bit set, 0
    // for a free slot; where its entries start in the list index's
    // candidates, and a word the list index keeps of them. They end where
    // the next slot's start: the table has one slot more, past the end.
    struct Slot {
        std::uint32_t check;
        std::uint32_t first;
        std::uint32_t hint;
    };

    SegmentIndex() = default;
    ~SegmentIndex() = default;
    SegmentIndex(const SegmentIndex&) = delete;
    SegmentIndex& operator=(const SegmentIndex&) = delete;

    void Clear();

    // Empties the index, for up to entries keys, and draws the coefficients
    // of its hash from seed. False when memory is short.
    bool Prepare(std::uint64_t seed, std::size_t entries);
    // The hash of a key of pattern (a form as written, made to end with "/",
    // NUL-terminated) that holds the 4-gram ending at pattern[gramEnd];
    // false when none does. Every entry that holds the key holds those
    // bytes, so it is no commoner than they are. The longest delimited key
    // where there is one; else a tail key, of one of a few lengths where
    // the 4-grams it holds are as rare, by counts[e] for the 4-gram that ends at
    // pattern[e] (kNoRunCount where none does). Where no key holds those
    // 4-gram, the key at another "/" whose 4-grams are about as rare. A key
    // found is one to file: scans look for keys as long as the longest
    // found, and for tail keys of its length.
    bool KeyHolding(const char* pattern, std::size_t gramEnd, const std::uint32_t* counts,
                    std::uint64_t& hash);

    // Makes the table for the nonzero hashes of filed[0, entries): each
    // key's entries get places in the candidates from first on, by key; the
    // number of places goes to used. Place(hash) then gives the next place of
    // that key's, in the order of calls; Placed(hint) ends the placing, each
    // slot keeping hint(first) of where its entries start.
    bool File(const PodArray<std::uint64_t>& filed, std::size_t entries, std::uint32_t first,
              std::uint32_t& used);
    std::uint32_t Place(std::uint64_t hash);
    template <typename Hint> void Placed(Hint hint)
    {
        m_placed.Clear();
        for (std::size_t s = 0; s + 1 < m_slots.Count(); ++s) {
            if (m_slots[s].check != 0) {
                m_slots[s].hint = hint(m_slots[s].first);
            }
        }
    }

    // Keys of a URL that the filter lets through: their slots are asked for
    // when they are found and read once the scan has done other work, so
    // that the reads of several keys' slots, and of what they lead to,
    // overlap. A key found when all places are taken is visited at once.
    static constexpr std::size_t kHeldKeysMost = 8;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): only the first count are read
    struct HeldKeys {
        std::uint64_t hashes[kHeldKeysMost];
        std::uint32_t slots[kHeldKeysMost]; // once located, of the keys filed
        std::size_t count = 0;
    };

    // Finds the keys of url that may be filed, once per place where url
    // holds them, into held; visit(slot, first, count, hint) for those that
    // find held full. Allocates nothing.
    template <typename Visit>
    void FindHeldKeys(const SlashedText& url, HeldKeys& held, Visit visit) const;
    // The same for a and b at once, in one walk over url: both drew their
    // coefficients from one seed (SameHash).
    template <typename VisitA, typename VisitB>
    static void FindHeldKeysOfBoth(const SegmentIndex& a, const SegmentIndex& b,
                                   const SlashedText& url, HeldKeys& heldA, HeldKeys& heldB,
                                   VisitA visitA, VisitB visitB);
    // Reads the slots of held and keeps those of keys filed, calling
    // ready(hint) with each.
    template <typename Ready> void Locate(HeldKeys& held, Ready ready) const
    {
        std::size_t kept = 0;
        for (std::size_t k = 0; k < held.count; ++k) {
            const std::size_t s = Find(held.hashes[k]);
            if (m_slots[s].check != 0) {
                held.slots[kept++] = static_cast<std::uint32_t>(s);
                ready(m_slots[s].hint);
            }
        }
        held.count = kept;
    }
    // Calls visit(slot, first, count, hint) with each slot Locate kept.
    template <typename Visit> void VisitHeld(const HeldKeys& held, Visit visit) const
    {
        for (std::size_t k = 0; k < held.count; ++k) {
            VisitSlot(held.slots[k], visit);
        }
    }
    // Whether a and b hash keys alike.
    static bool SameHash(const SegmentIndex& a, const SegmentIndex& b)
    {
        return std::memcmp(&a.m_coefficients, &b.m_coefficients, sizeof(a.m_coefficients)) == 0;
    }

    std::size_t MemoryBytes() const { return m_slots.Bytes() + m_filter.Bytes() + m_tails.Bytes(); }

  private:
    // A key of a pattern: its hash and length, where its "/" lies, and
    // whether it starts with "." or "/".
    struct FoundKey {
        std::uint64_t hash;
        std::size_t length;
        std::size_t slash;
        bool delimited;
    };
    // KeyHolding's key for the 4-gram alone; false when none.
    bool FindKey(const char* pattern, std::size_t gramEnd, const std::uint32_t* counts,
                 FoundKey& key) const;
    // Makes scans look for key.
    void Hold(const char* pattern, const FoundKey& key);
    // Where the search for hash starts.
    std::size_t Home(std::uint64_t hash) const
    {
        return static_cast<std::size_t>(hash >> 32) & (m_slots.Count() - 2);
    }
    // The slot of hash, or the free slot where it belongs.
    std::size_t Find(std::uint64_t hash) const
    {
        return ProbeSlot(Home(hash), m_slots.Count() - 2, [&](std::size_t s) {
            return m_slots[s].check == 0 || m_slots[s].check == Check(hash);
        });
    }
    // The low six bits of the byte back bytes before bytes[slash], folded,
    // a "/" read before bytes[0]: letters, digits, ".", "/", "-" and "_"
    // differ there.
    static std::uint32_t ByteBack(const char* bytes, std::size_t slash, std::size_t back)
    {
        return static_cast<std::uint32_t>((slash >= back ? FoldAscii(bytes[slash - back]) : '/') &
                                          63);
    }
    // The three bytes before bytes[slash] as ByteBack gives them, which a
    // scan tests once per "/" for both lists: every key filed holds a
    // 4-gram, so three bytes before its "/". Any value can be a key's:
    // bytes such as "@" and 0x80 give 0.
    static std::uint32_t Ends(const char* bytes, std::size_t slash)
    {
        return ByteBack(bytes, slash, 3) << 12 | ByteBack(bytes, slash, 2) << 6 |
               ByteBack(bytes, slash, 1);
    }
    static std::uint32_t TailHash(std::uint32_t ends) { return ends * 0x9E3779B1u; }
    bool HasTail(std::uint32_t ends) const { return m_tails.HoldsOne(TailHash(ends)); }
    static std::uint32_t Check(std::uint64_t hash)
    {
        return static_cast<std::uint32_t>(hash >> 32) | 1u;
    }
    // A key's word of the filter by the top half of its hash, and its two
    // bits by the bottom half.
    bool FilterHolds(std::uint64_t hash) const
    {
        return m_filter.Holds(static_cast<std::uint32_t>(hash >> 32),
                              BitFilter::TwoBits(static_cast<std::uint32_t>(hash)));
    }
    std::uint32_t Count(std::size_t s) const { return m_slots[s + 1].first - m_slots[s].first; }
    template <typename Visit> void VisitSlot(std::size_t s, Visit& visit) const
    {
        visit(s, m_slots[s].first, Count(s), m_slots[s].hint);
    }
    // Puts a key of length bytes and this hash into held, its slot asked
    // for, if the filter holds it: a key that does not start with "." or
    // "/" only where tail keys of its length are.
    template <typename Visit>
    void Probe(std::uint64_t hash, std::size_t length, bool delimited, HeldKeys& held,
               Visit& visit) const
    {
        if (length > m_longest || (!delimited && ((m_tailLengths >> (length - 1)) & 1u) == 0)) {
            return;
        }
        if (!FilterHolds(hash)) {
            return;
        }
        if (held.count == kHeldKeysMost) {
            const std::size_t s = Find(hash);
            if (m_slots[s].check != 0) {
                VisitSlot(s, visit);
            }
            return;
        }
#ifdef __GNUC__
        __builtin_prefetch(&m_slots[Home(hash)]);
#endif
        held.hashes[held.count++] = hash;
    }
    // Calls walk(slash) with each "/" of url, and the one made to end it,
    // where tails(bytes, slash) says a filed key may end.
    template <typename Tails, typename Walk>
    static void ForEachKeyEnd(const SlashedText& url, Tails tails, Walk walk);

    SegmentCoefficients m_coefficients{};
    PodArray<Slot> m_slots;
    PodArray<std::uint32_t> m_placed; // while filing: entries placed by slot
    BitFilter m_filter;               // two bits of each filed key
    // A bit for the three bytes before each filed key's last "/", by their
    // TailHash: a scan walks back from a "/" only after one of those.
    BitFilter m_tails;
    std::size_t m_longest = 0;       // of the keys filed
    std::uint64_t m_tailLengths = 0; // bit k: tail keys of k + 1 bytes are filed
};

template <typename Tails, typename Walk>
void SegmentIndex::ForEachKeyEnd(const SlashedText& url, Tails tails, Walk walk)
{
    const char* const end = url.bytes + url.length;
    for (const char* at = url.bytes; at != end;) {
        const void* slash = std::memchr(at, '/', static_cast<std::size_t>(end - at));
        if (slash == nullptr) {
            break;
        }
        const std::size_t q = static_cast<std::size_t>(static_cast<const char*>(slash) - url.bytes);
        if (tails(url.bytes, q)) {
            walk(q);
        }
        at = url.bytes + q + 1;
    }
    if (url.size > url.length && tails(url.bytes, url.length)) {
        walk(url.length);
    }
}

template <typename Visit>
void SegmentIndex::FindHeldKeys(const SlashedText& url, HeldKeys& held, Visit visit) const
{
    if (m_slots.Count() == 0) {
        return;
    }
    const auto probe = [&](std::uint64_t hash, std::size_t length, bool delimited) {
        Probe(hash, length, delimited, held, visit);
    };
    const auto tails = [&](const char* bytes, std::size_t slash) {
        return HasTail(Ends(bytes, slash));
    };
    ForEachKeyEnd(url, tails, [&](std::size_t slash) {
        ForEachKeyEndingAt<false>(m_coefficients, url.bytes, slash, m_longest, m_tailLengths,
                                  probe);
    });
}

template <typename VisitA, typename VisitB>
void SegmentIndex::FindHeldKeysOfBoth(const SegmentIndex& a, const SegmentIndex& b,
                                      const SlashedText& url, HeldKeys& heldA, HeldKeys& heldB,
                                      VisitA visitA, VisitB visitB)
{
    if (a.m_slots.Count() == 0 || b.m_slots.Count() == 0) {
        a.FindHeldKeys(url, heldA, visitA);
        b.FindHeldKeys(url, heldB, visitB);
        return;
    }
    const std::size_t longest = a.m_longest > b.m_longest ? a.m_longest : b.m_longest;
    const std::uint64_t tailLengths = a.m_tailLengths | b.m_tailLengths;
    const auto probe = [&](std::uint64_t hash, std::size_t length, bool delimited) {
        a.Probe(hash, length, delimited, heldA, visitA);
        b.Probe(hash, length, delimited, heldB, visitB);
    };
    const auto tails = [&](const char* bytes, std::size_t slash) {
        const std::uint32_t ends = Ends(bytes, slash);
        return a.HasTail(ends) || b.HasTail(ends);
    };
    ForEachKeyEnd(url, tails, [&](std::size_t slash) {
        ForEachKeyEndingAt<false>(a.m_coefficients, url.bytes, slash, longest, tailLengths, probe);
    });
}

} // namespace pelorin

#endif // PELORIN_SEGMENT_INDEX_H
