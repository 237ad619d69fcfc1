// POSIX side of the platform layer: dladdr and getcwd for the module's own
// file, taken when it is loaded, '/' as the only separator, open, fstat and
// read for a whole plain file, mmap for free address space, getrandom for
// random bytes, and a recursive pthread mutex as the lock.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform.h"
#include "platform_posix_calls.h"
#include "read_whole.h"

namespace pelorin {

static_assert(sizeof(pthread_mutex_t) <= kPlatformLockSize, "lock storage too small");
static_assert(alignof(pthread_mutex_t) <= kPlatformLockAlign, "lock storage misaligned");

PosixCalls g_posixCalls = {dladdr, getcwd, open,  fstat, read,   close,
                           mmap,   munmap, write, fsync, rename, unlink};

// The name this module was loaded by, made absolute against the working
// directory of that moment; empty when it could not be had whole.
static char g_posixModuleFileName[kPlatformMaxPath];

void PosixRecordModuleFileName()
{
    char* name = g_posixModuleFileName;
    name[0] = '\0';
    Dl_info info{};
    // Any address inside this module names this module, not the host program.
    if (g_posixCalls.dladdr(reinterpret_cast<void*>(&PosixRecordModuleFileName), &info) == 0 ||
        info.dli_fname == nullptr || info.dli_fname[0] == '\0') {
        return;
    }
    // dli_fname is the name the host passed to dlopen, possibly relative.
    std::size_t used = 0;
    if (info.dli_fname[0] != '/') {
        if (g_posixCalls.getcwd(name, sizeof(g_posixModuleFileName)) == nullptr) {
            name[0] = '\0';
            return;
        }
        used = std::strlen(name);
        if (used == 0 || name[used - 1] != '/') {
            name[used++] = '/';
        }
    }
    const std::size_t length = std::strlen(info.dli_fname);
    if (used + length + 1 > sizeof(g_posixModuleFileName)) {
        name[0] = '\0';
        return;
    }
    std::memcpy(name + used, info.dli_fname, length + 1);
}

// Runs when the module is loaded, before the host can change directory.
__attribute__((constructor)) static void PosixRecordModuleFileNameAtLoad()
{
    PosixRecordModuleFileName();
}

std::size_t PlatformModuleFileName(char* buffer, std::size_t size)
{
    assert(buffer != nullptr && size >= 1);
    const std::size_t length = std::strlen(g_posixModuleFileName);
    if (length == 0 || length + 1 > size) {
        return 0;
    }
    std::memcpy(buffer, g_posixModuleFileName, length + 1);
    return length;
}

char* PlatformLastSeparator(char* path)
{
    assert(path != nullptr);
    return std::strrchr(path, '/');
}

PlatformReadStatus PlatformReadPlainFile(const char* path, std::size_t limit,
                                         PlatformFileBytes* bytes)
{
    assert(path != nullptr && bytes != nullptr);
    // Without O_NONBLOCK, opening a FIFO for reading blocks until a writer
    // comes, with the rule store's lock held; the test that follows is made
    // on the file that was opened, so no other can take its place.
    const int fd = g_posixCalls.open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return PLATFORM_READ_CANNOT_OPEN;
    }
    struct stat status {};
    PlatformReadStatus result = PLATFORM_READ_CANNOT_OPEN;
    if (g_posixCalls.fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        const auto read = [fd](char* into, std::size_t most) -> long long {
            ssize_t got = 0;
            do {
                got = g_posixCalls.read(fd, into, most);
            } while (got < 0 && errno == EINTR);
            return got;
        };
        const std::uint64_t stated =
            status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
        result = PlatformReadWhole(stated, limit, read, bytes);
    }
    const int saved = errno;
    g_posixCalls.close(fd);
    errno = saved;
    return result;
}

bool PlatformArenaTake(PlatformArena* arena, std::size_t bytes)
{
    const auto reserve = [](std::size_t size) -> void* {
        void* range = g_posixCalls.mmap(nullptr, size, PROT_NONE,
                                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        return range != MAP_FAILED ? range : nullptr;
    };
    const auto release = [](void* range, std::size_t size) { g_posixCalls.munmap(range, size); };
    // Looked for only: here a failed allocation throws bad_alloc, and the
    // throw is caught.
    const bool free = PlatformTakeArena(bytes, reserve, release, arena);
    PlatformGiveArena(arena, release);
    return free;
}

void PlatformArenaRelease(PlatformArena* arena)
{
    *arena = PlatformArena{};
}

void PlatformSleep(unsigned milliseconds)
{
    timespec wait{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

bool PlatformPrepareThread()
{
    // glibc keeps the exception globals in real thread-local storage.
    return true;
}

void PlatformModuleUnload() {}

bool PlatformRandomBytes(void* buffer, std::size_t size)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t filled = 0;
    while (filled < size) {
        // Large requests may come back short, and a signal may cut one.
        const ssize_t got = getrandom(bytes + filled, size - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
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
