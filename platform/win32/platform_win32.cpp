// Win32 side of the platform layer: GetModuleFileNameA on this module's own
// handle, _mbsrchr for the last backslash, and a critical section as the lock.
#include <mbstring.h>

#include <cassert>

#include "platform.h"
#include "platform_win32_calls.h"

// The linker's symbol for the start of the image this code is linked into:
// the DLL's own handle, never the host program's (which null would name).
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace pelorin {

static_assert(sizeof(CRITICAL_SECTION) <= kPlatformLockSize, "lock storage too small");
static_assert(alignof(CRITICAL_SECTION) <= kPlatformLockAlign, "lock storage misaligned");

Win32Calls g_win32Calls = {GetModuleFileNameA};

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

bool PlatformIsPlainFile(const char* path)
{
    assert(path != nullptr);
    // A rules file's path names a file on a drive or share, never a pipe or a
    // console, so only a directory and a path that names nothing are refused.
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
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
