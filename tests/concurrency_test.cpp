// Many threads at once, on one shared scan object (its first scan racing)
// and on one object each: the result codes are those of a lone scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "PelorinLib.h"
#include "module_host.h"
#include "test_support.h"

namespace {

using pelorin_test::ModuleHost;
using pelorin_test::RulesXml;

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

// Runs body(thread index) on kThreads threads released together.
template <typename Body> void OnThreads(Body body)
{
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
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
