// The compact slot tables of the prepared lookalike tests, and the map that builds them.
#include "key_slots.h"

namespace pelorin {

bool KeySlots::Build(const Keyed* pairs, std::size_t count)
{
    Clear();
    if (count == 0) {
        return true;
    }
    // At most eight slots in nine used (the order of homes keeps the runs
    // that a lookup reads short); a slot's number fits 32 bits.
    if (count > 0xC0000000u) {
        return false;
    }
    // Room past the last home for the runs that spill over it, which the
    // array grows for when it is short and gives up when it is not used.
    constexpr std::size_t kSpill = 64;
    const std::size_t homes = count + count / 8 + 1;
    if (!m_slots.Reset(homes + kSpill)) {
        return false;
    }
    m_homes = homes;
    std::size_t used = homes;
    for (std::size_t i = 0; i < count; ++i) {
        // Robin Hood placement: a key passes those of its home or before and
        // takes the place of the first whose home lies beyond, which moves
        // on the same way, so that the slots stay in the order of homes.
        Slot moving = {Check(pairs[i].key), pairs[i].value};
        std::size_t slot = Home(moving.check);
        for (;; ++slot) {
            if (slot == m_slots.Count()) {
                const Slot empty = {0, 0};
                if (!m_slots.Append(&empty, 1)) {
                    Clear();
                    return false;
                }
            }
            Slot& held = m_slots.Data()[slot];
            if (held.check == 0) {
                held = moving;
                used = slot + 1 > used ? slot + 1 : used;
                break;
            }
            if (Home(held.check) > Home(moving.check)) {
                const Slot passed = held;
                held = moving;
                moving = passed;
            }
        }
    }
    m_slots.SetCount(used);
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
