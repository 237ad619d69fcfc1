// WildcardMatch against the oracle for every text of up to five bytes and
// every pattern of up to four over a, A, *, ? and /: the matcher returns
// only to the last "*" it passed, and this shows, beside the fuzzing, that
// it answers as a full search over every "*" would.
#include <cstdio>
#include <string>
#include <vector>

#include "oracle.h"
#include "test_support.h"
#include "wildcard.h"

using namespace pelorin;

int main()
{
    const std::vector<std::string> texts = pelorin_test::AllStrings("aA*?/", 5);
    const std::vector<std::string> patterns = pelorin_test::AllStrings("aA*?/", 4);
    for (const std::string& text : texts) {
        for (const std::string& pattern : patterns) {
            const int expected = oracle::Wildcard(text, pattern) ? 1 : 0;
            if (WildcardMatch(text.c_str(), pattern.c_str()) != expected) {
                std::printf("text \"%s\", pattern \"%s\": expected %d\n", text.c_str(),
                            pattern.c_str(), expected);
                return 1;
            }
        }
    }
    std::printf("%zu texts x %zu patterns agree\n", texts.size(), patterns.size());
    return 0;
}
