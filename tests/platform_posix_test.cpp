// The POSIX platform layer with its system calls swapped for faults: a
// module name that cannot be had or does not fit is never given, a file
// whose status cannot be had is not read, a failing read reads nothing, and
// address space that cannot be had is not free.
#include <gtest/gtest.h>

#include <cerrno>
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

int FailingFstat(int /*fd*/, struct stat* /*status*/)
{
    return -1;
}

ssize_t FailingRead(int /*fd*/, void* /*buffer*/, size_t /*size*/)
{
    errno = EIO;
    return -1;
}

void* FailingMmap(void* /*address*/, size_t /*length*/, int /*protection*/, int /*flags*/,
                  int /*fd*/, off_t /*offset*/)
{
    return MAP_FAILED;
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

TEST_F(PosixFaults, AFileThatCannotBeTestedOrReadIsNotRead)
{
    const pelorin_test::TempDir dir;
    const std::string path = dir.File("PelorinLib.DAT");
    pelorin_test::WriteFile(path, "<R/>");
    PlatformFileBytes bytes{nullptr, 0};
    ASSERT_EQ(PlatformReadPlainFile(path.c_str(), 100, &bytes), PLATFORM_READ_DONE);
    std::free(bytes.data);
    bytes = PlatformFileBytes{nullptr, 0};

    g_posixCalls.fstat = FailingFstat;
    EXPECT_EQ(PlatformReadPlainFile(path.c_str(), 100, &bytes), PLATFORM_READ_CANNOT_OPEN);
    TearDown();
    g_posixCalls.read = FailingRead;
    EXPECT_EQ(PlatformReadPlainFile(path.c_str(), 100, &bytes), PLATFORM_READ_CANNOT_READ);
    EXPECT_EQ(bytes.data, nullptr);
}

TEST_F(PosixFaults, AddressSpaceThatCannotBeMappedIsNotFree)
{
    EXPECT_TRUE(PlatformAddressSpaceFree(std::size_t{1} << 30));
    g_posixCalls.mmap = FailingMmap;
    EXPECT_FALSE(PlatformAddressSpaceFree(4096));
}

} // namespace
