// The POSIX platform layer with its system calls swapped for faults: a
// module name that cannot be had or does not fit is never given, and a file
// whose status cannot be had is not a plain file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform.h"
#include "platform_posix_calls.h"
#include "test_support.h"

using namespace pelorin;

namespace {

int FailingDladdr(const void* /*address*/, Dl_info* /*info*/)
{
    return 0;
}

char* FailingRealpath(const char* /*path*/, char* /*resolved*/)
{
    return nullptr;
}

// A resolved name of 300 bytes, as realpath allocates it.
char* LongRealpath(const char* /*path*/, char* /*resolved*/)
{
    const std::string name = "/" + std::string(299, 'd');
    return strdup(name.c_str());
}

int FailingStat(const char* /*path*/, struct stat* /*status*/)
{
    return -1;
}

class PosixFaults : public testing::Test {
  protected:
    void TearDown() override { g_posixCalls = m_saved; }

  private:
    PosixCalls m_saved = g_posixCalls;
};

TEST_F(PosixFaults, AModuleNameThatCannotBeHadOrDoesNotFitIsNeverGiven)
{
    char buffer[kPlatformMaxPath] = {};
    ASSERT_NE(PlatformModuleFileName(buffer, sizeof(buffer)), 0U);

    g_posixCalls.dladdr = FailingDladdr;
    EXPECT_EQ(PlatformModuleFileName(buffer, sizeof(buffer)), 0U);
    TearDown();

    g_posixCalls.realpath = FailingRealpath;
    EXPECT_EQ(PlatformModuleFileName(buffer, sizeof(buffer)), 0U);

    g_posixCalls.realpath = LongRealpath;
    EXPECT_EQ(PlatformModuleFileName(buffer, 300), 0U) << "no room for the NUL";
    EXPECT_EQ(PlatformModuleFileName(buffer, 301), 300U);
}

TEST_F(PosixFaults, AFileWhoseStatusCannotBeHadIsNotPlain)
{
    const pelorin_test::TempDir dir;
    const std::string path = dir.File("PelorinLib.DAT");
    pelorin_test::WriteFile(path, "<R/>");
    ASSERT_TRUE(PlatformIsPlainFile(path.c_str()));
    g_posixCalls.stat = FailingStat;
    EXPECT_FALSE(PlatformIsPlainFile(path.c_str()));
}

} // namespace
