// The resident set from /proc/self/statm, its peak from getrusage, the heap
// from glibc's mallinfo2, the descriptors in /proc/self/fd (Linux), the next
// one probed with open, and pthread keys probed with pthread_key_create.
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "resident.h"

namespace pelorin_bench {

std::size_t ResidentBytes()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) {
        return 0;
    }
    unsigned long size = 0;
    unsigned long resident = 0;
    const int read = std::fscanf(statm, "%lu %lu", &size, &resident);
    std::fclose(statm);
    // statm counts in pages and its second field is the resident set: 2,500 pages of 4,096 bytes
    // make 10,240,000 bytes.
    return read == 2 ? resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

std::size_t PeakResidentBytes()
{
    struct rusage usage {};
    // Linux gives ru_maxrss in units of 1,024 bytes.
    return getrusage(RUSAGE_SELF, &usage) == 0 ? static_cast<std::size_t>(usage.ru_maxrss) * 1024
                                               : 0;
}

std::size_t HeapInUseBytes()
{
    const struct mallinfo2 info = mallinfo2();
    // Blocks that malloc maps on their own are counted in hblkhd and not in uordblks, so large
    // allocations would be missed without the sum.
    return info.uordblks + info.hblkhd;
}

std::size_t OpenHandles()
{
    std::error_code error;
    std::size_t count = 0;
    // The iterator has the directory open itself, so its own descriptor is part of the count.
    for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
         it.increment(error)) {
        ++count;
    }
    return error ? 0 : count;
}

std::size_t NextHandle()
{
    const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        // Closed at once, so that the probe leaves the number free for the next open.
        close(fd);
    }
    return fd >= 0 ? static_cast<std::size_t>(fd) : 0;
}

std::size_t FreeThreadSlots()
{
    std::vector<pthread_key_t> taken;
    for (pthread_key_t key{}; pthread_key_create(&key, nullptr) == 0;) {
        taken.push_back(key);
    }
    // Every key must go back, or later pthread_key_create calls in the process would fail.
    for (const pthread_key_t key : taken) {
        pthread_key_delete(key);
    }
    return taken.size();
}

} // namespace pelorin_bench
