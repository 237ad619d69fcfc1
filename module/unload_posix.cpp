// What the module frees when it is unloaded on POSIX systems: dlclose, or
// the process's exit, runs this once no object is alive.
#include "platform.h"
#include "prepared_rules.h"

__attribute__((destructor)) static void PelorinModuleUnload()
{
    pelorin::PreparedRules::ReleaseHeld();
    pelorin::PlatformModuleUnload();
}
