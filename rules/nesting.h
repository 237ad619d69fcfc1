// What TinyXML will meet in a rules text, found before it parses it: how
// deeply the elements nest (TinyXML recurses once per level, with no limit,
// and a host's thread may have as little as 1 MB of stack), how many
// attributes one element has (TinyXML checks each against all before it),
// and whether TinyXML would read past the text's end.
#ifndef PELORIN_NESTING_H
#define PELORIN_NESTING_H

#include <cstddef>

#include "tree_size.h"

namespace pelorin {

// Far beyond any real rules file (three levels) and far within 1 MB of
// stack, which TinyXML alone overflows at a few thousand levels in every
// build (scripts/hostile-rules.sh prints the depth for each).
constexpr std::size_t kMaxRulesNesting = 256;

// Far beyond any real entry (one "Key"), and low enough that the quadratic
// check stays a fraction of the load (see bench/hostile_rules.cpp).
constexpr std::size_t kMaxRulesAttributes = 64;

struct RulesTextShape {
    std::size_t deepest = 0;        // elements inside elements, the outermost counting 1
    std::size_t mostAttributes = 0; // of one element
    bool readsPastEnd = false;      // or its reading cannot be told without parsing
    TreeSize tree;                  // what its parse allocates, build by build
};

// Reads text as RulesNesting does, and stops as soon as a limit is passed.
// Attributes are counted by their "=" in a start tag, outside quotes, so
// the count errs only towards too many; so does the tree's size, counted
// from the nodes that the markup starts and the bytes of their strings.
RulesTextShape MeasureRulesText(const char* text, std::size_t length, std::size_t nestingLimit,
                                std::size_t attributeLimit);

// Reads the length bytes of text (its line ends already made LF, no NUL
// among them, a NUL after them) as TinyXML parses them, and answers the
// deepest nesting of elements that TinyXML reaches, or a number above limit
// as soon as that is certain; it stops where TinyXML's reading stops. The
// count follows TinyXML's own reading of markup (comments, CDATA, declarations and their encoding,
// quoted values, character references, UTF-8 sequences) and errs only
// towards too deep. Where TinyXML itself would read past the end of its
// text, or the reading cannot be told without parsing, it answers
// limit + 1.
std::size_t RulesNesting(const char* text, std::size_t length, std::size_t limit);

} // namespace pelorin

#endif // PELORIN_NESTING_H
