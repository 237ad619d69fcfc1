// The working set and its peak from GetProcessMemoryInfo (no heap figure),
// the handle count from GetProcessHandleCount, the next handle probed with an
// event, and TLS indexes probed with TlsAlloc.
#include <windows.h>

#include <psapi.h>

#include <vector>

#include "resident.h"

namespace pelorin_bench {

namespace {

PROCESS_MEMORY_COUNTERS MemoryCounters()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)) == 0) {
        counters = PROCESS_MEMORY_COUNTERS{};
    }
    return counters;
}

} // namespace

std::size_t ResidentBytes()
{
    return MemoryCounters().WorkingSetSize;
}

std::size_t PeakResidentBytes()
{
    return MemoryCounters().PeakWorkingSetSize;
}

std::size_t HeapInUseBytes()
{
    return 0; // msvcrt keeps no count of its heap
}

std::size_t OpenHandles()
{
    DWORD count = 0;
    return GetProcessHandleCount(GetCurrentProcess(), &count) != 0 ? count : 0;
}

std::size_t NextHandle()
{
    const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr) {
        return 0;
    }
    CloseHandle(event);
    return reinterpret_cast<std::size_t>(event);
}

std::size_t FreeThreadSlots()
{
    std::vector<DWORD> taken;
    for (DWORD slot = TlsAlloc(); slot != TLS_OUT_OF_INDEXES; slot = TlsAlloc()) {
        taken.push_back(slot);
    }
    for (const DWORD slot : taken) {
        TlsFree(slot);
    }
    return taken.size();
}

} // namespace pelorin_bench
