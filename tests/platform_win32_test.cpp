// The Win32 platform layer: the module's own name (with GetModuleFileNameA
// swapped for a fake), opens refused for sharing, the last backslash in the
// ANSI code page, a module so deep that its rules file's path does not fit,
// many threads on one object of the real DLL, and a deeply nested rules
// file on a host thread's stack.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "PelorinLib.h"
#include "file_replace.h"
#include "hostile_inputs.h"
#include "module_host.h"
#include "nesting.h"
#include "pelorin_impl.h"
#include "platform.h"
#include "platform_win32_calls.h"
#include "test_support.h"

using namespace pelorin;

namespace {

using pelorin_test::ModuleHost;
using pelorin_test::RulesXml;
using pelorin_test::TempDir;
using pelorin_test::WriteFile;

const std::string kBlockEverything = RulesXml({}, {"*"}, {});

// The name the fake GetModuleFileNameA gives; empty makes it fail.
std::string g_fakeName;

// Answers as Wine 8 and Windows XP do: a name that does not fit comes back
// cut to the buffer's size, without a NUL, and that size is returned.
DWORD WINAPI FakeModuleFileName(HMODULE /*module*/, LPSTR buffer, DWORD size)
{
    const DWORD length = static_cast<DWORD>(g_fakeName.size());
    if (length >= size) {
        std::memcpy(buffer, g_fakeName.data(), size);
        return size;
    }
    std::memcpy(buffer, g_fakeName.c_str(), length + 1);
    return length;
}

class FakeModuleName : public testing::Test {
  protected:
    void SetUp() override { g_win32Calls.getModuleFileNameA = FakeModuleFileName; }
    void TearDown() override { g_win32Calls = m_saved; }

    TempDir m_dir;

