// The compact slot tables of the prepared lookalike tests, and the map that builds them.
#include "key_slots.h"

namespace pelorin {

bool KeySlots::Build(const Keyed* pairs, std::size_t count)
{
    Clear();
    if (count == 0) {
        return true;
    }
    // At most four slots in five used; a slot's number fits 32 bits.
    if (count > 0xC0000000u) {
        return false;
    }
    const std::size_t slots = count + count / 4 + 1;
    if (slots == 0 || !m_slots.Reset(slots)) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t slot = Home(pairs[i].key, slots);
        while (m_slots[slot].check != 0) {
            slot = slot + 1 == slots ? 0 : slot + 1;
        }
        m_slots[slot] = {Check(pairs[i].key), pairs[i].value};
    }
    return true;
}

bool BuildMap::Reset(std::size_t count)
{
    std::size_t size = 16;
    while (size < count * 2) {
        if (size > kMaxSize / 4) {
            return false;
        }
        size *= 2;
    }
    return m_keys.Reset(size) && m_values.Reset(size) && m_used.Reset(size);
}

std::uint32_t BuildMap::FindOrAdd(std::uint64_t key, std::uint32_t value, bool* added)
{
    const std::size_t mask = m_keys.Count() - 1;
    std::size_t slot = static_cast<std::size_t>(key ^ (key >> 29)) & mask;
    while (m_used[slot] != 0 && m_keys[slot] != key) {
        slot = (slot + 1) & mask;
    }
    *added = m_used[slot] == 0;
    if (*added) {
        m_used[slot] = 1;
        m_keys[slot] = key;
        m_values[slot] = value;
    }
    return m_values[slot];
}

} // namespace pelorin
