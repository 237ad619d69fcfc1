// The system calls of the POSIX platform layer, reached through a table so
// that a test can put a fault in their place (a module name that cannot be
// had, or a read that fails, say).
#ifndef PELORIN_PLATFORM_POSIX_CALLS_H
#define PELORIN_PLATFORM_POSIX_CALLS_H

#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace pelorin {

struct PosixCalls {
    int (*dladdr)(const void* address, Dl_info* info);
    char* (*getcwd)(char* buffer, std::size_t size);
    int (*open)(const char* path, int flags, ...);
    int (*fstat)(int fd, struct stat* status);
    ssize_t (*read)(int fd, void* buffer, size_t size);
    int (*close)(int fd);
    void* (*mmap)(void* address, size_t length, int protection, int flags, int fd, off_t offset);
    int (*munmap)(void* address, size_t length);
    // Only for PlatformWriteNewFile and PlatformReplaceFile, which the tools use.
    ssize_t (*write)(int fd, const void* buffer, size_t size);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
};

// Holds the system's own functions until a test swaps an entry; tests put
// the original back before they end.
extern PosixCalls g_posixCalls;

// Records the name this module was loaded by, made absolute against the
// working directory, for PlatformModuleFileName. It runs when the module is
// loaded, before the host can change directory: a relative name means the
// directory of that moment. Symlinks stay as they are, so that the rules file
// is read beside the name the module was loaded by, as GetModuleFileNameA
// gives it on Windows. Tests call it again after swapping a call.
void PosixRecordModuleFileName();

} // namespace pelorin

#endif // PELORIN_PLATFORM_POSIX_CALLS_H
