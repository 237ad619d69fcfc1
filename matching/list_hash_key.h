// The secret key of a prepared allow or block list's hashes. Every load
// draws a new one from the system's random source, and every hash of the
// list's tables is a universal family keyed by it, so that no rules file can
// be made to pile its entries into one place of a table: which member of
// each family is used is unknown to whoever wrote the file.
#ifndef PELORIN_LIST_HASH_KEY_H
#define PELORIN_LIST_HASH_KEY_H

#include <cstddef>
#include <cstdint>

#include "text.h"

namespace pelorin {

struct ListHashKey {
    std::uint64_t literalBase;    // of the polynomial over the folded text, 2 to 2^61 - 2
    std::uint64_t literalSeed;    // below 2^61 - 1
    std::uint64_t gramMultiplier; // of the multiply-add-shift over a folded 4-gram
    std::uint64_t gramAddend;
    std::uint64_t filterMultiplier; // odd
    std::uint64_t segmentSeed;      // of the coefficients of SegmentHash
    std::uint64_t hostSeed;         // of the coefficients of a host table's hash
};

// Arithmetic modulo the prime 2^61 - 1, of the polynomial hashes.
constexpr std::uint64_t kPrime61 = (std::uint64_t{1} << 61) - 1;
// x modulo 2^61 - 1, as 2^61 is 1 there.
inline std::uint64_t Reduce61(std::uint64_t x)
{
    const std::uint64_t r = (x & kPrime61) + (x >> 61);
    return r >= kPrime61 ? r - kPrime61 : r;
}

// a * b modulo 2^61 - 1, both below it.
inline std::uint64_t MulMod61(std::uint64_t a, std::uint64_t b)
{
#ifdef __SIZEOF_INT128__
    __extension__ typedef unsigned __int128 Wide; // a compiler's own type
    const Wide product = static_cast<Wide>(a) * b;
    return Reduce61(static_cast<std::uint64_t>(product & kPrime61) +
                    static_cast<std::uint64_t>(product >> 61));
#else
    // In halves of 32 bits, with 2^64 = 8 and 2^61 = 1 modulo the prime.
    const std::uint64_t aHigh = a >> 32;
    const std::uint64_t aLow = a & 0xFFFFFFFFu;
    const std::uint64_t bHigh = b >> 32;
    const std::uint64_t bLow = b & 0xFFFFFFFFu;
    const std::uint64_t low = aLow * bLow;
    const std::uint64_t middle = aHigh * bLow + aLow * bHigh; // below 2^62
    const std::uint64_t sum = (low & kPrime61) + (low >> 61) +
                              ((middle & ((std::uint64_t{1} << 29) - 1)) << 32) + (middle >> 29) +
                              aHigh * bHigh * 8;
    return Reduce61(sum);
#endif
}

// The random bytes a key is made of.
constexpr std::size_t kListHashKeyBytes = 56;

// The key made of kListHashKeyBytes random bytes.
ListHashKey MakeListHashKey(const unsigned char* random);

// The hash of a literal entry: text from offset on, its letters folded, as a
// polynomial in key.literalBase modulo 2^61 - 1 over words of four bytes;
// below 2^61 - 1.
std::uint64_t LiteralHash(const ListHashKey& key, const SlashedText& text, std::size_t offset);

// The hash of a folded 4-gram (four bytes as one number, the first highest)
// that files wildcard entries: the top half of a multiply-add-shift, a
// strongly universal hash.
inline std::uint32_t GramHash(const ListHashKey& key, std::uint32_t gram)
{
    return static_cast<std::uint32_t>((key.gramMultiplier * gram + key.gramAddend) >> 32);
}

} // namespace pelorin

#endif // PELORIN_LIST_HASH_KEY_H
