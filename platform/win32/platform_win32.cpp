// Win32 side of the platform layer: GetModuleFileNameA on this module's own
// handle, _mbsrchr for the last backslash, CreateFileA and ReadFile for a
// whole plain file, and a critical section as the lock.
#include <mbstring.h>

#include <cassert>

#include "platform.h"
#include "platform_win32_calls.h"
#include "read_whole.h"

// The linker's symbol for the start of the image this code is linked into:
// the DLL's own handle, never the host program's (which null would name).
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace pelorin {

static_assert(sizeof(CRITICAL_SECTION) <= kPlatformLockSize, "lock storage too small");
static_assert(alignof(CRITICAL_SECTION) <= kPlatformLockAlign, "lock storage misaligned");

Win32Calls g_win32Calls = {
    GetModuleFileNameA, CreateFileA, GetFileType,  GetFileInformationByHandle,
    ReadFile,           CloseHandle, VirtualAlloc, VirtualFree};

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

PlatformReadStatus PlatformReadPlainFile(const char* path, std::size_t limit,
                                         PlatformFileBytes* bytes)
{
    assert(path != nullptr && bytes != nullptr);
    // The sharing fopen allows; a directory does not open without
    // FILE_FLAG_BACKUP_SEMANTICS, and a pipe, a console or a device is
    // refused on the handle that was opened, before anything waits on it.
    const HANDLE file =
        g_win32Calls.createFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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

bool PlatformAddressSpaceFree(std::size_t bytes)
{
    const auto reserve = [](std::size_t size) -> void* {
        return g_win32Calls.virtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
    };
    const auto release = [](void* range, std::size_t /*size*/) {
        g_win32Calls.virtualFree(range, 0, MEM_RELEASE);
    };
    return PlatformProbeSpace(bytes, reserve, release);
}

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
