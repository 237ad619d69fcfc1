// Win32 side of the platform layer: GetModuleFileNameA on this module's own
// handle, _mbsrchr for the last backslash, CreateFileA and ReadFile for a
// whole plain file (Sleep between opens refused for sharing, or that found
// no file while FindFirstFileA finds an update's copy beside it),
// VirtualAlloc for a parse's arena and the module's own operator new, rand_s
// for random bytes, and a critical section as the lock.
// rand_s is declared only on request.
#define _CRT_RAND_S
#include <mbstring.h>
#include <stdlib.h>

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "file_replace.h"
#include "platform.h"
#include "platform_win32_calls.h"
#include "read_whole.h"

// The linker's symbol for the start of the image this code is linked into:
// the DLL's own handle, never the host program's (which null would name).
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace pelorin {

static_assert(sizeof(CRITICAL_SECTION) <= kPlatformLockSize, "lock storage too small");
static_assert(alignof(CRITICAL_SECTION) <= kPlatformLockAlign, "lock storage misaligned");

Win32Calls g_win32Calls = {GetModuleFileNameA,
                           CreateFileA,
                           GetFileType,
                           GetFileInformationByHandle,
                           ReadFile,
                           CloseHandle,
                           VirtualAlloc,
                           VirtualFree,
                           Sleep,
                           FindFirstFileA,
                           FindClose,
                           WriteFile,
                           FlushFileBuffers,
                           SetFileInformationByHandle,
                           MoveFileExA,
                           DeleteFileA};

std::size_t PlatformModuleFileName(char* buffer, std::size_t size)
{
    assert(buffer != nullptr && size >= 1);
    const DWORD capacity = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
    const DWORD length =
        g_win32Calls.getModuleFileNameA(reinterpret_cast<HMODULE>(&__ImageBase), buffer, capacity);
    // A name that does not fit comes back cut, with the capacity as its
    // length and (on Wine and Windows XP) no NUL; whatever GetLastError says,
    // it names some other file.
    if (length == 0 || length >= capacity) {
        return 0;
    }
    return length;
}

char* PlatformLastSeparator(char* path)
{
    assert(path != nullptr);
    // _mbsrchr reads lead and trail bytes as one character in the C runtime's
    // multibyte code page, the ANSI one, so 表 (0x95 0x5C in code page 932)
    // holds no backslash for it.
    return reinterpret_cast<char*>(_mbsrchr(reinterpret_cast<unsigned char*>(path), '\\'));
}

bool PlatformRandomBytes(void* buffer, std::size_t size)
{
    // rand_s reads the system's generator (RtlGenRandom) and keeps the
    // module's imports to the C runtime and KERNEL32; Wine has it too.
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (std::size_t filled = 0; filled < size;) {
        unsigned int value = 0;
        if (rand_s(&value) != 0) {
            return false;
        }
        const std::size_t step = size - filled < sizeof(value) ? size - filled : sizeof(value);
        std::memcpy(bytes + filled, &value, step);
        filled += step;
    }
    return true;
}

namespace {

// Whether an update's new copy of path lies beside it (path, then
// kPlatformDraftSuffix, then anything): where the system replaces no open
// file, the update moves the old file aside a moment before the copy takes
// its name (PlatformReplaceFile).
bool UpdateUnderway(const char* path)
{
    char pattern[kPlatformMaxPath + sizeof(kPlatformDraftSuffix)];
    const std::size_t length = std::strlen(path);
    if (length + sizeof(kPlatformDraftSuffix) >= sizeof(pattern)) {
        return false;
    }
    std::memcpy(pattern, path, length);
    std::memcpy(pattern + length, kPlatformDraftSuffix, sizeof(kPlatformDraftSuffix) - 1);
    pattern[length + sizeof(kPlatformDraftSuffix) - 1] = '*';
    pattern[length + sizeof(kPlatformDraftSuffix)] = '\0';
    WIN32_FIND_DATAA found;
    const HANDLE search = g_win32Calls.findFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    g_win32Calls.findClose(search);
    return true;
}

// Opens path for reading, sharing everything, so that an update channel may
// rename or delete the file while it is read. An open that must wait is
// tried again, kPlatformOpenRetries times kPlatformOpenRetryMilliseconds
// apart, before the file counts as unreadable: one refused for sharing (a
// writer that holds the file without sharing read, as one that rewrites it
// in place does), and one that finds no file while an update's copy lies
// beside it. A file found missing with no copy beside it is looked for once
// more: the copy may have taken the name between that open and the look.
// A directory does not open without FILE_FLAG_BACKUP_SEMANTICS.
HANDLE OpenShared(const char* path)
{
    bool lookedOnceMore = false;
    for (int retry = 0;; ++retry) {
        const HANDLE file = g_win32Calls.createFileA(
            path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        const DWORD error = GetLastError();
        if (file != INVALID_HANDLE_VALUE || retry == kPlatformOpenRetries) {
            return file;
        }
        if (error == ERROR_FILE_NOT_FOUND && !UpdateUnderway(path)) {
            if (lookedOnceMore) {
                return file;
            }
            lookedOnceMore = true;
            continue;
        }
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_FILE_NOT_FOUND) {
            return file;
        }
        lookedOnceMore = false;
        g_win32Calls.sleep(kPlatformOpenRetryMilliseconds);
    }
}

} // namespace

PlatformReadStatus PlatformReadPlainFile(const char* path, std::size_t limit,
                                         PlatformFileBytes* bytes)
{
    assert(path != nullptr && bytes != nullptr);
    // A pipe, a console or a device is refused on the handle that was
    // opened, before anything waits on it.
    const HANDLE file = OpenShared(path);
    if (file == INVALID_HANDLE_VALUE) {
        return PLATFORM_READ_CANNOT_OPEN;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    PlatformReadStatus result = PLATFORM_READ_CANNOT_OPEN;
    if (g_win32Calls.getFileType(file) == FILE_TYPE_DISK &&
        g_win32Calls.getFileInformationByHandle(file, &information) &&
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        const auto read = [file](char* into, std::size_t most) -> long long {
            DWORD got = 0;
            const DWORD asked = most > MAXDWORD ? MAXDWORD : static_cast<DWORD>(most);
            if (!g_win32Calls.readFile(file, into, asked, &got, nullptr)) {
                return -1;
            }
            return got;
        };
        const std::uint64_t stated = (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) |
                                     information.nFileSizeLow;
        result = PlatformReadWhole(stated, limit, read, bytes);
    }
    g_win32Calls.closeHandle(file);
    return result;
}

// The thread-local slot that names the arena this thread took, if any: a
// slot of the system's, as emulated thread-local storage would allocate on a
// thread's first use. Taken by the first arena and given back when the module
// is unloaded; TLS_OUT_OF_INDEXES until then, and while none can be had
// (then no arena is taken). Constant-initialised, so nothing runs for it
// under the loader's lock.
static std::atomic<DWORD> g_arenaSlot{TLS_OUT_OF_INDEXES};

namespace {

// The slot, taken now if no thread took it before; of two threads that take
// one at once, the one that comes second gives its own back.
DWORD ArenaSlot()
{
    DWORD slot = g_arenaSlot.load(std::memory_order_acquire);
    if (slot != TLS_OUT_OF_INDEXES) {
        return slot;
    }
    const DWORD taken = TlsAlloc();
    if (taken == TLS_OUT_OF_INDEXES ||
        g_arenaSlot.compare_exchange_strong(slot, taken, std::memory_order_acq_rel)) {
        return taken;
    }
    TlsFree(taken);
    return slot;
}

// The arena this thread took; null when none. TlsGetValue clears the
// thread's last error, which the host may be about to read.
PlatformArena* ThreadArena()
{
    const DWORD slot = g_arenaSlot.load(std::memory_order_acquire);
    if (slot == TLS_OUT_OF_INDEXES) {
        return nullptr;
    }
    const DWORD error = GetLastError();
    auto* arena = static_cast<PlatformArena*>(TlsGetValue(slot));
    SetLastError(error);
    return arena;
}

// size bytes from this thread's arena while it draws from one, first fit
// over its ranges; null otherwise.
void* DrawFromArena(std::size_t size)
{
    PlatformArena* arena = ThreadArena();
    if (arena == nullptr || !arena->drawing) {
        return nullptr;
    }
    constexpr std::size_t kAlign = kPlatformArenaAlign;
    static_assert(kAlign >= alignof(std::max_align_t), "an arena's block must suit any type");
    if (size > SIZE_MAX - kAlign) {
        return nullptr;
    }
    const std::size_t rounded = size == 0 ? kAlign : (size + kAlign - 1) & ~(kAlign - 1);
    for (int i = 0; i < arena->count; ++i) {
        if (arena->sizes[i] - arena->used[i] >= rounded) {
            void* block = static_cast<char*>(arena->ranges[i]) + arena->used[i];
            arena->used[i] += rounded;
            return block;
        }
    }
    arena->overflowed = true;
    return nullptr;
}

bool InThreadArena(const void* block)
{
    for (const PlatformArena* arena = ThreadArena(); arena != nullptr; arena = arena->outer) {
        for (int i = 0; i < arena->count; ++i) {
            const auto* start = static_cast<const char*>(arena->ranges[i]);
            if (block >= start && block < start + arena->sizes[i]) {
                return true;
            }
        }
    }
    return false;
}

void ReleaseRange(void* range, std::size_t /*size*/)
{
    g_win32Calls.virtualFree(range, 0, MEM_RELEASE);
}

} // namespace

bool PlatformArenaTake(PlatformArena* arena, std::size_t bytes)
{
    // Committed whole, so that drawing from it cannot fail on the commit
    // charge either; pages never touched cost no memory, and Wine keeps the
    // same byte of state per page whether a page is reserved or committed.
    const auto reserve = [](std::size_t size) -> void* {
        return g_win32Calls.virtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    };
    const DWORD slot = ArenaSlot();
    if (slot == TLS_OUT_OF_INDEXES || !PlatformTakeArena(bytes, reserve, ReleaseRange, arena)) {
        *arena = PlatformArena{};
        return false;
    }
    arena->outer = ThreadArena();
    TlsSetValue(slot, arena);
    return true;
}

void PlatformArenaRelease(PlatformArena* arena)
{
    if (arena->count == 0) {
        return;
    }
    TlsSetValue(g_arenaSlot.load(std::memory_order_acquire), arena->outer);
    PlatformGiveArena(arena, ReleaseRange);
}

bool PlatformPrepareThread()
{
    // What this thread's first throw would allocate for the thread itself
    // (the runtime aborts when it cannot) comes to well under 1 KB: the
    // thread's exception globals in emulated thread-local storage, their
    // array, and winpthreads' record of a thread it did not start. A free
    // block of 4 KB, freed just before, serves it. std::uncaught_exceptions()
    // reaches the globals without a throw.
    constexpr std::size_t kProbeBytes = 4096;
    void* probe = std::malloc(kProbeBytes);
    if (probe == nullptr) {
        return false;
    }
    std::free(probe);
    return std::uncaught_exceptions() >= 0;
}

void PlatformSleep(unsigned milliseconds)
{
    Sleep(milliseconds);
}

void PlatformModuleUnload()
{
    const DWORD slot = g_arenaSlot.exchange(TLS_OUT_OF_INDEXES, std::memory_order_acq_rel);
    if (slot != TLS_OUT_OF_INDEXES) {
        TlsFree(slot);
    }
}

} // namespace pelorin

// The module's own allocation functions (the C++ runtime is linked in
// statically, so they serve this module's code alone, TinyXML's strings
// included): a parse's thread draws from its arena, and a block goes back to
// where it came from. The non-throwing forms answer null without the
// runtime's throw and catch.
void* operator new(std::size_t size)
{
    for (;;) {
        void* block = pelorin::DrawFromArena(size);
        if (block == nullptr) {
            block = std::malloc(size != 0 ? size : 1);
        }
        if (block != nullptr) {
            return block;
        }
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept
{
    void* block = pelorin::DrawFromArena(size);
    return block != nullptr ? block : std::malloc(size != 0 ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}

void operator delete(void* block) noexcept
{
    if (!pelorin::InThreadArena(block)) {
        std::free(block);
    }
}

void operator delete[](void* block) noexcept
{
    operator delete(block);
}

void operator delete(void* block, std::size_t /*size*/) noexcept
{
    operator delete(block);
}

void operator delete[](void* block, std::size_t /*size*/) noexcept
{
    operator delete(block);
}

namespace pelorin {

static CRITICAL_SECTION* Win32Section(PlatformLock* lock)
{
    return reinterpret_cast<CRITICAL_SECTION*>(lock->m_storage);
}

void PlatformLockInit(PlatformLock* lock)
{
    // Cannot fail from Windows Vista on.
    InitializeCriticalSection(Win32Section(lock));
}

void PlatformLockEnter(PlatformLock* lock)
{
    EnterCriticalSection(Win32Section(lock));
}

void PlatformLockLeave(PlatformLock* lock)
{
    LeaveCriticalSection(Win32Section(lock));
}

void PlatformLockDelete(PlatformLock* lock)
{
    DeleteCriticalSection(Win32Section(lock));
}

} // namespace pelorin
