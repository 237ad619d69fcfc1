// Allow and block list patterns: wildcard matching over the whole URL.
#ifndef PELORIN_WILDCARD_H
#define PELORIN_WILDCARD_H

#include <cstddef>

namespace pelorin {

// 1 when pattern matches the whole of text, 0 otherwise. "*" stands for any
// run of bytes, "?" for one byte, a to z fold onto A to Z. Only the last "*"
// passed is ever returned to. Neither string is null.
int WildcardMatch(const char* text, const char* pattern);

// The bytes past its NUL that WildcardMatchSlashed may read of a pattern:
// it compares eight bytes at a time.
constexpr std::size_t kPatternReadPast = 7;

// WildcardMatch against the first length bytes of text made to end with "/":
// one is added unless they already end with it. Needs no copy of the text;
// pattern must be readable kPatternReadPast bytes past its NUL.
int WildcardMatchSlashed(const char* text, std::size_t length, const char* pattern);

} // namespace pelorin

#endif // PELORIN_WILDCARD_H
