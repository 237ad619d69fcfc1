// Byte-string helpers shared by the matchers. Letter case folds a to z only,
// never by locale: bytes from 0x80 up are compared exactly.
#ifndef PELORIN_TEXT_H
#define PELORIN_TEXT_H

#include <cstddef>

namespace pelorin {

// Size of the matched-rule buffer, its terminating zero included: a deciding
// entry is cut to kMatchedRuleSize - 1 bytes there.
constexpr std::size_t kMatchedRuleSize = 4096;

// What a list entry's second attempt puts in front of it.
constexpr char kHttpPrefix[] = "http://";
constexpr std::size_t kHttpPrefixLength = sizeof(kHttpPrefix) - 1;

inline char FoldAscii(char c)
{
    // The comparison is used as a number rather than a branch: the scans
    // fold bytes whose case no branch predictor can guess, and a plain
    // conditional compiles to branches here.
    const auto byte = static_cast<unsigned char>(c);
    const unsigned lower = static_cast<unsigned>(byte - 'a') < 26u ? 1u : 0u;
    return static_cast<char>(byte - lower * ('a' - 'A'));
}

// x with the letters a to z among its bytes folded, all at once.
template <typename Word> Word FoldLetters(Word x)
{
    const Word ones = static_cast<Word>(~Word{0}) / 0xFF;
    const Word low7 = x & (ones * 0x7F);
    // A byte's top bit is set where its low seven bits are 'a' or more, and
    // where they are past 'z'; bytes from 0x80 up are left alone.
    const Word fromA = low7 + ones * 0x1F;
    const Word pastZ = low7 + ones * 0x05;
    const Word lower = fromA & ~pastZ & ~x & (ones * 0x80);
    return x ^ (lower >> 2);
}

inline void UpperAscii(char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        text[i] = FoldAscii(text[i]);
    }
}

// The letters A to Z among text's bytes made a to z: hosts are written and
// shown in lower case.
inline void LowerAscii(char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        text[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
}

// Copies text into the matched-rule buffer as strncpy does with a count of
// kMatchedRuleSize - 1: cut there, zero-padded, the last byte never written.
// The padding is written only up to the end of the text the buffer held, so
// a buffer must have zeros past its text (or no NUL before its last byte),
// as ClearMatchedRule and every copy leave it.
void CopyMatchedRule(char* buffer, const char* text, std::size_t length);

// Copies the form in which a list entry matched, as CopyMatchedRule does:
// "http://" in front when withHttp, and a "/" made to end it.
void CopyMatchedForm(char* buffer, bool withHttp, const char* entry, std::size_t length);

inline bool EndsWithSlash(const char* text, std::size_t length)
{
    return length != 0 && text[length - 1] == '/';
}

// The first length bytes of a text made to end with "/", without a copy:
// the "/" is added unless they already end with it.
struct SlashedText {
    SlashedText(const char* text, std::size_t count)
        : bytes(text), length(count), size(EndsWithSlash(text, count) ? count : count + 1)
    {
    }
    char At(std::size_t i) const { return i < length ? bytes[i] : '/'; }
    bool End(std::size_t i) const { return i == size; }

    const char* bytes;
    std::size_t length;
    std::size_t size;
};

// Fills the whole matched-rule buffer with zeros, as every scan begins. By
// design this runs outside the store's lock: the buffer belongs to the
// object, not to a thread (the sanitizer suppressions name these two).
void ClearMatchedRule(char* buffer);

} // namespace pelorin

#endif // PELORIN_TEXT_H
