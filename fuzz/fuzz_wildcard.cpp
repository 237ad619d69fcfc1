// Fuzz target: WildcardMatch against the oracle's dynamic-programming
// matcher. The input is the text, a zero byte, then the pattern.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "wildcard.h"

using namespace pelorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string text = input.substr(0, split);
    const std::string pattern =
        split == std::string::npos ? std::string() : std::string(input.c_str() + split + 1);
    const bool expected = oracle::Wildcard(text, pattern);
    fuzz::Expect(WildcardMatch(text.c_str(), pattern.c_str()) == (expected ? 1 : 0),
                 "WildcardMatch disagrees with the oracle");
    return 0;
}
