// POSIX side of the tools' console: isatty; the streams are always bytes.
#include <unistd.h>

#include "console.h"

namespace pelorin {

bool PlatformIsTerminal(StandardStream stream)
{
    return isatty(static_cast<int>(stream)) == 1;
}

void PlatformBinaryStandardStreams() {}

} // namespace pelorin
