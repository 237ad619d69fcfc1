// The working set from GetProcessMemoryInfo; no heap figure.
#include <windows.h>

#include <psapi.h>

#include "resident.h"

namespace pelorin_bench {

std::size_t ResidentBytes()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)) != 0
               ? counters.WorkingSetSize
               : 0;
}

std::size_t HeapInUseBytes()
{
    return 0; // msvcrt keeps no count of its heap
}

} // namespace pelorin_bench
