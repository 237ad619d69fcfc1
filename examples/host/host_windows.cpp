// A complete Windows host of PelorinLib: it loads the DLL that its build put
// beside it, and scans each URL of its command line with ScanUrls.
#include <windows.h>

#include <cstdio>
#include <string>

#include "PelorinLib.h"
#include "scan_urls.h"

// The directory of this program's own file, with its trailing backslash;
// empty when it cannot be had.
static std::string ProgramDirectory()
{
    char path[MAX_PATH];
    // A name that does not fit comes back cut, as long as the buffer.
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return "";
    }
    // Walk by characters of the ANSI code page: in a double-byte one, a
    // trail byte may have the backslash's code.
    const char* separator = nullptr;
    for (const char* at = path; *at != '\0'; at = CharNextA(at)) {
        if (*at == '\\') {
            separator = at;
        }
    }
    return separator != nullptr ? std::string(path, static_cast<std::size_t>(separator + 1 - path))
                                : "";
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s URL...\n", argv[0]);
        return 64;
    }
    // The DLL reads PelorinLib.DAT from its own directory: here, this
    // program's. Load it by its full name, never a bare one that the DLL
    // search order would resolve.
    const std::string directory = ProgramDirectory();
    if (directory.empty()) {
        std::fprintf(stderr, "cannot name this program's own file\n");
        return 1;
    }
    const std::string modulePath = directory + "PelorinLib.dll";
    HMODULE module = LoadLibraryA(modulePath.c_str());
    if (module == nullptr) {
        std::fprintf(stderr, "cannot load %s: error %lu\n", modulePath.c_str(), GetLastError());
        return 1;
    }
    PelorinFactoryFn factory = reinterpret_cast<PelorinFactoryFn>(
        reinterpret_cast<void*>(GetProcAddress(module, PELORIN_FACTORY_NAME)));
    // Null from the factory means memory is short.
    IPelorin* scanner = factory != nullptr ? factory() : nullptr;
    if (scanner == nullptr) {
        std::fprintf(stderr, "%s gave no scan object\n", modulePath.c_str());
        FreeLibrary(module);
        return 1;
    }

    const int status = ScanUrls(scanner, argv + 1, argc - 1);
    // Every object goes back through Release, before the DLL is unloaded.
    scanner->Release();
    FreeLibrary(module);
    return status;
}
