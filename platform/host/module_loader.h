// Loading a module at run time: what a host program does with PelorinLib.
// Used by the example host and the tests, never by the module itself.
#ifndef PELORIN_MODULE_LOADER_H
#define PELORIN_MODULE_LOADER_H

#include <cstddef>

namespace pelorin {

// The file name a module has on this system.
extern const char* const kPlatformModuleFileName;

// Loads the module file at path (a bare file name means one in the current
// directory, never the library search path); null on failure, with the
// reason in PlatformLoaderError.
void* PlatformLoadModule(const char* path);

// The address of the export called name, or null.
void* PlatformFindExport(void* module, const char* name);

void PlatformUnloadModule(void* module);

// Writes the full path of the file that module (which exports symbol) was
// loaded from into buffer, NUL-terminated, as the module sees its own name.
// False when it cannot be had or would not fit whole in size bytes.
bool PlatformLoadedModuleFileName(void* module, const void* symbol, char* buffer, std::size_t size);

// The system's description of the last failure of the two calls above.
const char* PlatformLoaderError();

// Writes the directory of the running program's own file into buffer, with
// its trailing separator and a NUL, and returns its length; 0 when it cannot
// be had whole in size bytes.
std::size_t PlatformProgramDirectory(char* buffer, std::size_t size);

} // namespace pelorin

#endif // PELORIN_MODULE_LOADER_H
