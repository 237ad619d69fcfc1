// LiteralTable: the entries of an allow or block list that hold no "*" or
// "?", filed by a keyed hash of their letter-folded text. Such an entry
// matches a URL only by being equal to it, letter case aside (both made to
// end with "/"), as written or once "http://" is put in front; so a URL is
// answered by at most two lookups, whatever the number of entries. A filter
// of what equal texts share (size, and the bytes at either end and in the
// middle) turns most URLs away before their hash is worked out.
#ifndef PELORIN_LITERAL_TABLE_H
#define PELORIN_LITERAL_TABLE_H

#include <cstddef>
#include <cstdint>

#include "bit_filter.h"
#include "list_hash_key.h"
#include "pod_array.h"
#include "rule_list.h"
#include "text.h"

namespace pelorin {

// Whether entry (length bytes) holds no wildcard.
bool IsLiteralEntry(const char* entry, std::size_t length);

// A URL's literal hashes as written and past "http://", each worked out at
// its first need and kept for the next list of the same key, and its
// filter signatures, which no key changes. One per scan, on its stack.
struct UrlLiteralHashes {
    const ListHashKey* key = nullptr;
    std::uint64_t full[2] = {};
    bool known[2] = {};
    std::uint32_t signatures[2] = {};
    bool signatureKnown[2] = {};

    std::uint32_t Signature(const SlashedText& url, std::size_t offset);
    std::uint64_t Of(const ListHashKey& listKey, const SlashedText& url, std::size_t offset);
};

class LiteralTable {
  public:
    struct Slot {
        std::uint32_t hash;  // the top bits of the entry's LiteralHash
        std::uint32_t entry; // index + 1; 0 for a free slot
        const char* text;    // the entry's, so that a scan reads no more of the list
    };
    // An entry a URL equals: its index, its text, and the MatchForm.
    struct Hit {
        std::uint32_t index;
        const char* text;
        int form;
    };

    LiteralTable() = default;
    ~LiteralTable() = default;
    LiteralTable(const LiteralTable&) = delete;
    LiteralTable& operator=(const LiteralTable&) = delete;

    // Files the literals literal entries of list (its host entries aside),
    // which must stay alive and unchanged while the table is used. False
    // when memory is short.
    bool Build(const RuleList& list, std::size_t literals, const ListHashKey& key);
    void Clear();

    // The first literal entry in list order that url equals, as written or
    // with "http://" in front; false when none does. key is the one the table
    // was built with. Allocates nothing; calls may overlap.
    bool Match(const SlashedText& url, const ListHashKey& key, UrlLiteralHashes& hashes,
               Hit& hit) const;

    std::size_t MemoryBytes() const { return m_slots.Bytes() + m_filter.Bytes(); }

  private:
    const Slot* Find(const SlashedText& url, std::size_t offset, const ListHashKey& key,
                     UrlLiteralHashes& hashes) const;

    PodArray<Slot> m_slots;
    std::size_t m_longest = 0; // made to end with "/"
    // Two bits of each entry's signature: most URLs are told from every
    // literal entry without their hash.
    BitFilter m_filter;
};

} // namespace pelorin

#endif // PELORIN_LITERAL_TABLE_H
