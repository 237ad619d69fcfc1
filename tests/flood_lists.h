// Lists made to flood the tables of a prepared list, and lists of random
// entries of the same count and size to measure them against: for the
// hostile-files tests and the benchmark.
#ifndef PELORIN_FLOOD_LISTS_H
#define PELORIN_FLOOD_LISTS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "list_index.h"

namespace pelorin_test {

using pelorin::ListHashKey;

// A key from the system's random source, as the rule store makes one.
ListHashKey RandomKey();

struct FloodList {
    bool hosts = false; // the entries are host entries
    std::vector<std::string> entries;
    std::vector<std::string> urls; // hits on every tenth entry, and misses
};

// A key an attacker might guess, fixed here: what a hash without a key
// would be.
extern const ListHashKey kGuessedKey;

// count wildcard entries "*abcd*", each with one run of four bytes, chosen
// so that the runs' home slots in a table of count entries lie as close
// together as the given hash allows: linear probing then walks one cluster.
// The hash is the table's before it had a key (Murmur3's finaliser) when
// key is null, else GramHash with *key.
FloodList ClusteredRuns(std::size_t count, const ListHashKey* key);

// count wildcard entries "*/abcd/*", each filed by its segment key
// "/abcd/", chosen so that the keys' home slots in a table of count entries
// lie as close together as SegmentHash with key allows.
FloodList ClusteredSegments(std::size_t count, const ListHashKey& key);

// count wildcard entries "*abcd" + one long tail + "/*", filed by tail
// keys: a key cut from the shared tail alone would hold every entry.
FloodList SharedTails(std::size_t count);

// count literal entries of one hash under the backward FNV-1a the literal
// table used before it had a key: 2^16 of them from 16 colliding pairs.
FloodList OneFnvHash(std::size_t count);

// count literal entries whose home slots under LiteralHash with key lie in
// one narrow window of a table of count entries.
FloodList ClusteredLiterals(std::size_t count, const ListHashKey& key);

// count host entries whose home slots under the host table's hash with key
// lie in one narrow window of a table of count entries.
FloodList ClusteredHosts(std::size_t count, const ListHashKey& key);

// count host entries that share one long suffix, a.b.c... under it, so that
// a URL's host has many parent names in the table.
FloodList SharedSuffixHosts(std::size_t count);

// Random entries of the same count and sizes as flood, wildcards where it
// has them, with URLs of the same kinds.
FloodList RandomLike(const FloodList& flood, std::uint64_t seed);

} // namespace pelorin_test

#endif // PELORIN_FLOOD_LISTS_H
