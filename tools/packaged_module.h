// The module of the package a tool belongs to, found from the tool's own
// file, so that an unpacked or installed package works from any directory.
#ifndef PELORIN_PACKAGED_MODULE_H
#define PELORIN_PACKAGED_MODULE_H

#include <string>

namespace pelorin {

// The module's directory as seen from the tools' own: empty, or a relative
// path with a trailing slash.
extern const char* const kModuleFromProgramDirectory;

// The path of the module in the package's layout (beside the tools on
// Windows, in the library directory's pelorin/ on Linux); empty when the
// running program's own file cannot be named.
std::string PackagedModulePath();

} // namespace pelorin

#endif // PELORIN_PACKAGED_MODULE_H
