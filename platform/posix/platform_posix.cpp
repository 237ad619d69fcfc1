// POSIX side of the platform layer: dladdr for the module's own file, '/' as
// the only separator, stat for plain files, and a recursive pthread mutex as
// the lock.
#include <dlfcn.h>
#include <pthread.h>
#include <sys/stat.h>

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform.h"
#include "platform_posix_calls.h"

namespace pelorin {

static_assert(sizeof(pthread_mutex_t) <= kPlatformLockSize, "lock storage too small");
static_assert(alignof(pthread_mutex_t) <= kPlatformLockAlign, "lock storage misaligned");

PosixCalls g_posixCalls = {dladdr, realpath, stat};

std::size_t PlatformModuleFileName(char* buffer, std::size_t size)
{
    assert(buffer != nullptr && size >= 1);
    Dl_info info{};
    // Any address inside this module names this module, not the host program.
    if (g_posixCalls.dladdr(reinterpret_cast<void*>(&PlatformModuleFileName), &info) == 0 ||
        info.dli_fname == nullptr) {
        return 0;
    }
    // dli_fname is the name the host passed to dlopen, possibly relative.
    char* absolute = g_posixCalls.realpath(info.dli_fname, nullptr);
    if (absolute == nullptr) {
        return 0;
    }
    const std::size_t length = std::strlen(absolute);
    std::size_t result = 0;
    if (length + 1 <= size) {
        std::memcpy(buffer, absolute, length + 1);
        result = length;
    }
    std::free(absolute);
    return result;
}

char* PlatformLastSeparator(char* path)
{
    assert(path != nullptr);
    return std::strrchr(path, '/');
}

bool PlatformIsPlainFile(const char* path)
{
    assert(path != nullptr);
    // Opening a FIFO for reading blocks until a writer comes, with the rule
    // store's lock held.
    struct stat status {};
    return g_posixCalls.stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

static pthread_mutex_t* PosixMutex(PlatformLock* lock)
{
    return reinterpret_cast<pthread_mutex_t*>(lock->m_storage);
}

void PlatformLockInit(PlatformLock* lock)
{
    // The static initializer cannot fail, unlike pthread_mutex_init.
    pthread_mutex_t initial = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
    new (lock->m_storage) pthread_mutex_t(initial);
}

void PlatformLockEnter(PlatformLock* lock)
{
    pthread_mutex_lock(PosixMutex(lock));
}

void PlatformLockLeave(PlatformLock* lock)
{
    pthread_mutex_unlock(PosixMutex(lock));
}

void PlatformLockDelete(PlatformLock* lock)
{
    pthread_mutex_destroy(PosixMutex(lock));
}

} // namespace pelorin
