// Names as a reader sees them: "xn--" labels decoded from Punycode (RFC
// 3492), UTF-8 decoded, and the confusable skeleton of Unicode's UTS #39
// (compiled into the module from ICU's spoof checker:
// matching/tables/confusable_table.inc, written by
// tools/tables/make_confusable_table), for the broad lookalike test.
#ifndef PELORIN_UNICODE_NAME_H
#define PELORIN_UNICODE_NAME_H

#include <cstddef>
#include <cstdint>

namespace pelorin {

// ICU's and Unicode's versions behind the skeleton table.
const char* ConfusableDataVersion();

// The most code points one label decodes to: a label of a host has at most
// kMaxHostLength bytes, and each byte gives at most one code point.
constexpr std::size_t kMaxLabelCodePoints = 1024;

// Decodes the code points of label (length bytes, no dot): a label that
// starts with "xn--" (either case) as Punycode, any other as UTF-8, ASCII
// letters made lower-case. Returns how many went to out
// (kMaxLabelCodePoints room), or -1 when the label does not decode as a
// browser would take it: Punycode that is malformed, overflows or gives a
// surrogate or a value above 0x10FFFF, or bytes that are not UTF-8 (overlong
// forms and surrogates included). Allocates nothing.
int DecodeLabel(const char* label, std::size_t length, std::uint32_t* out);

// In well-formed UTF-8 text (length bytes): the start of the sequence that
// holds text[at], and where the sequence that begins at text[at] ends.
// Inline: the broad test's scan steps through every label so.
inline bool IsContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}
inline std::size_t CharacterStart(const char* text, std::size_t at)
{
    while (at > 0 && IsContinuation(text[at])) {
        --at;
    }
    return at;
}
inline std::size_t NextCharacter(const char* text, std::size_t length, std::size_t at)
{
    ++at;
    while (at < length && IsContinuation(text[at])) {
        ++at;
    }
    return at;
}

// Writes the UTF-8 of code point c to out (4 bytes of room); returns the
// bytes written.
std::size_t AppendUtf8(std::uint32_t c, char* out);

// The UTS #39 skeleton of one code point as the table holds it (a Hangul
// syllable by its decomposition): UTF-8 to out, which has
// kMaxSkeletonBytes of room; returns the bytes written.
constexpr std::size_t kMaxSkeletonBytes = 64;
std::size_t CodePointSkeleton(std::uint32_t c, char* out);

// The skeleton the broad test compares: each code point's UTS #39
// skeleton, then combining marks dropped, Latin letters that a reader takes
// for a to z read as them (small capitals such as the skeleton of a
// Cyrillic "т", letters with a hook or a descender such as "ƅ"), A to Z
// read lower-case and "i" read as "l", so that the default test's pairs (0/o
// and 1/i/l/|) meet as well as m/rn, a Cyrillic "а" with "a" and a Cyrillic
// "т" with "t"; "rn", "vv" and "cl" are then written "m", "w" and "d". UTF-8 to out,
// which has count * kMaxSkeletonBytes of room; returns the bytes written.
std::size_t NameSkeleton(const std::uint32_t* codePoints, std::size_t count, char* out);

// The scripts of a label, for the evidence of a lookalike.
enum ScriptBits {
    SCRIPT_LATIN = 1,
    SCRIPT_CYRILLIC = 2,
    SCRIPT_GREEK = 4,
    SCRIPT_OTHER = 8 // any other letter; digits, "-" and marks belong to none
};
unsigned ScriptsOf(const std::uint32_t* codePoints, std::size_t count);

} // namespace pelorin

#endif // PELORIN_UNICODE_NAME_H
