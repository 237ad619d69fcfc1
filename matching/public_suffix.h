// Public suffixes: where a name's registrable domain begins, by the Public
// Suffix List compiled into the module (matching/tables/public_suffix_table.inc,
// written by tools/tables/make_public_suffix_table).
#ifndef PELORIN_PUBLIC_SUFFIX_H
#define PELORIN_PUBLIC_SUFFIX_H

#include <cstddef>

namespace pelorin {

// The version of Debian's publicsuffix package the table was made from.
const char* PublicSuffixListVersion();

// How many labels at the end of name (length bytes: lower-case labels,
// Unicode ones in UTF-8, separated by single dots, none empty) form its
// public suffix by the list's rules, wildcards and exceptions, with "*" as
// the rule when no other matches: 1 at least. The name is a public suffix
// itself when it has no more labels than that. Allocates nothing.
std::size_t PublicSuffixLabels(const char* name, std::size_t length);

} // namespace pelorin

#endif // PELORIN_PUBLIC_SUFFIX_H
