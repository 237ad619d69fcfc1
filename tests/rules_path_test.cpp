// Where the module looks for its rules file, and the platform calls behind it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform.h"
#include "rules_path.h"

using namespace pelorin;

namespace {

TEST(MakeRulesPath, ReplacesTheFileNameAfterTheLastSeparator)
{
    const std::string sep(1, kPlatformSeparator);
    char path[64] = {};
    const std::string module = "a" + sep + "b" + sep + "PelorinLib";
    std::strcpy(path, module.c_str());
    ASSERT_TRUE(MakeRulesPath(path, sizeof(path)));
    EXPECT_EQ(std::string(path), "a" + sep + "b" + sep + "PelorinLib.DAT");
}

TEST(MakeRulesPath, RefusesNamesItCannotUseWhole)
{
    const std::string sep(1, kPlatformSeparator);
    char noSeparator[64] = "PelorinLib";
    EXPECT_FALSE(MakeRulesPath(noSeparator, sizeof(noSeparator)));
    EXPECT_STREQ(noSeparator, "PelorinLib");

    // The directory and the file name with its NUL need exactly size bytes.
    const std::size_t size = 32;
    // The module's name ("x" after the separator) itself always fits.
    for (std::size_t directory = size - sizeof(kRulesFileName) - 3; directory <= size - 3;
         ++directory) {
        char path[size + 8];
        std::memset(path, '#', sizeof(path));
        const std::string name = std::string(directory, 'd') + sep + "x";
        std::memcpy(path, name.c_str(), name.size() + 1);
        const bool fits = directory + 1 + sizeof(kRulesFileName) <= size;
        EXPECT_EQ(MakeRulesPath(path, size), fits) << directory;
        EXPECT_EQ(path[size], '#') << "written past the buffer";
        if (!fits) {
            EXPECT_EQ(std::string(path), name);
        }
    }
}

TEST(Platform, NamesThisModuleByAnAbsolutePath)
{
    char path[kPlatformMaxPath];
    const std::size_t length = PlatformModuleFileName(path, sizeof(path));
    ASSERT_GT(length, 0U);
    EXPECT_EQ(std::strlen(path), length);
    EXPECT_TRUE(std::filesystem::path(path).is_absolute()) << path;
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    // A buffer one byte short gets nothing rather than a cut name.
    char shorter[kPlatformMaxPath];
    EXPECT_EQ(PlatformModuleFileName(shorter, length), 0U);
}

} // namespace
