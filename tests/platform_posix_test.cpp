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

// The name a host passed to dlopen, as dladdr gives it.
const char* g_fakeName = "";

int FakeDladdr(const void* /*address*/, Dl_info* info)
{
    info->dli_fname = g_fakeName;
    return 1;
}

char* FailingGetcwd(char* /*buffer*/, std::size_t /*size*/)
{
    return nullptr;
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
    // The name is taken once, when the module is loaded: each fault is put in
    // place and the name taken again; the real one is taken back at the end.
    void TearDown() override
    {
        g_posixCalls = m_saved;
        PosixRecordModuleFileName();
    }

    static std::size_t NameAfterLoad(char* buffer, std::size_t size)
    {
        PosixRecordModuleFileName();
        return PlatformModuleFileName(buffer, size);
    }

  private:
    PosixCalls m_saved = g_posixCalls;
};

TEST_F(PosixFaults, AModuleNameThatCannotBeHadOrDoesNotFitIsNeverGiven)
{
    char buffer[kPlatformMaxPath] = {};
    ASSERT_NE(NameAfterLoad(buffer, sizeof(buffer)), 0U);

    g_posixCalls.dladdr = FailingDladdr;
    EXPECT_EQ(NameAfterLoad(buffer, sizeof(buffer)), 0U);

    g_posixCalls.dladdr = FakeDladdr;
    g_fakeName = "";
    EXPECT_EQ(NameAfterLoad(buffer, sizeof(buffer)), 0U) << "an empty name";

    // A relative name needs the working directory.
    g_fakeName = "lib/PelorinLib.so";
    g_posixCalls.getcwd = FailingGetcwd;
    EXPECT_EQ(NameAfterLoad(buffer, sizeof(buffer)), 0U);

    const std::string longName = "/" + std::string(299, 'd');
    g_fakeName = longName.c_str();
    EXPECT_EQ(NameAfterLoad(buffer, 300), 0U) << "no arena for the NUL";
    EXPECT_EQ(NameAfterLoad(buffer, 301), 300U);
    EXPECT_EQ(std::string(buffer), longName);

    // A name that would not fit the platform's own limit is not kept at all.
    const std::string tooLong = "/" + std::string(kPlatformMaxPath - 1, 'd');
    g_fakeName = tooLong.c_str();
    EXPECT_EQ(NameAfterLoad(buffer, sizeof(buffer)), 0U);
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

TEST_F(PosixFaults, ArenaThatCannotBeMappedIsNotTaken)
{
    PlatformArena arena{};
    EXPECT_TRUE(PlatformArenaTake(&arena, std::size_t{1} << 30));
    PlatformArenaRelease(&arena);
    g_posixCalls.mmap = FailingMmap;
    EXPECT_FALSE(PlatformArenaTake(&arena, 4096));
    EXPECT_EQ(arena.count, 0);
}

} // namespace
