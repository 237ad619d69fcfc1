// Counts the heap bytes in use while asked to, and their peak, so that the
// benchmark can report what loading a rules file costs.
#ifndef PELORIN_HEAP_COUNTER_H
#define PELORIN_HEAP_COUNTER_H

#include <cstddef>

namespace pelorin_bench {

struct HeapFigures {
    long long net;  // bytes allocated less bytes freed since the start
    long long peak; // the largest net seen
};

// Starts counting from zero. Allocations of other threads count too.
void HeapCountStart();
HeapFigures HeapCountStop();

} // namespace pelorin_bench

#endif // PELORIN_HEAP_COUNTER_H
