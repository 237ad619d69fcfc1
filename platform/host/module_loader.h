// Loading a module at run time: what a host program does with PelorinLib.
// Used by the example host and the tests, never by the module itself.
#ifndef PELORIN_MODULE_LOADER_H
#define PELORIN_MODULE_LOADER_H

namespace pelorin {

// The file name a module has on this system.
extern const char* const kPlatformModuleFileName;

// Loads the module file at path; null on failure, with the reason in
// PlatformLoaderError.
void* PlatformLoadModule(const char* path);

// The address of the export called name, or null.
void* PlatformFindExport(void* module, const char* name);

void PlatformUnloadModule(void* module);

// The system's description of the last failure of the two calls above.
const char* PlatformLoaderError();

} // namespace pelorin

#endif // PELORIN_MODULE_LOADER_H
