// The table of host entries: their forms filed by a multilinear hash, and the lookups of a host and
// its parent names.
#include "host_table.h"

#include <cstring>

#include "hash_table.h"
#include "text.h"

namespace pelorin {

namespace {

// The least bits of the filter.
const std::size_t kFilterLeastBits = std::size_t{1} << 12;

// Bits of filter for each form filed. Every name of every URL's host is
// asked of the filter and most are not there, so half the usual room pays:
// a filter that stays in the cache saves more than the few more slots its
// extra false matches read.
const std::size_t kFilterBitsPerForm = 8;

// The longest value that can match: a host of a URL's first
// kUrlHostWindowBytes bytes, and the one trailing dot a value may add.
const std::size_t kLongestValue = kUrlHostWindowBytes + 1;

template <typename T> void Prefetch(const T* address)
{
#ifdef __GNUC__
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

// The bits of a multilinear sum that its low coefficient bits do not
// decide: the slot and its check by the top half, the filter's two bits by
// the bits below it.
std::uint32_t TopHalf(std::uint64_t hash)
{
    return static_cast<std::uint32_t>(hash >> 32);
}

std::uint32_t FilterBits(std::uint64_t hash)
{
    return BitFilter::TwoBits(static_cast<std::uint32_t>(hash >> 16));
}

std::uint64_t HostByte(char byte)
{
    return static_cast<std::uint64_t>(static_cast<unsigned char>(byte)) + 1;
}

// The coefficients of the hash from the key's seed, by splitmix64: the seed
// is secret, and so are the coefficients.
void MakeCoefficients(std::uint64_t seed, std::uint64_t* coefficients, std::size_t count)
{
    for (std::size_t d = 0; d < count; ++d) {
        std::uint64_t z = (seed += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        coefficients[d] = z ^ (z >> 31);
    }
}

// The form of entry index of list into form (kLongestValue +
// kHostValueSlack bytes); length 0 for an entry that never matches.
UrlHostForm FormOf(const RuleList& list, std::size_t index, char* form)
{
    const std::size_t length = list.LengthAt(index);
    if (length > kLongestValue) {
        return UrlHostForm{};
    }
    const UrlHostForm held = HostValueForm(list.At(index), length, form);
    return held.length <= kUrlHostWindowBytes ? held : UrlHostForm{};
}

// Whether the form of entry index (a name, whose form is its text with
// letters upper-cased and one trailing dot dropped) is compared in the
// list's text rather than in a copy: read there, it is also the text a
// match copies out.
bool FormIsText(const RuleList& list, std::size_t index, const UrlHostForm& form)
{
    return form.kind == HOST_DOMAIN &&
           static_cast<std::size_t>(list.At(index) - list.At(0)) <= 0xFFFFFFFFu;
}

// Whether text, folded, is upper (length bytes, letters upper-cased).
bool FoldsTo(const char* text, const char* upper, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        if (FoldAscii(text[i]) != upper[i]) {
            return false;
        }
    }
    return true;
}

// The flag of a slot's length that says its form is compared in the list's
// text.
constexpr std::uint32_t kFormIsText = 0x80000000u;

} // namespace

void HostTable::Clear()
{
    m_slots.Clear();
    m_values.Clear();
    m_filter.Clear();
    m_coefficients.Clear();
    m_shortest = 0;
    m_text = nullptr;
}

bool HostTable::Holds(const Slot& held, std::uint32_t hash, const char* form,
                      std::size_t length) const
{
    if (held.hash != hash || (held.length & ~kFormIsText) != length) {
        return false;
    }
    return (held.length & kFormIsText) != 0
               ? FoldsTo(m_text + held.value, form, length)
               : std::memcmp(m_values.Data() + held.value, form, length) == 0;
}

std::uint64_t HostTable::Hash(const char* text, std::size_t length) const
{
    std::uint64_t hash = 0;
    for (std::size_t distance = 0; distance < length; ++distance) {
        hash += m_coefficients[distance] * HostByte(text[length - 1 - distance]);
    }
    return hash;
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
    std::size_t longest = 0;
    std::size_t shortest = kLongestValue;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const UrlHostForm held = list.IsHost(i) ? FormOf(list, i, form) : UrlHostForm{};
        const std::size_t length = held.length;
        filed += length != 0 ? 1 : 0;
        bytes += FormIsText(list, i, held) ? 0 : length;
        longest = length > longest ? length : longest;
        shortest = length != 0 && length < shortest ? length : shortest;
        if (bytes > 0xFFFFFFFFu) {
            return false;
        }
    }
    if (filed == 0) {
        return true;
    }
    const std::size_t size = HashTableSize(filed);
    if (size == 0 || !m_slots.Reset(size) || !m_values.Reset(bytes) ||
        !m_filter.Reset(filed, kFilterLeastBits, BitFilter::kMostBits, kFilterBitsPerForm) ||
        !m_coefficients.Reset(longest)) {
        Clear();
        return false;
    }
    MakeCoefficients(key.hostSeed, m_coefficients.Data(), longest);
    m_shortest = shortest;
    m_text = list.At(0);
    std::size_t used = 0;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const UrlHostForm held = list.IsHost(i) ? FormOf(list, i, form) : UrlHostForm{};
        const std::size_t length = held.length;
        if (length == 0) {
            continue;
        }
        const std::uint64_t hash = Hash(form, length);
        m_filter.Add(TopHalf(hash), FilterBits(hash));
        // An equal form already filed has a smaller index, which wins.
        Slot& slot = m_slots[ProbeSlot(TopHalf(hash), size - 1, [&](std::size_t s) {
            return m_slots[s].entry == 0 || Holds(m_slots[s], TopHalf(hash), form, length);
        })];
        if (slot.entry != 0) {
            continue;
        }
        slot = Slot{TopHalf(hash), static_cast<std::uint32_t>(i + 1), 0,
                    static_cast<std::uint32_t>(length)};
        if (FormIsText(list, i, held)) {
            slot.value = static_cast<std::uint32_t>(list.At(i) - m_text);
            slot.length |= kFormIsText;
        } else {
            std::memcpy(m_values.Data() + used, form, length);
            slot.value = static_cast<std::uint32_t>(used);
            used += length;
        }
    }
    return true;
}

