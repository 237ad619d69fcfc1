// A complete Windows host of PelorinLib: it loads the DLL that its build put
// beside it, and scans each URL of its command line with ScanUrls.
#include <windows.h>

#include <cstdio>
#include <string>

#include "PelorinLib.h"
#include "scan_urls.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s URL...\n", argv[0]);
        return 64;
    }
    // The DLL reads PelorinLib.DAT from its own directory, here this
    // program's. Load it by its full path: a bare name would be looked up in
    // the DLL search order.
    char self[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
    char* separator = nullptr;
    if (length > 0 && length < MAX_PATH) { // a name that does not fit comes back cut
        // By characters of the ANSI code page: a trail byte may be 0x5C, '\'.
        for (char* at = self; *at != '\0'; at = CharNextA(at)) {
            if (*at == '\\') {
                separator = at;
            }
        }
    }
    if (separator == nullptr) {
        std::fprintf(stderr, "cannot name this program's own file\n");
        return 1;
    }
    const std::string path = std::string(self, separator + 1) + "PelorinLib.dll";
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) {
        std::fprintf(stderr, "cannot load %s: error %lu\n", path.c_str(), GetLastError());
        return 1;
    }
    PelorinFactoryFn factory = reinterpret_cast<PelorinFactoryFn>(
        reinterpret_cast<void*>(GetProcAddress(module, PELORIN_FACTORY_NAME)));
    IPelorin* scanner = factory != nullptr ? factory() : nullptr; // null: memory is short
    const int status = ScanUrls(scanner, argv + 1, argc - 1);
    if (scanner != nullptr) {
        scanner->Release(); // every object, before the DLL is unloaded
    }
    FreeLibrary(module);
    return status;
}
