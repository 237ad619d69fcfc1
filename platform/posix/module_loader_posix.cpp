// POSIX side of the module loader: dlopen and dlsym, and /proc/self/exe for
// the program's own file.
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <string>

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
    // dlopen takes a name without a slash from the library search path; a
    // path names a file, so such a name is one in the current directory.
    const std::string file = std::strchr(path, '/') != nullptr ? path : std::string("./") + path;
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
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

bool PlatformLoadedModuleFileName(void* /*module*/, const void* symbol, char* buffer,
                                  std::size_t size)
{
    Dl_info info;
    if (dladdr(symbol, &info) == 0 || info.dli_fname == nullptr) {
        return false;
    }
    // A relative name is relative to the directory the host started in.
    const char* name = info.dli_fname;
    std::size_t used = 0;
    if (name[0] != '/') {
        name += std::strncmp(name, "./", 2) == 0 ? 2 : 0;
        if (getcwd(buffer, size) == nullptr) {
            return false;
        }
        used = std::strlen(buffer);
        if (buffer[used - 1] != '/') {
            buffer[used++] = '/';
        }
    }
    const std::size_t length = std::strlen(name);
    if (used + length >= size) {
        return false;
    }
    std::memcpy(buffer + used, name, length + 1);
    return true;
}

std::size_t PlatformProgramDirectory(char* buffer, std::size_t size)
{
    // The file itself, symlinks resolved: a program linked into another
    // directory still finds the package it belongs to.
    const ssize_t length = readlink("/proc/self/exe", buffer, size);
    if (length <= 0 || static_cast<std::size_t>(length) >= size) {
        return 0;
    }
    buffer[length] = '\0';
    char* separator = std::strrchr(buffer, '/');
    if (separator == nullptr) {
        return 0;
    }
    separator[1] = '\0';
    return static_cast<std::size_t>(separator + 1 - buffer);
}

const char* PlatformLoaderError()
{
    return g_loaderError;
}

} // namespace pelorin
