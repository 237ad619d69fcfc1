/*
 * Interposes glibc's allocation functions and the C++ operators so that a test can fail a chosen
 * request and look for leaks. Each request to malloc, calloc or realloc first passes the calling
 * thread's armed counter, and only then reaches glibc under its __libc_ name. The operators go
 * through malloc and free, so one new is one counted request. Arm and Disarm bracket the code
 * under test on one thread, while the tally of live blocks is shared by all threads and runs
 * whether armed or not.
 */
#include "failing_allocator.h"

#include <atomic>
#include <cerrno>
#include <new>

// glibc's own allocator, under the names it exports for interposers.
// NOLINTBEGIN(bugprone-reserved-identifier): these are glibc's names
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace failing_allocator {

namespace {

// Constant initial values matter here: the first use inside malloc needs no initialiser to run.
thread_local bool t_armed = false;
thread_local Mode t_mode = kCountOnly;
thread_local std::size_t t_failAt = 0;
thread_local std::size_t t_count = 0;
// Atomic because a block may be allocated on one thread and freed on another. Relaxed updates
// suffice, as the number orders no other memory.
std::atomic<long> g_live{0};

// Counts one allocation of an armed thread; true when it is to fail.
bool Fails()
{
    if (!t_armed) {
        return false;
    }
    ++t_count;
    // With k = 3, kOnce fails request 3 and lets request 4 through, while kFromThen fails both.
    // Counting starts at 1, so k = 0 never fails under kOnce and fails every request under
    // kFromThen.
    return (t_mode == kOnce && t_count == t_failAt) || (t_mode == kFromThen && t_count >= t_failAt);
}

// A null block is passed on uncounted, so a request that glibc itself refuses leaves the tally
// right.
void* Counted(void* block)
{
    if (block != nullptr) {
        g_live.fetch_add(1, std::memory_order_relaxed);
    }
    return block;
}

} // namespace

void Arm(Mode mode, std::size_t k)
{
    t_mode = mode;
    t_failAt = k;
    t_count = 0;
    t_armed = true;
}

std::size_t Disarm()
{
    t_armed = false;
    // The count stays readable after disarming, until the next Arm sets it to 0.
    return t_count;
}

long Live()
{
    return g_live.load();
}

} // namespace failing_allocator

using failing_allocator::Counted;
using failing_allocator::Fails;
using failing_allocator::g_live;

extern "C" {

void* malloc(std::size_t size)
{
    if (Fails()) {
        errno = ENOMEM;
        return nullptr;
    }
    return Counted(__libc_malloc(size));
}

void* calloc(std::size_t count, std::size_t size)
{
    if (Fails()) {
        errno = ENOMEM;
        return nullptr;
    }
    return Counted(__libc_calloc(count, size));
}

void* realloc(void* block, std::size_t size)
{
    if (Fails()) {
        errno = ENOMEM;
        // The old block is left untouched and still belongs to the caller, as realloc promises on
        // failure.
        return nullptr;
    }
    void* resized = __libc_realloc(block, size);
    // Only two outcomes change the number of live blocks: a null block makes this a malloc, and
    // size 0 with a null result means the old block was freed. A moved block is still one block,
    // and a failed resize keeps the old one.
    if (block == nullptr && resized != nullptr) {
        g_live.fetch_add(1, std::memory_order_relaxed);
    } else if (block != nullptr && size == 0 && resized == nullptr) {
        g_live.fetch_sub(1, std::memory_order_relaxed);
    }
    return resized;
}

// Counted but never failed: nothing under test asks for aligned blocks, but
// their frees come here too.
void* memalign(std::size_t alignment, std::size_t size)
{
    return Counted(__libc_memalign(alignment, size));
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    return Counted(__libc_memalign(alignment, size));
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size)
{
    *block = Counted(__libc_memalign(alignment, size));
    return *block != nullptr ? 0 : ENOMEM;
}

void free(void* block)
{
    if (block != nullptr) {
        g_live.fetch_sub(1, std::memory_order_relaxed);
    }
    __libc_free(block);
}

} // extern "C"

static void* NewOrThrow(std::size_t size)
{
    // Size 0 becomes 1 so that a null result can only mean failure.
    void* block = malloc(size != 0 ? size : 1);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void* operator new(std::size_t size)
{
    return NewOrThrow(size);
}

void* operator new[](std::size_t size)
{
    return NewOrThrow(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return malloc(size != 0 ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return malloc(size != 0 ? size : 1);
}

void operator delete(void* block) noexcept
{
    free(block);
}

void operator delete[](void* block) noexcept
{
    free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    free(block);
}
