// The module's only export.
#include "PelorinLib.h"
#include "pelorin_impl.h"

extern "C" PELORIN_API IPelorin* PELORIN_CDECL GetPelorinScanInterface(void)
{
    return pelorin::CreatePelorin();
}
