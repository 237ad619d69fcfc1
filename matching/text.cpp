#include "text.h"

#include <cstring>

void CopyMatchedRule(char* buffer, const char* text, std::size_t length)
{
    const std::size_t count = kMatchedRuleSize - 1;
    const std::size_t copied = length < count ? length : count;
    std::memcpy(buffer, text, copied);
    std::memset(buffer + copied, 0, count - copied);
}

void ClearMatchedRule(char* buffer)
{
    std::memset(buffer, 0, kMatchedRuleSize);
}
