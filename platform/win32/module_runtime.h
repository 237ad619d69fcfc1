// What the DLL's own thread runtime (module_runtime_win32.cpp, linked into
// the DLL alone) needs to hear from DllMain.
#ifndef PELORIN_MODULE_RUNTIME_H
#define PELORIN_MODULE_RUNTIME_H

namespace pelorin {

// A thread is ending while the DLL is loaded (DLL_THREAD_DETACH): destroys
// what the runtime keeps for it.
void PlatformThreadExit();

// The DLL is being unloaded by FreeLibrary, with no object alive and no call
// running: destroys what the runtime keeps for every thread and gives back
// its TLS indexes and its emergency exception pool.
void PlatformRuntimeUnload();

} // namespace pelorin

#endif // PELORIN_MODULE_RUNTIME_H
