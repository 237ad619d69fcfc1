// Loose words: four bytes of a text with bit 5 of each cleared, so that the
// two cases of a letter meet (and a few other pairs of bytes, which only a
// filter may allow itself). The filters of a prepared list are probed with
// them, keyed by the list's key.
#ifndef PELORIN_LOOSE_WORD_H
#define PELORIN_LOOSE_WORD_H

#include <cstddef>
#include <cstdint>

#include "bit_filter.h"
#include "list_hash_key.h"
#include "text.h"

namespace pelorin {

// Four bytes, the first lowest, as a loose word. One load where the
// processor is little-endian.
inline std::uint32_t LooseWord(const unsigned char* bytes)
{
    return (static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
            static_cast<std::uint32_t>(bytes[2]) << 16 |
            static_cast<std::uint32_t>(bytes[3]) << 24) &
           0xDFDFDFDFu;
}

// The four bytes of text that end at end (3 or more), as LooseWord takes
// them, the "/" made to end the text among them.
inline std::uint32_t LooseWordAt(const SlashedText& text, std::size_t end)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.bytes) + end - 3;
    if (end < text.length) {
        return LooseWord(bytes);
    }
    const unsigned char slashed[4] = {bytes[0], bytes[1], bytes[2], '/'};
    return LooseWord(slashed);
}

// A BitFilter of loose words as a scan probes it: the word by the top bits
// of the word's product with one odd half of the list's filter key, the two
// bits by its product with the other. One cache line per probe.
struct LooseWordFilter {
    BitFilterView view;
    std::uint32_t wordMultiplier;
    std::uint32_t bitMultiplier;

    LooseWordFilter(const BitFilter& filter, const ListHashKey& key)
        : view(filter.View()),
          wordMultiplier(static_cast<std::uint32_t>(key.filterMultiplier) | 1u),
          bitMultiplier(static_cast<std::uint32_t>(key.filterMultiplier >> 32) | 1u)
    {
    }
    std::uint32_t WordHash(std::uint32_t loose) const { return loose * wordMultiplier; }
    std::uint32_t Bits(std::uint32_t loose) const
    {
        return BitFilter::TwoBits(loose * bitMultiplier);
    }
    bool Holds(std::uint32_t loose) const { return view.Holds(WordHash(loose), Bits(loose)); }
    // Adds loose to filter, the one this view reads.
    void AddTo(BitFilter& filter, std::uint32_t loose) const
    {
        filter.Add(WordHash(loose), Bits(loose));
    }
};

} // namespace pelorin

#endif // PELORIN_LOOSE_WORD_H
