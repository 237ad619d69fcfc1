#include "wildcard.h"

#include <cassert>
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

int OnlyStarsLeft(const char* p)
{
    while (*p == '*') {
        ++p;
    }
    return *p == '\0' ? 1 : 0;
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
        if (!SameByte(*p, text.At(t))) {
            return 0;
        }
        ++t;
        ++p;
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
        if (SameByte(*p, text.At(t))) {
            ++t;
            ++p;
        } else {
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
