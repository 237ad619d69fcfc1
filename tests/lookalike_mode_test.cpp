// The rules file's choice of lookalike test: the sensitive-site list's
// "Lookalike" attribute, through the rule store.
#include <gtest/gtest.h>

#include <string>

#include "rules.h"
#include "test_support.h"
#include "text.h"

using namespace pelorin;

namespace {

using pelorin_test::TempDir;
using pelorin_test::WriteFile;

struct ModeCase {
    const char* attribute; // written as is after the element name
    LookalikeMode mode;
};

// A lookalike under a subdomain: only the extended test looks past it.
TEST(LookalikeMode, OnlyExtendedChoosesTheExtendedTest)
{
    const ModeCase cases[] = {
        {"", LOOKALIKE_MODE_EXACT},
        {" Lookalike=\"exact\"", LOOKALIKE_MODE_EXACT},
        {" Lookalike=\"extended\"", LOOKALIKE_MODE_EXTENDED},
        {" Lookalike=\"Extended\"", LOOKALIKE_MODE_EXACT},
        {" Lookalike=\"\"", LOOKALIKE_MODE_EXACT},
        {" Lookalike=\"extended \"", LOOKALIKE_MODE_EXACT},
        {" lookalike=\"extended\"", LOOKALIKE_MODE_EXACT},
    };
    for (const ModeCase& c : cases) {
        TempDir dir;
        WriteFile(dir.File("PelorinLib.DAT"),
                  std::string("<R><SensitivityList") + c.attribute +
                      "><E Key=\"examplebank.com\"/></SensitivityList></R>");
        CRules rules;
        ASSERT_EQ(rules.Load(dir.File("PelorinLib.DAT").c_str()), 1) << c.attribute;
        EXPECT_EQ(rules.Lookalike(), c.mode) << c.attribute;
        const bool extended = c.mode == LOOKALIKE_MODE_EXTENDED;
        char buffer[kMatchedRuleSize] = {};
        int verdict = -1;
        MatchInfo info;
        EXPECT_EQ(rules.Classify("http://login.examp1ebank.com/", verdict, buffer, &info),
                  extended ? 0 : 1)
            << c.attribute;
        EXPECT_EQ(verdict, extended ? VERDICT_LOOKALIKE : VERDICT_NONE) << c.attribute;
        EXPECT_STREQ(buffer, extended ? "examplebank.com" : "") << c.attribute;
        // Same length: both tests report it, with the same distance and score.
        EXPECT_EQ(rules.Classify("http://examp1ebank.com/", verdict, buffer, &info), 0);
        EXPECT_EQ(verdict, VERDICT_LOOKALIKE);
        EXPECT_STREQ(buffer, "examplebank.com");
        EXPECT_EQ(info.distance, 1);
        EXPECT_EQ(info.score, 100);
        EXPECT_EQ(info.lookalike.kind, extended ? KIND_SAME_LENGTH : KIND_NONE);
    }
}

TEST(LookalikeMode, TheAllowAndBlockListsStillComeFirst)
{
    TempDir dir;
    WriteFile(dir.File("PelorinLib.DAT"),
              "<R><WriteList><E Key=\"http://www.examp1ebank.com/*\"/></WriteList>"
              "<SensitivityList Lookalike=\"extended\"><E Key=\"examplebank.com\"/>"
              "</SensitivityList></R>");
    CRules rules;
    ASSERT_EQ(rules.Load(dir.File("PelorinLib.DAT").c_str()), 1);
    char buffer[kMatchedRuleSize] = {};
    int verdict = -1;
    EXPECT_EQ(rules.Classify("http://www.examp1ebank.com/x", verdict, buffer), 1);
    EXPECT_EQ(verdict, VERDICT_WHITE);
    EXPECT_EQ(rules.Classify("http://wallet@examp1ebank.com:8443/", verdict, buffer), 0);
    EXPECT_EQ(verdict, VERDICT_LOOKALIKE);
    // A failed load forgets the choice.
    WriteFile(dir.File("PelorinLib.DAT"), "<R><SensitivityList");
    EXPECT_EQ(rules.Load(dir.File("PelorinLib.DAT").c_str()), 0);
    EXPECT_EQ(rules.Lookalike(), LOOKALIKE_MODE_EXACT);
}

} // namespace
