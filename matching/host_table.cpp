// The table of host entries: their forms filed by HostHash, and the lookups of a host and its
// parent names.
#include "host_table.h"

#include <cstring>

#include "hash_table.h"

namespace pelorin {

namespace {

// The least bits of the filter.
const std::size_t kFilterLeastBits = std::size_t{1} << 12;

// The longest value that can match: a host of a URL's first
// kUrlHostWindowBytes bytes, and the one trailing dot a value may add.
const std::size_t kLongestValue = kUrlHostWindowBytes + 1;

// The filter's word by the top bits of a hash, its two bits by the low ones.
std::uint32_t WordHash(std::uint64_t hash)
{
    return static_cast<std::uint32_t>(hash >> 29);
}

std::uint32_t FilterBits(std::uint64_t hash)
{
    return BitFilter::TwoBits(static_cast<std::uint32_t>(hash));
}

// The form of entry index of list into form (kLongestValue +
// kHostValueSlack bytes); its length, or 0 for an entry that never matches.
std::size_t FormOf(const RuleList& list, std::size_t index, char* form)
{
    const std::size_t length = list.LengthAt(index);
    if (length > kLongestValue) {
        return 0;
    }
    const std::size_t size = HostValueForm(list.At(index), length, form).length;
    return size <= kUrlHostWindowBytes ? size : 0;
}

} // namespace

void HostTable::Clear()
{
    m_slots.Clear();
    m_values.Clear();
    m_filter.Clear();
}

bool HostTable::Build(const RuleList& list, const ListHashKey& key)
{
    Clear();
    if (list.HostCount() == 0) {
        return true;
    }
    char form[kLongestValue + kHostValueSlack];
    std::size_t filed = 0;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const std::size_t length = list.IsHost(i) ? FormOf(list, i, form) : 0;
        filed += length != 0 ? 1 : 0;
        bytes += length;
        if (bytes > 0xFFFFFFFFu) {
            return false;
        }
    }
    if (filed == 0) {
        return true;
    }
    const std::size_t size = HashTableSize(filed);
    if (size == 0 || !m_slots.Reset(size) || !m_values.Reset(bytes) ||
        !m_filter.Reset(filed, kFilterLeastBits)) {
        Clear();
        return false;
    }
    std::size_t used = 0;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const std::size_t length = list.IsHost(i) ? FormOf(list, i, form) : 0;
        if (length == 0) {
            continue;
        }
        const std::uint64_t hash = HostHash(key, form, length);
        m_filter.Add(WordHash(hash), FilterBits(hash));
        // An equal form already filed has a smaller index, which wins.
        Slot& slot =
            m_slots[ProbeSlot(static_cast<std::size_t>(hash), size - 1, [&](std::size_t s) {
                const Slot& held = m_slots[s];
                return held.entry == 0 ||
                       (held.hash == WordHash(hash) && held.length == length &&
                        std::memcmp(m_values.Data() + held.value, form, length) == 0);
            })];
        if (slot.entry == 0) {
            std::memcpy(m_values.Data() + used, form, length);
            slot = Slot{WordHash(hash), static_cast<std::uint32_t>(i + 1),
                        static_cast<std::uint32_t>(used), static_cast<std::uint32_t>(length)};
            used += length;
        }
    }
    return true;
}

const HostTable::Slot* HostTable::Find(std::uint64_t hash, const char* name,
                                       std::size_t length) const
{
    if (!m_filter.Holds(WordHash(hash), FilterBits(hash))) {
        return nullptr;
    }
    const Slot& slot =
        m_slots[ProbeSlot(static_cast<std::size_t>(hash), m_slots.Count() - 1, [&](std::size_t s) {
            const Slot& held = m_slots[s];
            return held.entry == 0 ||
                   (held.hash == WordHash(hash) && held.length == length &&
                    std::memcmp(m_values.Data() + held.value, name, length) == 0);
        })];
    return slot.entry != 0 ? &slot : nullptr;
}

std::uint32_t HostTable::First(const UrlHostForm& form, const char* host, const ListHashKey& key,
                               std::uint32_t before) const
{
    if (Empty() || form.kind == HOST_NONE || form.length == 0) {
        return before;
    }
    // An address is looked up whole; a name at each label from its end on.
    const bool name = form.kind == HOST_DOMAIN;
    std::uint64_t hash = key.hostSeed;
    for (std::size_t i = form.length; i-- > 0;) {
        hash = HostHashStep(key, hash, host[i]);
        if (i != 0 && (!name || host[i - 1] != '.')) {
            continue;
        }
        const Slot* found = Find(hash, host + i, form.length - i);
        if (found != nullptr && found->entry - 1 < before) {
            before = found->entry - 1;
        }
    }
    return before;
}

} // namespace pelorin
