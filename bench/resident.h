// The process's resident memory, for figures of what each live scan object
// costs.
#ifndef PELORIN_RESIDENT_H
#define PELORIN_RESIDENT_H

#include <cstddef>

namespace pelorin_bench {

// Bytes of this process now in memory: the resident set, or on Windows the
// working set. 0 when the system does not say.
std::size_t ResidentBytes();

// Bytes of the C runtime's heap now in use, by every module of the
// process. 0 when the runtime does not say.
std::size_t HeapInUseBytes();

} // namespace pelorin_bench

#endif // PELORIN_RESIDENT_H
