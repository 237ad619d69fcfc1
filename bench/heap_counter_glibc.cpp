// The heap counter for glibc: malloc and its kin wrapped around glibc's own.
#include <malloc.h>

#include <atomic>
#include <cstdlib>

#include "heap_counter.h"

extern "C" {
// These are the names glibc exports for its own allocator. The wrappers below have to call them,
// because calling malloc from within malloc would recurse without end.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long long> g_net{0};
std::atomic<long long> g_peak{0};

// Measures a block by its usable size, so it counts the same going in and coming out, whatever
// size was asked for. A block allocated before the start but freed during counting pulls the net
// below zero.
void Count(void* block, long long sign)
{
    if (block == nullptr || !g_counting.load(std::memory_order_relaxed)) {
        return;
    }
    const long long delta = sign * static_cast<long long>(malloc_usable_size(block));
    const long long net = g_net.fetch_add(delta) + delta;
    long long peak = g_peak.load();
    // A failed exchange reloads peak, so the loop ends once another thread has stored a value at
    // least as large as net.
    while (net > peak && !g_peak.compare_exchange_weak(peak, net)) {
    }
}

} // namespace

extern "C" {

void* malloc(std::size_t size)
{
    void* block = __libc_malloc(size);
    Count(block, 1);
    return block;
}

void* calloc(std::size_t count, std::size_t size)
{
    void* block = __libc_calloc(count, size);
    Count(block, 1);
    return block;
}

void* realloc(void* block, std::size_t size)
{
    // The old block is counted out first, since its size can't be read once realloc may have freed
    // it.
    Count(block, -1);
    void* resized = __libc_realloc(block, size);
    // A failed realloc keeps the old block.
    Count(resized != nullptr ? resized : (size != 0 ? block : nullptr), 1);
    return resized;
}

void free(void* block)
{
    Count(block, -1);
    __libc_free(block);
}

} // extern "C"

namespace pelorin_bench {

void HeapCountStart()
{
    g_net = 0;
    g_peak = 0;
    g_counting = true;
}

HeapFigures HeapCountStop()
{
    g_counting = false;
    return HeapFigures{g_net.load(), g_peak.load()};
}

} // namespace pelorin_bench