  private:
    Win32Calls m_saved = g_win32Calls;
};

TEST_F(FakeModuleName, OnlyANameThatFitsWithItsNulIsGiven)
{
    const std::string directory = "C:\\";
    for (std::size_t length = kPlatformMaxPath - 3; length <= kPlatformMaxPath + 1; ++length) {
        g_fakeName = directory + std::string(length - directory.size(), 'n');
        char buffer[kPlatformMaxPath + 8];
        std::memset(buffer, '#', sizeof(buffer));
        const std::size_t answer = PlatformModuleFileName(buffer, kPlatformMaxPath);
        EXPECT_EQ(buffer[kPlatformMaxPath], '#') << "written past the buffer";
        if (length < kPlatformMaxPath) {
            EXPECT_EQ(answer, length);
            EXPECT_EQ(std::string(buffer), g_fakeName);
        } else {
            EXPECT_EQ(answer, 0U) << length;
        }
    }
}

// A name that cannot be used loads nothing, from anywhere, says so, and
// leaves the object unloaded: once the name is whole, the next call reads
// the file.
TEST_F(FakeModuleName, AnUnusableNameLoadsNothingSaysSoAndTheNextCallTriesAgain)
{
    const std::string directory = m_dir.Path().string();
    // Where each unusable name would lead if it were taken as it comes.
    WriteFile(m_dir.File("PelorinLib.DAT"), kBlockEverything);
    const std::string deeper = directory + "\\" + std::string(kPlatformMaxPath, 'd');
    const struct {
        const char* what;
        std::string name;
    } cases[] = {
        {"GetModuleFileNameA fails", ""},
        {"the name was cut inside a directory", deeper + "\\PelorinLib.dll"},
        {"the name holds no backslash", "PelorinLib.dll"},
    };
    for (const auto& c : cases) {
        g_fakeName = c.name;
        IPelorin* scanner = CreatePelorin();
        ASSERT_NE(scanner, nullptr);
        EXPECT_FALSE(scanner->LoadRules()) << c.what;
        EXPECT_EQ(scanner->Scan("http://a.test/"), SCAN_NO_RULES) << c.what;
        EXPECT_STREQ(scanner->GetMatchedRule(), "") << c.what;

        g_fakeName = directory + "\\PelorinLib.dll";
        EXPECT_EQ(scanner->Scan("http://a.test/"), SCAN_PHISHING) << c.what;
        scanner->Release();
    }
}

// CreateFileA refusing the first g_refusals opens with g_refusal; what it
// was asked to share, and the waits between opens.
int g_refusals = 0;
DWORD g_refusal = ERROR_SHARING_VIOLATION;
int g_opens = 0;
DWORD g_sharing = 0;
DWORD g_slept = 0;

HANDLE WINAPI RefusingCreateFile(LPCSTR path, DWORD access, DWORD share,
                                 LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                 HANDLE templateFile)
{
    g_sharing = share;
    if (g_opens++ < g_refusals) {
        SetLastError(g_refusal);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileA(path, access, share, security, disposition, flags, templateFile);
}

void WINAPI CountingSleep(DWORD milliseconds)
{
    g_slept += milliseconds;
}

// Opens refused for sharing, or finding no file while an update's copy lies
// beside it, wait; a missing file with no copy beside it is looked for once
// more, without a wait.
TEST(Win32Platform, AnOpenRefusedForSharingOrDuringAnUpdateIsTriedAgainForABoundedTime)
{
    TempDir dir;
    const std::string path = dir.File("PelorinLib.DAT");
    WriteFile(path, "<R/>");
    const std::string draft = path + kPlatformDraftSuffix + "0123abcd";
    const DWORD kLongest = kPlatformOpenRetries * kPlatformOpenRetryMilliseconds;
    const struct {
        int refusals;
        DWORD error;
        bool underway; // an update's copy beside the file
        PlatformReadStatus status;
        int opens;
        DWORD slept;
    } cases[] = {
        {0, ERROR_SHARING_VIOLATION, false, PLATFORM_READ_DONE, 1, 0},
        {3, ERROR_SHARING_VIOLATION, false, PLATFORM_READ_DONE, 4,
         3 * kPlatformOpenRetryMilliseconds},
        {kPlatformOpenRetries, ERROR_SHARING_VIOLATION, false, PLATFORM_READ_DONE,
         kPlatformOpenRetries + 1, kLongest},
        {kPlatformOpenRetries + 1, ERROR_SHARING_VIOLATION, false, PLATFORM_READ_CANNOT_OPEN,
         kPlatformOpenRetries + 1, kLongest},
        {3, ERROR_FILE_NOT_FOUND, true, PLATFORM_READ_DONE, 4, 3 * kPlatformOpenRetryMilliseconds},
        {kPlatformOpenRetries + 1, ERROR_FILE_NOT_FOUND, true, PLATFORM_READ_CANNOT_OPEN,
         kPlatformOpenRetries + 1, kLongest},
        // No file and no update: one more look, at once.
        {1, ERROR_FILE_NOT_FOUND, false, PLATFORM_READ_DONE, 2, 0},
        {2, ERROR_FILE_NOT_FOUND, false, PLATFORM_READ_CANNOT_OPEN, 2, 0},
        // Refused for good: no wait.
        {1, ERROR_ACCESS_DENIED, false, PLATFORM_READ_CANNOT_OPEN, 1, 0},
        {1, ERROR_ACCESS_DENIED, true, PLATFORM_READ_CANNOT_OPEN, 1, 0},
    };
    const Win32Calls saved = g_win32Calls;
    g_win32Calls.createFileA = RefusingCreateFile;
    g_win32Calls.sleep = CountingSleep;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.refusals << " refusals, error " << c.error
                                        << (c.underway ? ", an update underway" : ""));
        if (c.underway) {
            WriteFile(draft, "<R/>");
        } else {
            std::filesystem::remove(draft);
        }
        g_refusals = c.refusals;
        g_refusal = c.error;
        g_opens = 0;
        g_slept = 0;
        PlatformFileBytes bytes{};
        EXPECT_EQ(PlatformReadPlainFile(path.c_str(), 1000, &bytes), c.status);
        std::free(bytes.data);
        EXPECT_EQ(g_opens, c.opens);
        EXPECT_EQ(g_slept, c.slept);
        EXPECT_EQ(g_sharing,
                  static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
    }
    g_win32Calls = saved;
}

// A writer that holds the rules file unshared for a moment delays an
// object's first scan, which then reads the file.
TEST(Win32Platform, AFileHeldUnsharedForAMomentIsReadOnceItIsLetGo)
{
    ModuleHost host;
    host.WriteRules(kBlockEverything);
    const HANDLE held = CreateFileA(host.RulesPath().c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::thread writer([held] {
        Sleep(100);
        CloseHandle(held);
    });
    IPelorin* scanner = host.Create();
    EXPECT_EQ(scanner->Scan("http://a.test/"), SCAN_PHISHING);
    writer.join();
    scanner->Release();
}

TEST(Win32Platform, LastBackslashIsFoundInTheAnsiCodePage)
{
    // Run once more under code page 932 by the build, which says so here.
    if (const char* expected = std::getenv("PELORIN_EXPECT_ACP")) {
        ASSERT_EQ(GetACP(), std::strtoul(expected, nullptr, 10));
    }
    const bool cp932 = GetACP() == 932;
    // 表 is 0x95 0x5C in code page 932: its trail byte is the backslash's code.
    const struct {
        const char* path;
        std::ptrdiff_t at932;
        std::ptrdiff_t atOther;
    } cases[] = {
        {"C:\\d\\\x95\x5c.dll", 4, 6},
        {"C:\\\x95\x5c\\x.dll", 5, 5},
        {"C:\\d\\\x95\x5c\x95\x5c", 4, 8},
        {"x.dll", -1, -1},
        {"C:\\d/x.dll", 2, 2},
    };
    for (const auto& c : cases) {
        std::string path = c.path;
        const char* separator = PlatformLastSeparator(path.data());
        EXPECT_EQ(separator == nullptr ? -1 : separator - path.c_str(), cp932 ? c.at932 : c.atOther)
            << c.path;
    }
}

// The module's own name fits the 260-byte buffer, but the rules file's path,
// 260 characters, does not: nothing is read, there or anywhere else, and
// every attempt says so.
TEST(Win32Platform, ARulesPathPastTheLimitLoadsNothing)
{
    TempDir root;
    WriteFile(root.File("PelorinLib.DAT"), kBlockEverything);
    const std::size_t directoryLength = kPlatformMaxPath - std::strlen("\\PelorinLib.DAT");
    const std::filesystem::path deep =
        pelorin_test::MakeDeepDirectory(root.Path(), directoryLength);
    // Beside the module too, named the way that lifts the path limit.
    WriteFile("\\\\?\\" + (deep / "PelorinLib.DAT").string(), kBlockEverything);

    pelorin_test::ExpectNoRulesRead(deep.string(), "P.dll");
}

// The deepest element lies depth levels down, beside the block list.
std::string NestedRules(std::size_t depth)
{
    return "<R><BlackList><E Key=\"phish.test\"/></BlackList>" +
           pelorin_test::Repeat("<n>", depth - 1) + pelorin_test::Repeat("</n>", depth - 1) +
           "</R>";
}

struct StackJob {
    IPelorin* scanner;
    int code;
};

DWORD WINAPI ScanOnHostStack(LPVOID argument)
{
    StackJob* job = static_cast<StackJob*>(argument);
    job->code = job->scanner->Scan("http://phish.test");
    return 0;
}

// A host thread may have 1 MB of stack, the Windows default. A rules file
// nested to the guard's bound loads there with this build's TinyXML frames;
// 64-bit ones are the largest (TinyXML alone overflows near 2,950 levels
// there), and 64-bit Wine ends an overflowing thread, leaving code unset.
TEST(Win32Platform, NestingAtTheBoundLoadsOnA1MbThreadStack)
{
    ModuleHost host;
    host.WriteRules(NestedRules(kMaxRulesNesting));
    StackJob job{host.Create(), -1};
    ASSERT_NE(job.scanner, nullptr);
    HANDLE thread = CreateThread(nullptr, 1 << 20, ScanOnHostStack, &job,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(job.code, SCAN_PHISHING);
    job.scanner->Release();
}

struct Race {
    IPelorin* scanner;
    HANDLE start;
    std::atomic<int> wrong{0};
};

DWORD WINAPI ScanInRace(LPVOID argument)
{
    Race* race = static_cast<Race*>(argument);
    WaitForSingleObject(race->start, INFINITE);
    for (int i = 0; i < 200; ++i) {
        const bool blocked = i % 2 == 0;
        const int code =
            race->scanner->Scan(blocked ? "http://phish.test/login" : "http://fine.test/");
        const char* rule = race->scanner->GetMatchedRule();
        if (code != (blocked ? SCAN_PHISHING : SCAN_SAFE) ||
            strnlen(rule, PELORIN_MATCHED_RULE_SIZE) == PELORIN_MATCHED_RULE_SIZE) {
            ++race->wrong;
        }
    }
    return 0;
}

// Sixteen threads start together on a fresh object, so its first scan (and
// perhaps several loads) happens under contention on the critical section.
TEST(Win32Platform, SixteenThreadsScanOneObjectFromItsFirstScan)
{
    ModuleHost host;
    host.WriteRules(RulesXml({}, {"http://phish.test/*"}, {"global.example"}));
    Race race{host.Create(), CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    ASSERT_NE(race.scanner, nullptr);
    ASSERT_NE(race.start, nullptr);
    std::vector<HANDLE> threads;
    for (int i = 0; i < 16; ++i) {
        HANDLE thread = CreateThread(nullptr, 0, ScanInRace, &race, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        threads.push_back(thread);
    }
    SetEvent(race.start);
    EXPECT_EQ(
        WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, INFINITE),
        WAIT_OBJECT_0);
    for (HANDLE thread : threads) {
        CloseHandle(thread);
    }
    CloseHandle(race.start);
    EXPECT_EQ(race.wrong.load(), 0);
    race.scanner->Release();
}

} // namespace
