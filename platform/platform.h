// The operating system as the core sees it: this module's own file name, the
// last directory separator of a path, and one lock. Nothing else in the core
// knows which system it runs on.
#ifndef PELORIN_PLATFORM_H
#define PELORIN_PLATFORM_H

#include <cstddef>

#include "platform_limits.h" // kPlatformMaxPath, kPlatformLockSize, kPlatformLockAlign

namespace pelorin {

// Writes the full path of the file this module was loaded from into buffer,
// NUL-terminated, and returns its length: the name it was loaded by, made
// absolute as of the moment it was loaded, symlinks not resolved (the name
// Windows gives). Returns 0 when the name cannot be had or would not fit
// whole in size bytes: a cut name names another file, so callers must never
// see one. Callers pass size >= 1.
std::size_t PlatformModuleFileName(char* buffer, std::size_t size);

// The last directory separator of path, read character by character in the
// system's narrow code page (so a trail byte is never taken for one), or null
// when there is none. path is NUL-terminated and not null.
char* PlatformLastSeparator(char* path);

// Whether path names an ordinary file that can be opened without waiting:
// false for a directory, a FIFO or a device, and for a path that names
// nothing. path is NUL-terminated and not null.
bool PlatformIsPlainFile(const char* path);

// A recursive mutual-exclusion lock with the four operations the rule store
// uses. It is never copied, and never deleted while held.
struct PlatformLock {
    alignas(kPlatformLockAlign) unsigned char m_storage[kPlatformLockSize];
};

void PlatformLockInit(PlatformLock* lock);
void PlatformLockEnter(PlatformLock* lock);
void PlatformLockLeave(PlatformLock* lock);
void PlatformLockDelete(PlatformLock* lock);

} // namespace pelorin

#endif // PELORIN_PLATFORM_H
