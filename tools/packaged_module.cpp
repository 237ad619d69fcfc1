#include "packaged_module.h"

#include "module_loader.h"

namespace pelorin {

const char* const kModuleFromProgramDirectory = PELORIN_MODULE_FROM_BINDIR;

std::string PackagedModulePath()
{
    // Room for a Linux PATH_MAX; Windows names fit in far less.
    char directory[4096];
    if (PlatformProgramDirectory(directory, sizeof(directory)) == 0) {
        return std::string();
    }
    return std::string(directory) + kModuleFromProgramDirectory + kPlatformModuleFileName;
}

} // namespace pelorin
