// The system calls of the Win32 platform layer, reached through a table so
// that a test can put a fault in their place (a cut module name, or a file
// that another process holds unshared, say).
#ifndef PELORIN_PLATFORM_WIN32_CALLS_H
#define PELORIN_PLATFORM_WIN32_CALLS_H

#include <windows.h>

namespace pelorin {

struct Win32Calls {
    DWORD(WINAPI* getModuleFileNameA)(HMODULE module, LPSTR buffer, DWORD size);
    HANDLE(WINAPI* createFileA)
    (LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
     DWORD flags, HANDLE templateFile);
    DWORD(WINAPI* getFileType)(HANDLE file);
    BOOL(WINAPI* getFileInformationByHandle)(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information);
    BOOL(WINAPI* readFile)
    (HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped);
    BOOL(WINAPI* closeHandle)(HANDLE object);
    LPVOID(WINAPI* virtualAlloc)(LPVOID address, SIZE_T size, DWORD type, DWORD protection);
    BOOL(WINAPI* virtualFree)(LPVOID address, SIZE_T size, DWORD type);
    void(WINAPI* sleep)(DWORD milliseconds);
    HANDLE(WINAPI* findFirstFileA)(LPCSTR pattern, LPWIN32_FIND_DATAA found);
    BOOL(WINAPI* findClose)(HANDLE search);
    // Only for PlatformWriteNewFile and PlatformReplaceFile, which the tools use.
    BOOL(WINAPI* writeFile)
    (HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED overlapped);
    BOOL(WINAPI* flushFileBuffers)(HANDLE file);
    BOOL(WINAPI* setFileInformationByHandle)
    (HANDLE file, FILE_INFO_BY_HANDLE_CLASS type, LPVOID information, DWORD size);
    BOOL(WINAPI* moveFileExA)(LPCSTR from, LPCSTR to, DWORD flags);
    BOOL(WINAPI* deleteFileA)(LPCSTR path);
};

// Holds the system's own functions until a test swaps an entry; tests put
// the original back before they end.
extern Win32Calls g_win32Calls;

} // namespace pelorin

#endif // PELORIN_PLATFORM_WIN32_CALLS_H
