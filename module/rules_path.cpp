/*
 * Turns the module's own file name into the rules file's path, in place, by overwriting what
 * follows the last separator.
 */
#include "rules_path.h"

#include <cassert>
#include <cstring>

#include "platform.h"

namespace pelorin {

bool MakeRulesPath(char* path, std::size_t size)
{
    assert(path != nullptr && size >= 1);
    const char* separator = PlatformLastSeparator(path);
    if (separator == nullptr) {
        return false;
    }
    const std::size_t directoryLength = static_cast<std::size_t>(separator - path) + 1;
    // sizeof counts the NUL: the name takes 15 bytes, so a 5-byte directory needs a size of 20.
    if (directoryLength + sizeof(kRulesFileName) > size) {
        return false;
    }
    std::memcpy(path + directoryLength, kRulesFileName, sizeof(kRulesFileName));
    return true;
}

bool BuildRulesPath(char* path, std::size_t size)
{
    return PlatformModuleFileName(path, size) != 0 && MakeRulesPath(path, size);
}

} // namespace pelorin
