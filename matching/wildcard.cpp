// The wildcard match of one entry against one URL.
#include "wildcard.h"

#include <cassert>
#include <cstdint>
#include <cstring>

#include "text.h"

namespace pelorin {

namespace {

// A NUL-terminated text.
struct TerminatedText {
    const char* bytes;
    char At(std::size_t i) const { return bytes[i]; }
    bool End(std::size_t i) const { return bytes[i] == '\0'; }
};

// The first place from i on whose byte folds to folded, or the text's end.
std::size_t NextPlace(const TerminatedText& text, std::size_t i, char folded)
{
    while (text.bytes[i] != '\0' && FoldAscii(text.bytes[i]) != folded) {
        ++i;
    }
    return i;
}

std::size_t NextPlace(const SlashedText& text, std::size_t i, char folded)
{
    if (folded >= 'A' && folded <= 'Z') {
        while (i < text.length && FoldAscii(text.bytes[i]) != folded) {
            ++i;
        }
        return i;
    }
    if (i < text.length) {
        const void* found = std::memchr(text.bytes + i, folded, text.length - i);
        if (found != nullptr) {
            return static_cast<std::size_t>(static_cast<const char*>(found) - text.bytes);
        }
        i = text.length;
    }
    // Past the bytes only the "/" made to end the text is left.
    return folded == '/' ? i : text.size;
}

bool SameByte(char patternByte, char textByte)
{
    return patternByte == '?' || FoldAscii(patternByte) == FoldAscii(textByte);
}

// Eight bytes, the first lowest.
std::uint64_t LittleWord(const char* bytes)
{
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof(word));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

const std::uint64_t kOnes = 0x0101010101010101u;
const std::uint64_t kTops = 0x8080808080808080u;

// The top bit of each byte of x that is zero, and no other bit.
std::uint64_t ZeroBytes(std::uint64_t x)
{
    const std::uint64_t low7 = kOnes * 0x7F;
    return ~(((x & low7) + low7) | x) & kTops;
}

// The place of the lowest byte of bits, which has only top bits set, one
// at least.
std::size_t LowestByte(std::uint64_t bits)
{
#ifdef __GNUC__
    return static_cast<std::size_t>(__builtin_ctzll(bits)) / 8;
#else
    std::size_t k = 0;
    for (; (bits & 0x80u) == 0; bits >>= 8) {
        ++k;
    }
    return k;
#endif
}

// How many bytes of the text from t and of the pattern from p agree in
// step as SameByte has them, up to eight, stopping at a "*" or the
// pattern's NUL; 0 where fewer than eight of the text's own bytes are left.
inline std::size_t AgreeingBytes(const SlashedText& text, std::size_t t, const char* p)
{
    if (t + 8 > text.length) {
        return 0;
    }
    const std::uint64_t pattern = LittleWord(p);
    const std::uint64_t differ =
        ~ZeroBytes(FoldLetters(pattern) ^ FoldLetters(LittleWord(text.bytes + t))) & kTops &
        ~ZeroBytes(pattern ^ (kOnes * '?'));
    const std::uint64_t stop = ZeroBytes(pattern ^ (kOnes * '*')) | ZeroBytes(pattern);
    const std::uint64_t end = differ | stop;
    return end == 0 ? 8 : LowestByte(end);
}

// Bytes that agree from t and p on, eight at a time, where the text is one
// made to end with "/"; never for a NUL-terminated one, whose end is not
// known.
std::size_t AgreeingBytes(const TerminatedText&, std::size_t, const char*)
{
    return 0;
}

int OnlyStarsLeft(const char* p)
{
    while (*p == '*') {
        ++p;
    }
    return *p == '\0' ? 1 : 0;
}

// Moves text and pattern on in step past the bytes that agree from t and p
// on: up to eight at once, else one. False where the first does not.
template <typename Text> inline bool Advance(const Text& text, std::size_t& t, const char*& p)
{
    std::size_t agree = AgreeingBytes(text, t, p);
    if (agree == 0) {
        if (!SameByte(*p, text.At(t))) {
            return false;
        }
        agree = 1;
    }
    t += agree;
    p += agree;
    return true;
}

template <typename Text> int Match(const Text& text, const char* pattern)
{
    std::size_t t = 0;
    const char* p = pattern;
    if (text.End(t)) {
        return OnlyStarsLeft(p);
    }
    // Up to the first "*", text and pattern go in step. The end of the
    // pattern never equals a text byte, so it fails here too.
    while (*p != '*') {
        if (!Advance(text, t, p)) {
            return 0;
        }
        if (text.End(t)) {
            return OnlyStarsLeft(p);
        }
    }
    // p is on a "*" now, so both resume points are set before any mismatch.
    const char* patternResume = p;
    std::size_t textResume = t;
    while (!text.End(t)) {
        if (*p == '*') {
            ++p;
            if (*p == '\0') {
                return 1;
            }
            patternResume = p;
            textResume = t + 1;
            continue;
        }
        if (p == patternResume && *p != '?') {
            // A try from here fails at once wherever the byte after the
            // "*" is not the text's: the next place it is.
            t = NextPlace(text, t, FoldAscii(*p));
            if (text.End(t)) {
                break;
            }
            textResume = t + 1;
        }
        if (!Advance(text, t, p)) {
            // The last "*" passed takes one byte more; earlier ones stay.
            p = patternResume;
            t = textResume;
            ++textResume;
        }
    }
    return OnlyStarsLeft(p);
}

} // namespace

int WildcardMatch(const char* text, const char* pattern)
{
    assert(text != nullptr && pattern != nullptr);
    return Match(TerminatedText{text}, pattern);
}

int WildcardMatchSlashed(const char* text, std::size_t length, const char* pattern)
{
    assert((text != nullptr || length == 0) && pattern != nullptr);
    return Match(SlashedText(text, length), pattern);
}

} // namespace pelorin
