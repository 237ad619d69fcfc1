// The system calls of the POSIX platform layer, reached through a table so
// that a test can put a fault in their place (a module name that cannot be
// had, say).
#ifndef PELORIN_PLATFORM_POSIX_CALLS_H
#define PELORIN_PLATFORM_POSIX_CALLS_H

#include <dlfcn.h>
#include <sys/stat.h>

namespace pelorin {

struct PosixCalls {
    int (*dladdr)(const void* address, Dl_info* info);
    char* (*realpath)(const char* path, char* resolved);
    int (*stat)(const char* path, struct stat* status);
};

// Holds the system's own functions until a test swaps an entry; tests put
// the original back before they end.
extern PosixCalls g_posixCalls;

} // namespace pelorin

#endif // PELORIN_PLATFORM_POSIX_CALLS_H
