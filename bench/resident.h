// What the process holds: its resident memory, for figures of what each live
// scan object costs, and its handles and free thread-local slots, for
// figures of what loading and unloading the module leaves behind.
#ifndef PELORIN_RESIDENT_H
#define PELORIN_RESIDENT_H

#include <cstddef>

namespace pelorin_bench {

// Bytes of this process now in memory: the resident set, or on Windows the
// working set. 0 when the system does not say.
std::size_t ResidentBytes();

// The most bytes this process has had in memory so far: the peak resident
// set, or on Windows the peak working set. 0 when the system does not say.
std::size_t PeakResidentBytes();

// Bytes of the C runtime's heap now in use, by every module of the
// process. 0 when the runtime does not say.
std::size_t HeapInUseBytes();

// Handles (Windows) or file descriptors (POSIX) the process has open; 0 when
// the system does not say.
std::size_t OpenHandles();

// The handle (Windows) or file descriptor (POSIX) that a new one would get
// now: the system gives the lowest free one, so a handle left open below it
// raises it, where the system reports no count (Wine).
std::size_t NextHandle();

// How many more thread-local slots the process could take now: TLS indexes
// on Windows, pthread keys on POSIX, counted by taking every one left and
// giving them all back.
std::size_t FreeThreadSlots();

} // namespace pelorin_bench

#endif // PELORIN_RESIDENT_H
