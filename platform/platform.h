// The operating system as the core sees it: this module's own file name, the
// last directory separator of a path, one read of a whole file, an arena for a
// parse, random bytes, and one lock. Nothing else in the core knows which
// system it runs on.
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

// How PlatformReadPlainFile ended.
enum PlatformReadStatus {
    PLATFORM_READ_DONE = 0,
    PLATFORM_READ_CANNOT_OPEN = 1, // missing, not allowed, or not an ordinary file
    PLATFORM_READ_CANNOT_READ = 2, // opened, but a read failed
    PLATFORM_READ_TOO_LARGE = 3,   // more than the limit
    PLATFORM_READ_NO_MEMORY = 4
};

// A whole file as PlatformReadPlainFile read it: size bytes at data, then
// one NUL. data comes from std::malloc; the caller frees it with std::free.
struct PlatformFileBytes {
    char* data;
    std::size_t size;
};

// Opens path once, without waiting (a FIFO or a device would block the
// reader until a writer came), checks on the open file that it is an
// ordinary one, and reads it whole into one buffer, at most limit bytes, so
// that what the caller works on cannot change under it. A file that stops
// short of the size it stated is taken as far as it goes; one that runs past
// limit is refused however large it says it is. The file is open only for
// that one read; on Windows it is opened sharing read, write and delete, so
// that it can be renamed over meanwhile, and an open that another handle's
// sharing refuses, or that finds no file while an update's copy lies beside
// it (kPlatformDraftSuffix), is tried again for half a second
// (kPlatformOpenRetries) before the file counts as one that cannot be
// opened. bytes is set only on PLATFORM_READ_DONE. path is NUL-terminated
// and not null; limit is below SIZE_MAX.
PlatformReadStatus PlatformReadPlainFile(const char* path, std::size_t limit,
                                         PlatformFileBytes* bytes);

// Arena taken whole for the many small allocations of one parse, whose
// failure the caller could not hear of but by a throw: a 32-bit process may
// have the memory but not the address space to map it, and in the static
// Windows DLL a throw with the heap used up aborts the host (the runtime's
// emergency exception pool takes a lock that winpthreads makes from the heap
// on its first use). Taken in at most kPlatformArenaPieces ranges, each of
// bytes / kPlatformArenaPieces or more. In the Windows DLL the thread that
// took an arena draws every operator new from it while drawing is set, so
// that none of them can fail once the arena was had; a block that no longer
// fits comes from the heap instead and sets overflowed, so that the caller
// can give up what it drew for. Natively the arena is only looked for and
// given back at once (a failed allocation throws, and the throw is caught).
// The thread that took the arena frees what it drew from it (freeing a
// block of an arena costs nothing) before it releases the arena, the whole
// arena at once.
constexpr int kPlatformArenaPieces = 16;
struct PlatformArena {
    void* ranges[kPlatformArenaPieces];
    std::size_t sizes[kPlatformArenaPieces];
    std::size_t used[kPlatformArenaPieces];
    int count;
    bool drawing;
    bool overflowed;
    PlatformArena* outer; // the arena this thread held before, held again on release
};

// Takes an arena of bytes for this thread, or answers false with none taken.
// arena holds no arena.
bool PlatformArenaTake(PlatformArena* arena, std::size_t bytes);

// Gives back an arena that PlatformArenaTake took, on the thread that took it;
// arena then holds none.
void PlatformArenaRelease(PlatformArena* arena);

// Makes the calling thread's own part of what the C++ runtime allocates at
// its first throw (its exception globals) while the heap still holds it,
// without a throw: in the static Windows DLL a failed allocation there
// aborts the host. False when the heap cannot spare it; the caller then
// gives up what it was about to do. Nothing is thrown on the module's normal
// paths: this keeps a throw that nothing expected from aborting for want of
// the thread's own globals.
bool PlatformPrepareThread();

// Lets the calling thread wait for milliseconds, without a lock held.
void PlatformSleep(unsigned milliseconds);

// Gives back what the platform layer took for the module as a whole, once,
// when the module is unloaded with no object alive and no arena held.
void PlatformModuleUnload();

// Fills size bytes at buffer from the system's random source, which the
// hashes of the prepared lists take their keys from. False when the source
// cannot be read; buffer is then unspecified.
bool PlatformRandomBytes(void* buffer, std::size_t size);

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
