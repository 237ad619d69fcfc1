// WildcardMatch against the oracle for every text of up to five bytes and
// every pattern of up to four over a, A, *, ? and /: the matcher returns
// only to the last "*" it passed, and this shows, beside the fuzzing, that
// it answers as a full search over every "*" would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oracle.h"
#include "test_support.h"
#include "wildcard.h"

using namespace pelorin;

namespace {

// In the Differential suite, with the other comparisons of every small case
// that the ThreadSanitizer and valgrind runs leave out.
TEST(Differential, WildcardMatchAgreesWithTheOracleOnEverySmallCase)
{
    const std::vector<std::string> texts = pelorin_test::AllStrings("aA*?/", 5);
    const std::vector<std::string> patterns = pelorin_test::AllStrings("aA*?/", 4);
    for (const std::string& text : texts) {
        for (const std::string& pattern : patterns) {
            ASSERT_EQ(WildcardMatch(text.c_str(), pattern.c_str()),
                      oracle::Wildcard(text, pattern) ? 1 : 0)
                << "text \"" << text << "\", pattern \"" << pattern << "\"";
        }
    }
}

} // namespace
