// Win32 side of replacing a file: CreateFileA with CREATE_NEW, WriteFile and
// FlushFileBuffers; then the rename with POSIX semantics by handle, or
// MoveFileExA, over the old file or with the old file moved aside, tried
// again while a reader holds the file without sharing delete.
#include <cstring>
#include <string>
#include <vector>

#include "file_replace.h"
#include "platform_win32_calls.h"

namespace pelorin {

namespace {

// FILE_RENAME_INFO as FileRenameInfoEx takes it, with its flags (the
// toolchain's header gives the flags only for newer targets).
struct RenameInformation {
    DWORD flags;
    HANDLE root;
    DWORD nameBytes;
    WCHAR name[1];
};
constexpr DWORD kReplaceIfExists = 0x1; // FILE_RENAME_FLAG_REPLACE_IF_EXISTS
constexpr DWORD kPosixSemantics = 0x2;  // FILE_RENAME_FLAG_POSIX_SEMANTICS
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// The rename with POSIX semantics: the name moves at once, even while other
// handles have the old file open (they go on reading it). False when the
// system has none (before Windows 10 1607, Wine) or refused.
bool PosixRename(const char* from, const char* to)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, to, -1, nullptr, 0);
    if (length <= 0) {
        return false;
    }
    std::vector<unsigned char> buffer(sizeof(RenameInformation) +
                                      static_cast<std::size_t>(length) * sizeof(WCHAR));
    auto* information = reinterpret_cast<RenameInformation*>(buffer.data());
    information->flags = kReplaceIfExists | kPosixSemantics;
    information->nameBytes = static_cast<DWORD>(length - 1) * sizeof(WCHAR);
    MultiByteToWideChar(CP_ACP, 0, to, -1, information->name, length);
    const HANDLE file = g_win32Calls.createFileA(
        from, DELETE | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const BOOL renamed = g_win32Calls.setFileInformationByHandle(
        file, kFileRenameInfoEx, information, static_cast<DWORD>(buffer.size()));
    g_win32Calls.closeHandle(file);
    return renamed != 0;
}

constexpr DWORD kMoveFlags = MOVEFILE_WRITE_THROUGH;

// Where the system replaces no file that a reader holds open (before the
// rename with POSIX semantics, and Wine), the old file is moved aside, which
// readers that share delete allow, and from takes its name; the old file
// goes once its last reader closes it. A reader that opens to between the
// two moves finds from beside it and waits (PlatformReadPlainFile). False,
// with to as it was, when the old file cannot be moved aside or from cannot
// take its name.
bool ReplaceByMovingAside(const char* from, const char* to, const char* aside)
{
    if (!g_win32Calls.moveFileExA(to, aside, kMoveFlags)) {
        return false;
    }
    if (!g_win32Calls.moveFileExA(from, to, kMoveFlags)) {
        const DWORD error = GetLastError();
        g_win32Calls.moveFileExA(aside, to, kMoveFlags);
        SetLastError(error);
        return false;
    }
    g_win32Calls.deleteFileA(aside);
    return true;
}

} // namespace

bool PlatformWriteNewFile(const char* path, const void* bytes, std::size_t size,
                          unsigned long* error)
{
    const HANDLE file = g_win32Calls.createFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        return false;
    }
    const auto* at = static_cast<const char*>(bytes);
    bool written = true;
    while (written && size > 0) {
        const DWORD asked = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
        DWORD wrote = 0;
        written = g_win32Calls.writeFile(file, at, asked, &wrote, nullptr) && wrote > 0;
        at += wrote;
        size -= wrote;
    }
    written = written && g_win32Calls.flushFileBuffers(file);
    const DWORD saved = written ? 0 : GetLastError();
    const bool closed = g_win32Calls.closeHandle(file) != 0;
    if (written && closed) {
        return true;
    }
    *error = written ? GetLastError() : (saved != 0 ? saved : ERROR_DISK_FULL);
    g_win32Calls.deleteFileA(path);
    return false;
}

bool PlatformReplaceFile(const char* from, const char* to, int* retries, unsigned long* error)
{
    *retries = 0;
    if (PosixRename(from, to)) {
        return true;
    }
    // The old file's name while the new one takes its own.
    const std::string aside = PlatformNameBeside(to, ".old-");
    for (;;) {
        if (g_win32Calls.moveFileExA(from, to, kMoveFlags | MOVEFILE_REPLACE_EXISTING) ||
            ReplaceByMovingAside(from, to, aside.c_str())) {
            return true;
        }
        *error = GetLastError();
        // A reader holds the file without sharing delete: it lets go once it
        // has read it.
        const bool held = *error == ERROR_ACCESS_DENIED || *error == ERROR_SHARING_VIOLATION;
        if (!held || *retries == kPlatformReplaceRetries) {
            return false;
        }
        ++*retries;
        g_win32Calls.sleep(kPlatformReplaceRetryMilliseconds);
    }
}

bool PlatformRemoveFile(const char* path)
{
    return g_win32Calls.deleteFileA(path) != 0;
}

} // namespace pelorin
