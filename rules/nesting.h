// How deeply the elements of a rules file nest, found before TinyXML parses
// it: TinyXML recurses once per level, with no limit, and a host's thread
// may have as little as 1 MB of stack.
#ifndef PELORIN_NESTING_H
#define PELORIN_NESTING_H

#include <cstddef>
#include <cstdio>

namespace pelorin {

// Far beyond any real rules file (three levels) and far within 1 MB of
// stack, where TinyXML 2.6.2 alone overflows near 4,650 levels on x86-64
// Linux, 6,500 in the 32-bit DLL and 2,950 in the 64-bit DLL under Wine
// (scripts/hostile-rules.sh measures them).
constexpr std::size_t kMaxRulesNesting = 256;

// Reads file from its start, as TinyXML's LoadFile reads it, and answers the
// deepest nesting of elements that TinyXML reaches while parsing it, or a
// number above limit as soon as that is certain. The count follows TinyXML's
// own reading of markup (comments, CDATA, declarations and their encoding,
// quoted values, character references, UTF-8 sequences) and errs only
// towards too deep. Where TinyXML itself would read past the end of its
// text, or the reading cannot be told without parsing, it answers
// limit + 1. Leaves the file at an unspecified position.
std::size_t RulesNesting(std::FILE* file, std::size_t limit);

} // namespace pelorin

#endif // PELORIN_NESTING_H
