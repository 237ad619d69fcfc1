#include "text.h"

#include <cassert>
#include <cstring>

namespace pelorin {

void CopyMatchedRule(char* buffer, const char* text, std::size_t length)
{
    assert(buffer != nullptr && (text != nullptr || length == 0));
    const std::size_t count = kMatchedRuleSize - 1;
    const std::size_t copied = length < count ? length : count;
    std::memcpy(buffer, text, copied);
    std::memset(buffer + copied, 0, count - copied);
}

void CopyMatchedForm(char* buffer, bool withHttp, const char* entry, std::size_t length)
{
    const std::size_t count = kMatchedRuleSize - 1;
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
    std::memset(buffer + used, 0, count - used);
}

void ClearMatchedRule(char* buffer)
{
    std::memset(buffer, 0, kMatchedRuleSize);
}

} // namespace pelorin
