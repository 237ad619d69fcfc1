// BitFilter: the one kind of filter the prepared tables keep beside them, a
// Bloom filter in which each key sets its bits in one 32-bit word, so that a
// probe reads one word. Most lookups a scan would make are of keys no table
// holds; the filter turns them away without touching the table.
#ifndef PELORIN_BIT_FILTER_H
#define PELORIN_BIT_FILTER_H

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "pod_array.h"

namespace pelorin {

// A filter as a scan reads it: a pointer and a shift, which the compiler
// keeps in registers across a loop of probes.
struct BitFilterView {
    const std::uint32_t* words;
    unsigned shift; // 32 less the bits of a word's number

    // The word that wordHash names, by its top bits.
    std::size_t Word(std::uint32_t wordHash) const { return wordHash >> shift; }
    bool Holds(std::uint32_t wordHash, std::uint32_t bits) const
    {
        return (words[Word(wordHash)] & bits) == bits;
    }
};

// Each key sets two bits (TwoBits, Add, Holds) or one (AddOne, HoldsOne).
class BitFilter {
  public:
    static constexpr std::size_t kMostBits = std::size_t{1} << 31;

    BitFilter() = default;
    ~BitFilter() = default;
    BitFilter(const BitFilter&) = delete;
    BitFilter& operator=(const BitFilter&) = delete;

    // Empties the filter and sizes it for keys: bitsPerKey bits of room
    // each, a power of two from leastBits (a power of two, at least 64) up to
    // mostBits. False when memory is short; the filter is then empty.
    bool Reset(std::size_t keys, std::size_t leastBits, std::size_t mostBits = kMostBits,
               std::size_t bitsPerKey = 16)
    {
        assert(leastBits >= 64 && mostBits <= kMostBits);
        std::size_t bits = leastBits;
        while (bits < mostBits && bits / bitsPerKey < keys) {
            bits *= 2;
        }
        m_shift = 32;
        for (std::size_t words = bits / 32; words > 1; words /= 2) {
            --m_shift;
        }
        m_bitShift = m_shift - 5;
        return m_words.Reset(bits / 32);
    }
    void Clear()
    {
        m_words.Clear();
        m_shift = 32;
        m_bitShift = 27;
    }
    bool Empty() const { return m_words.Count() == 0; }

    // Two bits of a word, by the top ten bits of h.
    static std::uint32_t TwoBits(std::uint32_t h)
    {
        return (1u << (h >> 27)) | (1u << ((h >> 22) & 31u));
    }
    void Add(std::uint32_t wordHash, std::uint32_t bits) { m_words[View().Word(wordHash)] |= bits; }
    bool Holds(std::uint32_t wordHash, std::uint32_t bits) const
    {
        assert(!Empty());
        return View().Holds(wordHash, bits);
    }
    // The same for keys of one bit, the one that the top bits of h name in
    // the whole filter.
    void AddOne(std::uint32_t h)
    {
        const std::uint32_t bit = h >> (m_shift - 5);
        m_words[bit / 32] |= 1u << (bit % 32);
    }
    bool HoldsOne(std::uint32_t h) const
    {
        assert(!Empty());
        const std::uint32_t bit = h >> m_bitShift;
        return ((m_words[bit / 32] >> (bit % 32)) & 1u) != 0;
    }
    BitFilterView View() const { return BitFilterView{m_words.Data(), m_shift}; }
    std::size_t Bytes() const { return m_words.Bytes(); }

  private:
    PodArray<std::uint32_t> m_words;
    unsigned m_shift = 32;    // 32 less the bits of a word's number
    unsigned m_bitShift = 27; // 32 less the bits of a bit's number
};

} // namespace pelorin

#endif // PELORIN_BIT_FILTER_H
