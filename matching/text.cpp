// The matched-rule buffer's copies and clearing.
#include "text.h"

#include <cassert>
#include <cstring>

namespace pelorin {

namespace {

// Where the text a buffer holds ends: its NUL, or kMatchedRuleSize - 1.
std::size_t HeldLength(const char* buffer)
{
    const void* nul = std::memchr(buffer, 0, kMatchedRuleSize - 1);
    return nul == nullptr ? kMatchedRuleSize - 1
                          : static_cast<std::size_t>(static_cast<const char*>(nul) - buffer);
}

// Zeros from used up to where the text held before ended, which gives the
// strncpy padding in a buffer whose bytes past its text are zeros: the
// module clears all of it before each scan, and padding all 4095 bytes
// again cost a tenth of a scan's instructions. The NUL after the new text
// is written whatever the buffer held.
void PadTo(char* buffer, std::size_t used, std::size_t held)
{
    if (held > used) {
        std::memset(buffer + used, 0, held - used);
    } else if (used < kMatchedRuleSize - 1) {
        buffer[used] = '\0';
    }
}

} // namespace

void CopyMatchedRule(char* buffer, const char* text, std::size_t length)
{
    assert(buffer != nullptr && (text != nullptr || length == 0));
    const std::size_t count = kMatchedRuleSize - 1;
    const std::size_t held = HeldLength(buffer);
    const std::size_t copied = length < count ? length : count;
    std::memcpy(buffer, text, copied);
    PadTo(buffer, copied, held);
}

void CopyMatchedForm(char* buffer, bool withHttp, const char* entry, std::size_t length)
{
    const std::size_t count = kMatchedRuleSize - 1;
    const std::size_t held = HeldLength(buffer);
    std::size_t used = 0;
    const auto put = [&](const char* text, std::size_t size) {
        const std::size_t copied = size < count - used ? size : count - used;
        std::memcpy(buffer + used, text, copied);
        used += copied;
    };
    if (withHttp) {
        put(kHttpPrefix, kHttpPrefixLength);
    }
    put(entry, length);
    if (!EndsWithSlash(entry, length)) {
        put("/", 1);
    }
    PadTo(buffer, used, held);
}

void ClearMatchedRule(char* buffer)
{
    std::memset(buffer, 0, kMatchedRuleSize);
}

} // namespace pelorin
