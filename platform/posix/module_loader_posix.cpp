// POSIX side of the module loader: dlopen and dlsym.
#include <dlfcn.h>

#include "module_loader.h"

namespace pelorin {

const char* const kPlatformModuleFileName = "PelorinLib.so";

static const char* g_loaderError = "";

static void RecordLoaderError()
{
    const char* error = dlerror();
    g_loaderError = error != nullptr ? error : "unknown error";
}

void* PlatformLoadModule(const char* path)
{
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        RecordLoaderError();
    }
    return module;
}

void* PlatformFindExport(void* module, const char* name)
{
    void* address = dlsym(module, name);
    if (address == nullptr) {
        RecordLoaderError();
    }
    return address;
}

void PlatformUnloadModule(void* module)
{
    dlclose(module);
}

const char* PlatformLoaderError()
{
    return g_loaderError;
}

} // namespace pelorin
