// Parses N nested elements with TinyXML alone on a thread whose stack
// reserves 1 MB, the Windows default, for finding under Wine the depth at
// which this build's TinyXML recursion overflows (scripts/hostile-rules.sh
// bisects it). Exits 0 when the document parsed, 3 when TinyXML refused it,
// and 4 when the thread ended without returning: 64-bit Wine ends a thread
// that overflows its stack, 32-bit Wine the whole process.
// Usage: pelorin-tinyxml-depth N
#include <windows.h>

#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "nested_xml.h"

namespace {

constexpr SIZE_T kHostStack = 1 << 20;

enum Outcome { kOverflowed = 4, kParsed = 0, kRefused = 3 };

std::size_t g_depth = 0;
Outcome g_outcome = kOverflowed;

DWORD WINAPI ParseNested(LPVOID /*unused*/)
{
    TiXmlDocument doc;
    doc.Parse(pelorin_bench::NestedElements(g_depth).c_str());
    g_outcome = doc.Error() ? kRefused : kParsed;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s N\n", argv[0]);
        return 2;
    }
    g_depth = std::strtoul(argv[1], nullptr, 10);
    HANDLE thread = CreateThread(nullptr, kHostStack, ParseNested, nullptr,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) {
        std::fprintf(stderr, "CreateThread failed: %lu\n", GetLastError());
        return 2;
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return g_outcome;
}
