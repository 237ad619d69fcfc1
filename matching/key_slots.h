// KeySlots: values filed by hashes in one compact array of slots, for the
// prepared lookalike tests, whose memory must stay small per entry.
#ifndef PELORIN_KEY_SLOTS_H
#define PELORIN_KEY_SLOTS_H

#include <cstddef>
#include <cstdint>

#include "pod_array.h"

namespace pelorin {

// Values filed by a 64-bit hash, several under one key when need be,
// in one array of slots that keeps a part of the hash to tell keys apart;
// what a lookup gives is a candidate to check.
class KeySlots {
  public:
    struct Keyed {
        std::uint64_t key;
        std::uint32_t value;
    };

    KeySlots() = default;
    ~KeySlots() = default;
    KeySlots(const KeySlots&) = delete;
    KeySlots& operator=(const KeySlots&) = delete;

    // Files the pairs (count of them); false when memory is short.
    bool Build(const Keyed* pairs, std::size_t count);
    void Clear()
    {
        m_slots.Clear();
        m_homes = 0;
    }

    // Calls found(value) for each value filed under key, until it answers false.
    template <typename Found> void Find(std::uint64_t key, Found found) const
    {
        if (m_homes == 0) {
            return;
        }
        const std::uint32_t check = Check(key);
        const std::size_t home = Home(check);
        const std::size_t slots = m_slots.Count();
        // The slots hold their keys in the order of their homes: past the
        // first whose home lies beyond this key's, none is this key's.
        for (std::size_t slot = home; slot < slots && m_slots[slot].check != 0; ++slot) {
            const std::uint32_t held = m_slots[slot].check;
            if (held == check) {
                if (!found(m_slots[slot].value)) {
                    return;
                }
            } else if (Home(held) > home) {
                return;
            }
        }
    }

    std::size_t MemoryBytes() const { return m_slots.Bytes(); }

  private:
    struct Slot {
        std::uint32_t check; // 0: empty
        std::uint32_t value;
    };
    // Keys that differ in their low bits alone (a label group's number
    // added) are spread over all bits first.
    static std::uint64_t Mixed(std::uint64_t key)
    {
        key ^= key >> 31;
        key *= 0xBF58476D1CE4E5B9ULL;
        return key ^ (key >> 29);
    }
    static std::uint32_t Check(std::uint64_t key)
    {
        return static_cast<std::uint32_t>(Mixed(key) >> 33) | 0x80000000u;
    }
    // A key's first slot, by the top bits of its check, so that a slot's
    // home is known from the check it holds.
    std::size_t Home(std::uint32_t check) const
    {
        return static_cast<std::size_t>((std::uint64_t{check & 0x7FFFFFFFu} * m_homes) >> 31);
    }

    PodArray<Slot> m_slots; // m_homes of them, then those that runs spill into
    std::size_t m_homes = 0;
};

// A map from 64-bit keys to values for building the tables: open
// addressing with the whole key kept.
class BuildMap {
  public:
    // Room for count keys; false when memory is short.
    bool Reset(std::size_t count);
    // The value of key; when it has none, value is filed and *added set.
    std::uint32_t FindOrAdd(std::uint64_t key, std::uint32_t value, bool* added);

  private:
    PodArray<std::uint64_t> m_keys;
    PodArray<std::uint32_t> m_values;
    PodArray<unsigned char> m_used;
};

} // namespace pelorin

#endif // PELORIN_KEY_SLOTS_H
