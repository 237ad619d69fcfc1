// The module entry on Windows. The loader calls it under its lock, and the
// module needs no set-up of its own, so it answers TRUE and does nothing.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD /*reason*/, LPVOID /*reserved*/)
{
    return TRUE;
}
