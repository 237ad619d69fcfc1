// A complete Linux host of PelorinLib: it loads the module that its build put
// beside it, and scans each URL of its command line with ScanUrls.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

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
    // The module reads PelorinLib.DAT from its own directory, here this
    // program's. Load it by its full path: a bare name would be looked up on
    // the library search path.
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self));
    if (length <= 0 || length == static_cast<ssize_t>(sizeof(self))) {
        std::fprintf(stderr, "cannot name this program's own file\n");
        return 1;
    }
    const std::string program(self, static_cast<std::size_t>(length));
    const std::string path = program.substr(0, program.rfind('/') + 1) + "PelorinLib.so";
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
        return 1;
    }
    PelorinFactoryFn factory =
        reinterpret_cast<PelorinFactoryFn>(dlsym(module, PELORIN_FACTORY_NAME));
    IPelorin* scanner = factory != nullptr ? factory() : nullptr; // null: memory is short
    const int status = ScanUrls(scanner, argv + 1, argc - 1);
    if (scanner != nullptr) {
        scanner->Release(); // every object, before the module is unloaded
    }
    dlclose(module);
    return status;
}
