// The pieces of host syntax that the two readings of a URL's host share:
// the extended lookalike test's (BrowserHost) and host entries' (UrlHost).
#ifndef PELORIN_HOST_SYNTAX_H
#define PELORIN_HOST_SYNTAX_H

#include <cstddef>

#include "text.h"

namespace pelorin {

// The bytes that end the authority of a URL of a special scheme.
constexpr char kAuthorityEnds[] = "/\\?#";

inline bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// 0 to 15 for a hex digit of either case, -1 otherwise.
inline int HexValue(char c)
{
    if (IsAsciiDigit(c)) {
        return c - '0';
    }
    const char upper = FoldAscii(c);
    return upper >= 'A' && upper <= 'F' ? upper - 'A' + 10 : -1;
}

inline bool AllDigits(const char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        if (!IsAsciiDigit(text[i])) {
            return false;
        }
    }
    return true;
}

// Where the host of the authority [start, end) begins: after its last "@",
// as user information runs up to it.
inline const char* AfterUserInfo(const char* start, const char* end)
{
    for (const char* at = start; at != end; ++at) {
        if (*at == '@') {
            start = at + 1;
        }
    }
    return start;
}

// Whether a label is a number as browsers read the parts of an IPv4
// address: decimal digits, or "0x" (either case) and hex digits.
inline bool IsNumberLabel(const char* label, std::size_t size)
{
    if (size >= 2 && label[0] == '0' && FoldAscii(label[1]) == 'X') {
        for (std::size_t i = 2; i < size; ++i) {
            if (HexValue(label[i]) < 0) {
                return false;
            }
        }
        return true;
    }
    return size > 0 && AllDigits(label, size);
}

// Where the last label of name (length bytes) begins.
inline std::size_t LastLabelStart(const char* name, std::size_t length)
{
    std::size_t start = length;
    while (start > 0 && name[start - 1] != '.') {
        --start;
    }
    return start;
}

} // namespace pelorin

#endif // PELORIN_HOST_SYNTAX_H
