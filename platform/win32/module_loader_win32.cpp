// Win32 side of the module loader: LoadLibraryA and GetProcAddress, and
// GetModuleFileNameA for the program's own file.
#include <mbstring.h>
#include <windows.h>

#include <cstdio>

#include "module_loader.h"

namespace pelorin {

const char* const kPlatformModuleFileName = "PelorinLib.dll";

static char g_loaderError[256] = "";

// Keeps the system's text for the last error, without its line break. A
// 32-bit process cannot load a 64-bit DLL or the reverse: for that error,
// whose system text names only "%1", it says so.
static void RecordLoaderError()
{
    const DWORD code = GetLastError();
    if (code == ERROR_BAD_EXE_FORMAT) {
        std::snprintf(g_loaderError, sizeof(g_loaderError),
                      "error %lu: not a module for this %u-bit program (a DLL of the other "
                      "pointer size?)",
                      code, static_cast<unsigned>(sizeof(void*) * 8));
        return;
    }
    const int written = std::snprintf(g_loaderError, sizeof(g_loaderError), "error %lu: ", code);
    const DWORD used = written > 0 ? static_cast<DWORD>(written) : 0;
    DWORD length = used + FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                         nullptr, code, 0, g_loaderError + used,
                                         static_cast<DWORD>(sizeof(g_loaderError)) - used, nullptr);
    while (length > used &&
           (g_loaderError[length - 1] == '\n' || g_loaderError[length - 1] == '\r')) {
        g_loaderError[--length] = '\0';
    }
}

void* PlatformLoadModule(const char* path)
{
    HMODULE module = LoadLibraryA(path);
    if (module == nullptr) {
        RecordLoaderError();
    }
    return module;
}

void* PlatformFindExport(void* module, const char* name)
{
    FARPROC address = GetProcAddress(static_cast<HMODULE>(module), name);
    if (address == nullptr) {
        RecordLoaderError();
    }
    return reinterpret_cast<void*>(address);
}

void PlatformUnloadModule(void* module)
{
    FreeLibrary(static_cast<HMODULE>(module));
}

bool PlatformLoadedModuleFileName(void* module, const void* /*symbol*/, char* buffer,
                                  std::size_t size)
{
    // A name that does not fit comes back cut, and its length is size.
    const DWORD capacity = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
    const DWORD length = GetModuleFileNameA(static_cast<HMODULE>(module), buffer, capacity);
    return length > 0 && length < capacity;
}

std::size_t PlatformProgramDirectory(char* buffer, std::size_t size)
{
    const DWORD capacity = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
    // Null names the program; a name that does not fit comes back cut.
    const DWORD length = GetModuleFileNameA(nullptr, buffer, capacity);
    if (length == 0 || length >= capacity) {
        return 0;
    }
    // In the ANSI code page, where a trail byte may be 0x5C.
    unsigned char* separator = _mbsrchr(reinterpret_cast<unsigned char*>(buffer), '\\');
    if (separator == nullptr) {
        return 0;
    }
    separator[1] = '\0';
    return static_cast<std::size_t>(reinterpret_cast<char*>(separator) + 1 - buffer);
}

const char* PlatformLoaderError()
{
    return g_loaderError;
}

} // namespace pelorin
