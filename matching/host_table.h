// HostTable: the host entries of an allow or block list, filed by a keyed
// hash of their value in the form hosts are compared in (HostValueForm).
// A host entry matches a URL whose host (UrlHost) is its value or a
// subdomain of it, so a scan looks up the host and each of its parent
// names, one lookup per label whatever the number of entries, and the
// hashes of all of them come from one walk back over the host. A filter
// turns most names away before the table is read.
#ifndef PELORIN_HOST_TABLE_H
#define PELORIN_HOST_TABLE_H

#include <cstddef>
#include <cstdint>

#include "bit_filter.h"
#include "list_hash_key.h"
#include "pod_array.h"
#include "rule_list.h"
#include "url_host.h"

namespace pelorin {

class HostTable {
  public:
    HostTable() = default;
    ~HostTable() = default;
    HostTable(const HostTable&) = delete;
    HostTable& operator=(const HostTable&) = delete;

    // Files the host entries of list, with the coefficients of the hash
    // drawn from key. False when memory is short; the table is then empty.
    bool Build(const RuleList& list, const ListHashKey& key);
    void Clear();
    bool Empty() const { return m_slots.Count() == 0; }

    // The index of the first host entry in list order that the host (a
    // UrlHost form and its bytes) matches, if it comes before before;
    // before otherwise. Allocates nothing; calls may overlap.
    std::uint32_t First(const UrlHostForm& form, const char* host, std::uint32_t before) const;

    // The slot of a table of size slots where text (a form) is looked up
    // first with key: for tests that try to pile forms onto one slot.
    static std::size_t HomeSlot(const ListHashKey& key, const char* text, std::size_t length,
                                std::size_t size);

    std::size_t MemoryBytes() const
    {
        return m_slots.Bytes() + m_values.Bytes() + m_filter.Bytes() + m_coefficients.Bytes();
    }

  private:
    struct Slot {
        std::uint32_t hash;   // the top bits of the form's HostHash
        std::uint32_t entry;  // index + 1; 0 for a free slot
        std::uint32_t value;  // where the form lies in m_values, or its entry in m_text
        std::uint32_t length; // of the form, and whether it lies in m_text (the top bit)
    };
    // A parent name of a host: where it starts, and its hash.
    struct Name {
        std::size_t start;
        std::uint64_t hash;
    };
    // Names a lookup asks for at once: most hosts have fewer labels.
    static constexpr std::size_t kNamesAtOnce = 8;

    // A multilinear sum of the bytes of text, each counted from its end and
    // plus one, with the secret coefficients: strongly universal, and the
    // sum of a name is the sum of its parent and the bytes before it.
    std::uint64_t Hash(const char* text, std::size_t length) const;
    // Whether held is the form (length bytes) of top-half hash hash.
    bool Holds(const Slot& held, std::uint32_t hash, const char* form, std::size_t length) const;
    const Slot* Find(std::uint64_t hash, const char* name, std::size_t length) const;
    // The first entry before before among the count names of host (length
    // bytes).
    std::uint32_t Lookup(const Name* names, std::size_t count, const char* host, std::size_t length,
                         std::uint32_t before) const;

    PodArray<Slot> m_slots;
    // The forms of filed addresses, one after another; a name's form is its
    // entry's text in the list (m_text) with letters upper-cased, compared
    // there, where a match reads the entry anyway.
    PodArray<char> m_values;
    const char* m_text = nullptr;
    BitFilter m_filter; // two bits of each filed form's hash
    // One coefficient for each byte of the longest form filed, counted from
    // the end: a longer name matches no entry and is not hashed.
    PodArray<std::uint64_t> m_coefficients;
    // The length of the shortest form filed: a shorter name is not looked up.
    std::size_t m_shortest = 0;
};

} // namespace pelorin

#endif // PELORIN_HOST_TABLE_H
