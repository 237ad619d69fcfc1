// Many threads at once, on one shared scan object (its first scan racing)
// and on one object each: the result codes are those of a lone scan, and
// first calls that race read the file once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "PelorinLib.h"
#include "module_host.h"
#include "rules.h"
#include "test_support.h"

#ifdef _WIN32
#include "platform_win32_calls.h"
#else
#include <fcntl.h>

#include "platform_posix_calls.h"
#endif

namespace {

using pelorin_test::ModuleHost;
using pelorin_test::RulesXml;
using pelorin_test::TempDir;
using pelorin_test::WriteFile;

constexpr int kThreads = 16;
constexpr int kScansPerThread = 2000;

struct Probe {
    const char* url;
    int code;
    const char* rule;
};

// Every stage, the null URL and a URL that matches nothing.
const Probe kProbes[] = {
    {"http://www.bank.test/login", SCAN_SAFE, "*.bank.test/*/"},
    {"http://phish.test", SCAN_PHISHING, "http://phish.test/"},
    {"http://a.evil.test/x", SCAN_PHISHING, "*evil*/"},
    {"http://g1obal.example/", SCAN_PHISHING, "global.example"},
    {"http://unknown.test/", SCAN_SAFE, ""},
    {nullptr, SCAN_PHISHING, ""},
};
constexpr int kProbeCount = sizeof(kProbes) / sizeof(kProbes[0]);

const std::string kRules =
    RulesXml({"*.bank.test/*"}, {"phish.test", "*evil*"}, {"global.example"});

// Runs body(thread index) on count threads released together.
template <typename Body> void OnThreads(Body body, int count = kThreads)
{
    std::atomic<int> waiting{count};
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(count));
    for (int t = 0; t < count; ++t) {
        threads.emplace_back([&, t] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) {
                std::this_thread::yield();
            }
            body(t);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

// The buffer as a thread that shares the object may find it: cleared or
// written by any thread's scan meanwhile, even while it reads, so only its
// bounds are certain: terminated, and no longer than the longest entry,
// since no byte past that is ever written.
bool WithinBounds(const char* buffer)
{
    std::size_t longest = 0;
    for (const Probe& probe : kProbes) {
        longest = std::max(longest, std::strlen(probe.rule));
    }
    return buffer[PELORIN_MATCHED_RULE_SIZE - 1] == '\0' && std::strlen(buffer) <= longest;
}

// Counts the platform layer's opens of a file while it lives.
std::atomic<int> g_opens{0};

#ifdef _WIN32
HANDLE WINAPI CountingCreateFile(LPCSTR path, DWORD access, DWORD share,
                                 LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                 HANDLE templateFile)
{
    ++g_opens;
    return CreateFileA(path, access, share, security, disposition, flags, templateFile);
}

class OpenCounter {
  public:
    OpenCounter() { pelorin::g_win32Calls.createFileA = CountingCreateFile; }
    ~OpenCounter() { pelorin::g_win32Calls = m_saved; }
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

  private:
    const pelorin::Win32Calls m_saved = pelorin::g_win32Calls;
};
#else
int CountingOpen(const char* path, int flags, ...)
{
    ++g_opens;
    return open(path, flags); // the layer opens for reading only, with no mode
}

class OpenCounter {
  public:
    OpenCounter() { pelorin::g_posixCalls.open = CountingOpen; }
    ~OpenCounter() { pelorin::g_posixCalls = m_saved; }
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

  private:
    const pelorin::PosixCalls m_saved = pelorin::g_posixCalls;
};
#endif

#ifdef _WIN32
// An update may be between moving the old file aside and naming the new one.
constexpr int kLooksForAMissingFile = 2;
#else
constexpr int kLooksForAMissingFile = 1;
#endif

TEST(Concurrency, SixtyFourFirstLoadsAtOnceReadTheFileOnce)
{
    constexpr int kFirstCallers = 64;
    TempDir dir;
    const std::string path = dir.File("PelorinLib.DAT");
    WriteFile(path, kRules);
    for (const bool readable : {true, false}) {
        SCOPED_TRACE(readable ? "a good file" : "no file");
        if (!readable) {
            std::filesystem::remove(path);
        }
        pelorin::CRules rules;
        std::atomic<int> answeredOne{0};
        g_opens = 0;
        {
            OpenCounter counter;
            OnThreads([&](int) { answeredOne += rules.LoadFirst(path.c_str()); }, kFirstCallers);
        }
        EXPECT_EQ(g_opens.load(), readable ? 1 : kLooksForAMissingFile);
        // The thread that read answers as the file was; those that waited, 1.
        EXPECT_EQ(answeredOne.load(), readable ? kFirstCallers : kFirstCallers - 1);
        EXPECT_EQ(rules.BlockList().Count(), readable ? 2U : 0U);
    }
}

TEST(Concurrency, SixteenThreadsShareOneObjectFromItsFirstScan)
{
    ModuleHost host;
    host.WriteRules(kRules);
    IPelorin* scanner = host.Create();
    ASSERT_NE(scanner, nullptr);
    std::atomic<int> wrongCodes{0};
    std::atomic<int> outOfBounds{0};
    OnThreads([&](int t) {
        for (int n = 0; n < kScansPerThread; ++n) {
            const Probe& probe = kProbes[(t + n) % kProbeCount];
            if (scanner->Scan(probe.url) != probe.code) {
                ++wrongCodes;
            }
            if (!WithinBounds(scanner->GetMatchedRule())) {
                ++outOfBounds;
            }
        }
    });
    EXPECT_EQ(wrongCodes.load(), 0);
    EXPECT_EQ(outOfBounds.load(), 0);
    // Serialised again, each scan leaves its own entry.
    for (const Probe& probe : kProbes) {
        EXPECT_EQ(scanner->Scan(probe.url), probe.code);
        EXPECT_STREQ(scanner->GetMatchedRule(), probe.rule);
    }
    scanner->Release();
}

TEST(Concurrency, SixteenObjectsOnSixteenThreads)
{
    ModuleHost host;
    host.WriteRules(kRules);
    std::atomic<int> wrong{0};
    OnThreads([&](int t) {
        IPelorin* scanner = host.Create();
        if (scanner == nullptr) {
            ++wrong;
            return;
        }
        for (int n = 0; n < kScansPerThread; ++n) {
            const Probe& probe = kProbes[(t + n) % kProbeCount];
            if (scanner->Scan(probe.url) != probe.code ||
                std::strcmp(scanner->GetMatchedRule(), probe.rule) != 0) {
                ++wrong;
            }
        }
        scanner->Release();
    });
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
