// The size of the filters of the prepared lists: two bits of each entry in
// one of the filter's words, which the top bits of a 32-bit product name.
#ifndef PELORIN_BIT_FILTER_H
#define PELORIN_BIT_FILTER_H

#include <cstddef>
#include <cstdint>

#include "pod_array.h"

namespace pelorin {

// Makes filter a cleared filter of 16 bits per entry, a power of two from
// leastBits (a power of two, at least 64) up to 2^31, and shift what a
// 32-bit product is shifted right by to name one of its words. False when
// memory is short.
inline bool ResetBitFilter(std::size_t entries, std::size_t leastBits,
                           PodArray<std::uint32_t>& filter, unsigned& shift)
{
    constexpr std::size_t kBitsPerEntry = 16;
    constexpr std::size_t kMostBits = std::size_t{1} << 31;
    std::size_t bits = leastBits;
    while (bits < entries * kBitsPerEntry && bits < kMostBits) {
        bits *= 2;
    }
    shift = 32;
    for (std::size_t words = bits / 32; words > 1; words /= 2) {
        --shift;
    }
    return filter.Reset(bits / 32);
}

} // namespace pelorin

#endif // PELORIN_BIT_FILTER_H
