// Allocation failing at every point of a scan object's life: the factory,
// LoadRules with a realistic rules file, and Scan through every stage, for
// an object that shares the prepared form the module holds and for one that
// builds its own. At each point, once and from then on: no crash, no
// exception out of the module, the lock free for another thread, only
// answers the design allows (a load that runs out of memory fails whole; a
// copy that cannot be made matches nothing; the factory answers null), and
// an object alive beside them all answers as before.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>

#include "PelorinLib.h"
#include "failing_allocator.h"
#include "module_host.h"

namespace {

using failing_allocator::Mode;
using pelorin_test::ModuleHost;

struct Probe {
    const char* url;
    int code;
    const char* rule;
};

// One URL for each stage of examples/PelorinLib.DAT, one it does not
// match, and the null URL.
const Probe kProbes[] = {
    {"https://www.examplebank.com/accounts/summary", SCAN_SAFE, "examplebank.com"},
    {"http://examplebank-secure-login.info/update/step1", SCAN_PHISHING,
     "http://examplebank-secure-login.info/*/"},
    {"http://examp1ebank.com/login", SCAN_PHISHING, "examplebank.com"},
    {"https://news.example.org/today", SCAN_SAFE, ""},
    {nullptr, SCAN_PHISHING, ""},
};
constexpr int kProbeCount = sizeof(kProbes) / sizeof(kProbes[0]);
constexpr std::size_t kRuleCopy = 64;

// What one object's life gave, gathered while allocations may fail and
// judged afterwards.
struct Life {
    std::size_t allocations = 0;
    bool created = false;
    bool escaped = false; // an exception left the module
    bool loaded = true;   // LoadRules' answer
    int codes[kProbeCount] = {};
    char rules[kProbeCount][kRuleCopy] = {};
    bool lockFree = true;
    int laterCode = -1;
    long leaked = 0;
};

// Scans on a thread of its own: a lock left held would stop it.
bool ScanFromAnotherThread(IPelorin* scanner, int* code)
{
    std::atomic<bool> done{false};
    std::thread other([&] {
        *code = scanner->Scan(kProbes[0].url);
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!done) {
        other.detach();
        return false;
    }
    other.join();
    return true;
}

Life LiveOnce(PelorinFactoryFn factory, Mode mode, std::size_t k)
{
    Life life;
    const long liveBefore = failing_allocator::Live();
    IPelorin* scanner = nullptr;
    failing_allocator::Arm(mode, k);
    try {
        scanner = factory();
        life.created = scanner != nullptr;
        if (scanner != nullptr) {
            life.loaded = scanner->LoadRules();
            for (int i = 0; i < kProbeCount; ++i) {
                life.codes[i] = scanner->Scan(kProbes[i].url);
                std::strncpy(life.rules[i], scanner->GetMatchedRule(), kRuleCopy - 1);
            }
        }
    } catch (...) {
        life.escaped = true;
    }
    life.allocations = failing_allocator::Disarm();
    if (scanner != nullptr && !life.escaped) {
        life.lockFree = ScanFromAnotherThread(scanner, &life.laterCode);
        if (life.lockFree) {
            scanner->Release();
        }
    }
    life.leaked = failing_allocator::Live() - liveBefore;
    return life;
}

// The answers the design allows: the probe's own, or, where memory ran
// short, that of a URL no list matched; "no rules" at most once.
bool Allowed(const Probe& probe, int code, const char* rule, bool* noRulesSeen)
{
    if (code == SCAN_NO_RULES) {
        const bool first = !*noRulesSeen;
        *noRulesSeen = true;
        return first && rule[0] == '\0';
    }
    const bool exact = code == probe.code && std::strcmp(rule, probe.rule) == 0;
    const bool unmatched = probe.url != nullptr && code == SCAN_SAFE && rule[0] == '\0';
    return exact || unmatched;
}

std::string ExampleRules()
{
    std::ifstream in(PELORIN_EXAMPLE_RULES, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ExpectAllowed(const Life& life, const std::string& where)
{
    EXPECT_FALSE(life.escaped) << where;
    EXPECT_TRUE(life.lockFree) << where;
    if (!life.created || life.escaped) {
        return;
    }
    bool noRulesSeen = !life.loaded;
    for (int i = 0; i < kProbeCount; ++i) {
        EXPECT_TRUE(Allowed(kProbes[i], life.codes[i], life.rules[i], &noRulesSeen))
            << where << ", probe " << i << ": " << life.codes[i] << " '" << life.rules[i] << "'";
    }
    EXPECT_TRUE(life.laterCode == SCAN_SAFE || life.laterCode == SCAN_NO_RULES) << where;
}

// How the object of a life comes by its prepared form.
enum Sharing {
    kShares, // the file is unchanged: the module's form is taken
    kBuilds  // the file has bytes no form has: the object builds one
};

// Gets the rules file ready for life number life.
void PrepareFile(ModuleHost& host, Sharing sharing, std::size_t life)
{
    if (sharing == kBuilds) {
        host.WriteRules(ExampleRules() + "<!-- life " + std::to_string(life) + " -->\n");
    }
}

void ExpectExact(IPelorin* scanner)
{
    for (const Probe& probe : kProbes) {
        EXPECT_EQ(scanner->Scan(probe.url), probe.code);
        EXPECT_STREQ(scanner->GetMatchedRule(), probe.rule);
    }
}

TEST(AllocationFailure, EveryPointOfAnObjectsLife)
{
    ModuleHost host;
    host.WriteRules(ExampleRules());
    ASSERT_NE(host.Factory(), nullptr);
    IPelorin* bystander = host.Create();
    ASSERT_TRUE(bystander->LoadRules());

    const struct {
        Sharing sharing;
        const char* name;
    } sharings[] = {{kShares, "sharing"}, {kBuilds, "building"}};
    const struct {
        Mode mode;
        const char* name;
    } modes[] = {{failing_allocator::kOnce, "once"},
                 {failing_allocator::kFromThen, "from then on"}};
    std::size_t lifeNumber = 0;
    for (const auto& s : sharings) {
        // The first life also fills the C library's caches, which stay, and
        // leaves the module holding a form that no other object holds.
        PrepareFile(host, s.sharing, ++lifeNumber);
        LiveOnce(host.Factory(), failing_allocator::kCountOnly, 0);
        PrepareFile(host, s.sharing, ++lifeNumber);
        const Life whole = LiveOnce(host.Factory(), failing_allocator::kCountOnly, 0);
        ASSERT_TRUE(whole.created && whole.loaded);
        for (int i = 0; i < kProbeCount; ++i) {
            EXPECT_EQ(whole.codes[i], kProbes[i].code) << i;
            EXPECT_STREQ(whole.rules[i], kProbes[i].rule) << i;
        }
        EXPECT_EQ(whole.leaked, 0) << s.name;
        for (const auto& m : modes) {
            std::size_t leakingLives = 0;
            long leakedBlocks = 0;
            for (std::size_t k = 1; k <= whole.allocations; ++k) {
                PrepareFile(host, s.sharing, ++lifeNumber);
                const Life life = LiveOnce(host.Factory(), m.mode, k);
                const std::string where = std::string(s.name) + ", allocation " +
                                          std::to_string(k) + " failing " + m.name;
                ExpectAllowed(life, where);
                // Only a load that failed may leave blocks behind: TinyXML's,
                // when an allocation inside its parser throws (see the report
                // this test prints).
                EXPECT_TRUE(life.leaked == 0 || !life.loaded) << where << ": " << life.leaked;
                leakingLives += life.leaked != 0 ? 1 : 0;
                leakedBlocks += life.leaked;
            }
            std::cout << "allocation failure " << m.name << ", object " << s.name << ": "
                      << whole.allocations << " points tried; " << leakingLives << " lives leaked "
                      << leakedBlocks << " blocks, all in loads that failed\n";
        }
    }
    ExpectExact(bystander);
    bystander->Release();
}

} // namespace

namespace {

// The module keeps its latest form after its last object, and frees it when
// it is unloaded.
TEST(AllocationFailure, UnloadingTheModuleFreesTheFormItHolds)
{
    // Loads and unloads that fill the caches of the loader and the C
    // library, which stay.
    for (int i = 0; i < 2; ++i) {
        ModuleHost host;
        host.WriteRules(ExampleRules());
        host.Create()->Release();
    }
    const long before = failing_allocator::Live();
    {
        ModuleHost host;
        host.WriteRules(ExampleRules());
        const long loaded = failing_allocator::Live();
        IPelorin* scanner = host.Create();
        ASSERT_TRUE(scanner->LoadRules());
        scanner->Release();
        EXPECT_GT(failing_allocator::Live(), loaded);
    }
    EXPECT_EQ(failing_allocator::Live(), before);
}

} // namespace
