// The module entry on Windows. The loader calls it under its lock, so it
// does nothing but give back what the module holds: what the runtime kept
// for a thread that ends, and everything when FreeLibrary unloads the
// module (heap frees are safe there). When the process is exiting (reserved
// not null) other threads have been stopped wherever they were, perhaps
// inside the heap, so nothing is freed then: the process's end returns it
// all.
#include <windows.h>

#include "module_runtime.h"
#include "platform.h"
#include "prepared_rules.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_THREAD_DETACH) {
        pelorin::PlatformThreadExit();
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        pelorin::PreparedRules::ReleaseHeld();
        pelorin::PlatformModuleUnload();
        pelorin::PlatformRuntimeUnload();
    }
    return TRUE;
}
