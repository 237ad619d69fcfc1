// An allocator for tests that makes the k-th allocation fail. It replaces
// malloc, calloc, realloc and every form of operator new for the whole
// process (glibc lets an executable interpose them), so the module, the C++
// library and TinyXML all allocate through it. Counting happens only on the
// thread that armed it.
#ifndef PELORIN_FAILING_ALLOCATOR_H
#define PELORIN_FAILING_ALLOCATOR_H

#include <cstddef>

namespace failing_allocator {

enum Mode {
    kCountOnly, // nothing fails
    kOnce,      // only the k-th allocation fails
    kFromThen   // the k-th and every later allocation fail
};

// Starts counting this thread's allocations from 1.
void Arm(Mode mode, std::size_t k);

// Stops counting; answers how many allocations were asked for since Arm.
std::size_t Disarm();

// Blocks allocated and not yet freed, on every thread.
long Live();

} // namespace failing_allocator

#endif // PELORIN_FAILING_ALLOCATOR_H
