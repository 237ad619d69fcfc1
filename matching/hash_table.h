// The open-addressing tables of the prepared lists: sizes that are powers of
// two, at most half full, searched by linear probing from a keyed home slot.
#ifndef PELORIN_HASH_TABLE_H
#define PELORIN_HASH_TABLE_H

#include <cstddef>

#include "pod_array.h"

namespace pelorin {

// The smallest power of two that is at least twice count, so that an open
// hash table stays at most half full; 0 when it cannot be represented.
inline std::size_t HashTableSize(std::size_t count)
{
    std::size_t size = 16;
    while (size / 2 < count) {
        if (size > kMaxSize / 4) {
            return 0;
        }
        size *= 2;
    }
    return size;
}

// The first slot from home on, wrapping within mask (a table's size less
// one), where found(slot) holds: the key's own slot or a free one. A table
// at most half full always has a free slot to end the search.
template <typename Found> std::size_t ProbeSlot(std::size_t home, std::size_t mask, Found found)
{
    std::size_t slot = home & mask;
    while (!found(slot)) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

} // namespace pelorin

#endif // PELORIN_HASH_TABLE_H
