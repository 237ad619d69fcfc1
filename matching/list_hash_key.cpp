// The keyed hashes of a prepared list: the key from random bytes, and the polynomial hash of
// literal entries modulo 2^61 - 1.
#include "list_hash_key.h"

#include <cstring>

namespace pelorin {

namespace {

// Four bytes read as a little-endian word, letters a to z folded.
std::uint32_t FoldedWord(const char* bytes)
{
    std::uint32_t x = 0;
    for (unsigned k = 0; k < 4; ++k) {
        x |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])) << (8 * k);
    }
    return FoldLetters(x);
}

} // namespace

ListHashKey MakeListHashKey(const unsigned char* random)
{
    std::uint64_t words[kListHashKeyBytes / 8];
    std::memcpy(words, random, sizeof(words));
    ListHashKey key{};
    key.literalBase = 2 + words[0] % (kPrime61 - 3);
    key.literalSeed = words[1] % kPrime61;
    key.gramMultiplier = words[2];
    key.gramAddend = words[3];
    key.filterMultiplier = words[4] | 1u;
    key.segmentSeed = words[5];
    key.hostSeed = words[6];
    return key;
}

std::uint64_t LiteralHash(const ListHashKey& key, const SlashedText& text, std::size_t offset)
{
    std::uint64_t hash = key.literalSeed;
    std::size_t i = offset;
    for (; i + 4 <= text.length; i += 4) {
        hash = Reduce61(MulMod61(hash, key.literalBase) + FoldedWord(text.bytes + i));
    }
    // The last bytes, the "/" made to end the text among them, and how many.
    char rest[4] = {};
    std::size_t restCount = 0;
    for (; i < text.size; ++i) {
        rest[restCount++] = text.At(i);
        if (restCount == 4) {
            hash = Reduce61(MulMod61(hash, key.literalBase) + FoldedWord(rest));
            restCount = 0;
        }
    }
    std::memset(rest + restCount, 0, sizeof(rest) - restCount);
    return Reduce61(MulMod61(hash, key.literalBase) + FoldedWord(rest) +
                    (static_cast<std::uint64_t>(restCount) << 32));
}

} // namespace pelorin