std::size_t HostTable::HomeSlot(const ListHashKey& key, const char* text, std::size_t length,
                                std::size_t size)
{
    std::uint64_t hash = 0;
    std::uint64_t coefficient = 0;
    for (std::size_t distance = 0; distance < length; ++distance) {
        MakeCoefficients(key.hostSeed + distance * 0x9E3779B97F4A7C15u, &coefficient, 1);
        hash += coefficient * HostByte(text[length - 1 - distance]);
    }
    return TopHalf(hash) & (size - 1);
}

const HostTable::Slot* HostTable::Find(std::uint64_t hash, const char* name,
                                       std::size_t length) const
{
    const Slot& slot = m_slots[ProbeSlot(TopHalf(hash), m_slots.Count() - 1, [&](std::size_t s) {
        return m_slots[s].entry == 0 || Holds(m_slots[s], TopHalf(hash), name, length);
    })];
    return slot.entry != 0 ? &slot : nullptr;
}

std::uint32_t HostTable::Lookup(const Name* names, std::size_t count, const char* host,
                                std::size_t length, std::uint32_t before) const
{
    // The filter's words of every name are asked for at once, so that their
    // reads overlap, then the slots of the names it holds.
    const BitFilterView filter = m_filter.View();
    for (std::size_t n = 0; n < count; ++n) {
        Prefetch(filter.words + filter.Word(TopHalf(names[n].hash)));
    }
    Name held[kNamesAtOnce];
    std::size_t kept = 0;
    for (std::size_t n = 0; n < count; ++n) {
        if (filter.Holds(TopHalf(names[n].hash), FilterBits(names[n].hash))) {
            Prefetch(m_slots.Data() + (TopHalf(names[n].hash) & (m_slots.Count() - 1)));
            held[kept++] = names[n];
        }
    }
    for (std::size_t n = 0; n < kept; ++n) {
        const Slot* found = Find(held[n].hash, host + held[n].start, length - held[n].start);
        if (found != nullptr && found->entry - 1 < before) {
            before = found->entry - 1;
        }
    }
    return before;
}

std::uint32_t HostTable::First(const UrlHostForm& form, const char* host,
                               std::uint32_t before) const
{
    if (Empty() || form.kind == HOST_NONE || form.length == 0) {
        return before;
    }
    // An address is looked up whole, a name at each label from its end on,
    // from the shortest form filed to the longest.
    const std::size_t length = form.length;
    const std::size_t reach = length < m_coefficients.Count() ? length : m_coefficients.Count();
    if (form.kind != HOST_DOMAIN) {
        if (reach != length || length < m_shortest) {
            return before;
        }
        const Name whole{0, Hash(host, length)};
        return Lookup(&whole, 1, host, length, before);
    }
    // A dot ends the name that its label begins, whose hash is the sum so
    // far: each byte is read once.
    Name names[kNamesAtOnce];
    std::size_t count = 0;
    std::uint64_t hash = 0;
    for (std::size_t distance = 0; distance < reach; ++distance) {
        const char byte = host[length - 1 - distance];
        if (byte == '.' && distance >= m_shortest) {
            names[count++] = Name{length - distance, hash};
            if (count == kNamesAtOnce) {
                before = Lookup(names, count, host, length, before);
                count = 0;
            }
        }
        hash += m_coefficients[distance] * HostByte(byte);
    }
    if (reach >= m_shortest && (reach == length || host[length - 1 - reach] == '.')) {
        names[count++] = Name{length - reach, hash};
    }
    return Lookup(names, count, host, length, before);
}

} // namespace pelorin
