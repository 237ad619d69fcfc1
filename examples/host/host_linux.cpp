// A complete Linux host of PelorinLib: it loads the module that its build put
// beside it, and scans each URL of its command line with ScanUrls.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "PelorinLib.h"
#include "scan_urls.h"

// The directory of this program's own file, with its trailing slash; empty
// when it cannot be had.
static std::string ProgramDirectory()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path));
    if (length <= 0 || length == static_cast<ssize_t>(sizeof(path))) {
        return "";
    }
    const std::string name(path, static_cast<std::size_t>(length));
    return name.substr(0, name.rfind('/') + 1);
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s URL...\n", argv[0]);
        return 64;
    }
    // The module reads PelorinLib.DAT from its own directory: here, this
    // program's. Load it by its full name, never a bare one that the library
    // search path would resolve.
    const std::string directory = ProgramDirectory();
    if (directory.empty()) {
        std::fprintf(stderr, "cannot name this program's own file\n");
        return 1;
    }
    const std::string modulePath = directory + "PelorinLib.so";
    void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", modulePath.c_str(), dlerror());
        return 1;
    }
    PelorinFactoryFn factory =
        reinterpret_cast<PelorinFactoryFn>(dlsym(module, PELORIN_FACTORY_NAME));
    // Null from the factory means memory is short.
    IPelorin* scanner = factory != nullptr ? factory() : nullptr;
    if (scanner == nullptr) {
        std::fprintf(stderr, "%s gave no scan object\n", modulePath.c_str());
        dlclose(module);
        return 1;
    }

    const int status = ScanUrls(scanner, argv + 1, argc - 1);
    // Every object goes back through Release, before the module is unloaded.
    scanner->Release();
    dlclose(module);
    return status;
}
