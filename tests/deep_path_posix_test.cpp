// A module so deep that its rules file's path would not fit the system's
// path limit: nothing is read, from there or from anywhere else, and every
// attempt says so.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

#include "PelorinLib.h"
#include "module_host.h"
#include "test_support.h"

namespace {

using pelorin_test::RulesXml;
using pelorin_test::TempDir;

TEST(DeepPath, ARulesPathPastTheLimitLoadsNothing)
{
    TempDir root;
    // The module's own name fits exactly (with its NUL); the rules file's,
    // one byte longer, does not.
    const std::string moduleName =
        std::filesystem::path(pelorin_test::BuiltModulePath()).filename();
    const std::size_t directoryLength = PATH_MAX - 2 - moduleName.size();
    const std::filesystem::path deep =
        pelorin_test::MakeDeepDirectory(root.Path(), directoryLength);

    // The rules file is there all the same, made through a directory handle
    // since its full path is too long to name.
    const int directory = open(deep.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(directory, 0);
    const std::string rules = RulesXml({}, {"*"}, {});
    const int file = openat(directory, "PelorinLib.DAT", O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ASSERT_EQ(write(file, rules.data(), rules.size()), static_cast<ssize_t>(rules.size()));
    close(file);
    close(directory);

    pelorin_test::ExpectNoRulesRead(deep.string());
}

} // namespace
