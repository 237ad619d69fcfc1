// Win32 side of the tools' console: the C runtime's _isatty and _setmode.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "console.h"

namespace pelorin {

bool PlatformIsTerminal(StandardStream stream)
{
    return _isatty(static_cast<int>(stream)) != 0;
}

void PlatformBinaryStandardStreams()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

} // namespace pelorin
