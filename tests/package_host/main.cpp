// Scans one URL through the packaged module: prints the result code and the
// matched rule, and exits 0 when the module could be used.
#include <dlfcn.h>

#include <cstdio>

#include "PelorinLib.h"

int main(int argc, char** argv)
{
    const char* url = argc > 1 ? argv[1] : "http://examp1ebank.com/login";
    void* module = dlopen(PELORIN_MODULE_PATH, RTLD_NOW);
    if (module == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", PELORIN_MODULE_PATH, dlerror());
        return 1;
    }
    auto factory = reinterpret_cast<PelorinFactoryFn>(dlsym(module, PELORIN_FACTORY_NAME));
    IPelorin* scanner = factory != nullptr ? factory() : nullptr;
    if (scanner == nullptr) {
        std::fprintf(stderr, "no scan object\n");
        return 1;
    }
    const int code = scanner->Scan(url);
    std::printf("%d %s\n", code, scanner->GetMatchedRule());
    scanner->Release();
    dlclose(module);
    return 0;
}
