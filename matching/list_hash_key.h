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
};

// Arithmetic modulo the prime 2^61 - 1, of the polynomial hashes.
constexpr std::uint64_t kPrime61 = (std::uint64_t{1} << 61) - 1;
// x modulo 2^61 - 1, as 2^61 is 1 there.
std::uint64_t Reduce61(std::uint64_t x);
// a * b modulo 2^61 - 1, both below it.
std::uint64_t MulMod61(std::uint64_t a, std::uint64_t b);

// The random bytes a key is made of.
constexpr std::size_t kListHashKeyBytes = 48;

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
