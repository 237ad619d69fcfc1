// A host built in Microsoft's C++ ABI (clang --target=i686-pc-windows-msvc),
// without a C runtime, that reaches the module only through the public
// header, as a host built with Microsoft's compiler does. Its test puts
// PelorinLib.dll beside it with a rules file blocking "http://phish.test/*"
// and naming the sensitive site "global.example". The exit code is 0, or the
// number of the first check that failed.
#include "PelorinLib.h"

extern "C" {
__declspec(dllimport) void* __stdcall LoadLibraryA(const char* name);
__declspec(dllimport) void* __stdcall GetProcAddress(void* module, const char* name);
__declspec(dllimport) int __stdcall FreeLibrary(void* module);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int code);
}

namespace {

bool Same(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

struct Check {
    const char* url;
    int code;
    const char* rule;
};

const Check kChecks[] = {
    {"http://phish.test/login", SCAN_PHISHING, "http://phish.test/*/"},
    {"http://g1obal.example/", SCAN_PHISHING, "global.example"},
    {"http://fine.test/", SCAN_SAFE, ""},
    {nullptr, SCAN_PHISHING, ""},
};

// Scans every check on one object; 0, or the failed check's number.
unsigned int ScanChecks(IPelorin* scanner)
{
    unsigned int number = 10;
    for (const Check& check : kChecks) {
        if (scanner->Scan(check.url) != check.code) {
            return number;
        }
        if (!Same(scanner->GetMatchedRule(), check.rule)) {
            return number + 1;
        }
        number += 2;
    }
    return 0;
}

unsigned int Run()
{
    void* module = LoadLibraryA("PelorinLib.dll");
    if (module == nullptr) {
        return 1;
    }
    auto factory = reinterpret_cast<PelorinFactoryFn>(GetProcAddress(module, PELORIN_FACTORY_NAME));
    IPelorin* scanning = factory != nullptr ? factory() : nullptr;
    IPelorin* loading = factory != nullptr ? factory() : nullptr;
    unsigned int failed = 0;
    if (scanning == nullptr || loading == nullptr) {
        failed = 2;
    } else if (!loading->LoadRules() || !loading->LoadRules()) {
        failed = 3;
    } else {
        // One object loads at its first scan, the other through LoadRules.
        failed = ScanChecks(scanning);
        if (failed == 0) {
            failed = ScanChecks(loading);
        }
    }
    if (scanning != nullptr) {
        scanning->Release();
    }
    if (loading != nullptr) {
        loading->Release();
    }
    FreeLibrary(module);
    return failed;
}

} // namespace

// The entry point the linker is told of; there is no C runtime to call main.
extern "C" void __cdecl HostMain()
{
    ExitProcess(Run());
}
