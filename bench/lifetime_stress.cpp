// What a long-running host does to the module, over and over, with the
// figures of what it leaves behind:
//
//   pelorin_lifetime_stress cycles N [--thread=before|after]
//       N cycles of load, make, scan, release and unload in one process,
//       the scans on the main thread or on a new thread each cycle that
//       ends before the module is unloaded or after: answers unlike cycle
//       1's, and the working set, handles (counted, and the next one a new
//       handle would get) and free thread-local slots after cycle 1 and at
//       the end, the working set also 10,000 cycles before the end.
//   pelorin_lifetime_stress one-object N
//       16 threads scan one fresh object, 5,000 times each at least, while
//       the rules file is renamed over N times with one of two files:
//       answers unlike one file's.
//   pelorin_lifetime_stress updates N
//       N updates through pelorin-rules install's own code, alternating two
//       files, while 16 threads make, scan and release objects: updates that
//       did not land, the retries they took, objects that answered
//       SCAN_NO_RULES or mixed the two files.
//
// Exits 1 when a target is missed: an answer unlike the first, the last
// 10,000 cycles growing by 1 MB or more, a handle (counted, or found below
// the next one) or a thread-local slot not given back.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "PelorinLib.h"
#include "module_host.h"
#include "module_loader.h"
#include "resident.h"
#include "rules_tool/rules_install.h"
#include "test_support.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using pelorin_test::RulesXml;
using pelorin_test::TempDir;
using pelorin_test::WriteFile;

// URLs that the two files answer differently at every stage.
const char* const kUrls[] = {
    "http://www.bank.test/login", "http://bank.test/login",
    "http://phish.test",          "http://a.evil.test/x",
    "http://g1obal.example/",     "http://examp1ebank.com/",
    "http://unknown.test/",       nullptr,
};
constexpr std::size_t kUrlCount = sizeof(kUrls) / sizeof(kUrls[0]);

const std::string kFirst =
    RulesXml({"*.bank.test/*"}, {"phish.test", "*evil*"}, {"global.example"});
const std::string kSecond =
    RulesXml({"*.evil.test/*"}, {"bank.test/login", "*phish*"}, {"examplebank.com"});

struct Answers {
    int codes[kUrlCount];
    std::string rules[kUrlCount];
    bool operator!=(const Answers& other) const
    {
        for (std::size_t u = 0; u < kUrlCount; ++u) {
            if (codes[u] != other.codes[u] || rules[u] != other.rules[u]) {
                return true;
            }
        }
        return false;
    }
};

Answers AnswersOf(IPelorin* scanner)
{
    Answers answers{};
    for (std::size_t u = 0; u < kUrlCount; ++u) {
        answers.codes[u] = scanner->Scan(kUrls[u]);
        answers.rules[u] = scanner->GetMatchedRule();
    }
    return answers;
}

// A copy of the built module in a directory of its own, beside its rules
// file, loaded anew for each cycle.
class ModuleCopy {
  public:
    ModuleCopy()
        : m_path(m_dir.Path() / std::filesystem::path(pelorin_test::BuiltModulePath()).filename())
    {
        std::filesystem::copy_file(pelorin_test::BuiltModulePath(), m_path);
        WriteFile(RulesPath(), kFirst);
    }
    std::string Path() const { return m_path.string(); }
    std::string RulesPath() const { return m_dir.File("PelorinLib.DAT"); }

  private:
    TempDir m_dir;
    std::filesystem::path m_path;
};

// A thread of the host's own. On Windows a plain CreateThread one, as many
// hosts make: the C++ library's threads come from winpthreads, whose records
// of its own threads would cloud what the module leaves behind.
class HostThread {
  public:
    explicit HostThread(std::function<void()> body) : m_body(std::move(body))
    {
#ifdef _WIN32
        m_thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
#else
        m_thread = std::thread(m_body);
#endif
    }
    ~HostThread()
    {
#ifdef _WIN32
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
#else
        m_thread.join();
#endif
    }
    HostThread(const HostThread&) = delete;
    HostThread& operator=(const HostThread&) = delete;

  private:
    std::function<void()> m_body;
#ifdef _WIN32
    static DWORD WINAPI Run(LPVOID self)
    {
        static_cast<HostThread*>(self)->m_body();
        return 0;
    }
    HANDLE m_thread;
#else
    std::thread m_thread;
#endif
};

// Where a cycle's scans run.
enum Scanner { ON_MAIN_THREAD, ON_THREAD_ENDING_BEFORE_UNLOAD, ON_THREAD_ENDING_AFTER_UNLOAD };

// What one cycle's object answered; false when the module did not load or
// make an object.
bool Cycle(const ModuleCopy& copy, Scanner where, Answers* answers)
{
    void* module = pelorin::PlatformLoadModule(copy.Path().c_str());
    if (module == nullptr) {
        std::fprintf(stderr, "cannot load the module: %s\n", pelorin::PlatformLoaderError());
        return false;
    }
    auto factory = reinterpret_cast<PelorinFactoryFn>(
        pelorin::PlatformFindExport(module, PELORIN_FACTORY_NAME));
    bool made = false;
    const auto scan = [&] {
        IPelorin* scanner = factory != nullptr ? factory() : nullptr;
        if (scanner != nullptr) {
            *answers = AnswersOf(scanner);
            scanner->Release();
            made = true;
        }
    };
    if (where == ON_MAIN_THREAD) {
        scan();
        pelorin::PlatformUnloadModule(module);
        return made;
    }
    if (where == ON_THREAD_ENDING_BEFORE_UNLOAD) {
        HostThread{scan};
        pelorin::PlatformUnloadModule(module);
        return made;
    }
    // The thread ends only once the module is gone: whatever it left in the
    // thread's storage is given up without the module's code.
    std::atomic<int> stage{0};
    {
        HostThread worker([&] {
            scan();
            stage.store(1);
            while (stage.load() != 2) {
                std::this_thread::yield();
            }
        });
        while (stage.load() != 1) {
            std::this_thread::yield();
        }
        pelorin::PlatformUnloadModule(module);
        stage.store(2);
    }
    return made;
}

struct Held {
    double mb;
    std::size_t handles;
    std::size_t nextHandle;
    std::size_t slots;
};

Held HeldNow()
{
    return {static_cast<double>(pelorin_bench::ResidentBytes()) / (1024.0 * 1024.0),
            pelorin_bench::OpenHandles(), pelorin_bench::NextHandle(),
            pelorin_bench::FreeThreadSlots()};
}

int Cycles(long count, Scanner where)
{
    constexpr long kLastCycles = 10000;
    ModuleCopy copy;
    Answers first{};
    if (!Cycle(copy, where, &first)) {
        return 1;
    }
    // Cycle 1 takes what the process keeps once (the runtime's own); the
    // figures start after it.
    const Held start = HeldNow();
    Held before = start;
    long unlike = 0;
    for (long n = 2; n <= count; ++n) {
        Answers answers{};
        if (!Cycle(copy, where, &answers)) {
            std::fprintf(stderr, "cycle %ld failed\n", n);
            return 1;
        }
        unlike += answers != first ? 1 : 0;
        if (n == count - kLastCycles) {
            before = HeldNow();
        }
    }
    const Held end = HeldNow();
    const double growth = end.mb - before.mb;
    const char* const kWhere[] = {"", " (scans on a thread that ends before the unload)",
                                  " (scans on a thread that ends after the unload)"};
    std::printf("%ld cycles of load, make, scan, release, unload%s: %ld answers unlike cycle 1's\n",
                count, kWhere[where], unlike);
    std::printf("working set: %.2f MB after cycle 1, %.2f MB at the end; the last %ld cycles "
                "%+.3f MB\n",
                start.mb, end.mb, count > kLastCycles ? kLastCycles : count - 1, growth);
    if (start.handles == 0) {
        std::printf("handles: not reported by the system\n"); // Wine's count is always 0
    } else {
        std::printf("handles: %zu after cycle 1, %zu at the end\n", start.handles, end.handles);
    }
    std::printf("next handle: %#zx after cycle 1, %#zx at the end\n", start.nextHandle,
                end.nextHandle);
    std::printf("free thread-local slots: %zu after cycle 1, %zu at the end\n", start.slots,
                end.slots);
    const bool met = unlike == 0 && growth < 1.0 && end.handles <= start.handles &&
                     end.nextHandle <= start.nextHandle && end.slots == start.slots;
    return met ? 0 : 1;
}

// Renames content, written beside it first, over path; false when the
// system refused (Windows, while a reader holds the file).
bool Replace(const std::string& path, const std::string& content)
{
    const std::string next = path + ".next";
    WriteFile(next, content);
    std::error_code error;
    std::filesystem::rename(next, path, error);
    return !error;
}

// The module loaded once from a copy, with the answers of each of the two
// files, and the first file in place.
class LoadedModule {
  public:
    LoadedModule() : m_module(pelorin::PlatformLoadModule(m_copy.Path().c_str()))
    {
        if (m_module != nullptr) {
            m_factory = reinterpret_cast<PelorinFactoryFn>(
                pelorin::PlatformFindExport(m_module, PELORIN_FACTORY_NAME));
        }
        if (m_factory == nullptr) {
            std::fprintf(stderr, "cannot load the module: %s\n", pelorin::PlatformLoaderError());
            return;
        }
        for (int f = 0; f < 2; ++f) {
            WriteFile(m_copy.RulesPath(), f == 0 ? kFirst : kSecond);
            IPelorin* scanner = m_factory();
            m_expected[f] = AnswersOf(scanner);
            scanner->Release();
        }
        WriteFile(m_copy.RulesPath(), kFirst);
    }
    ~LoadedModule()
    {
        if (m_module != nullptr) {
            pelorin::PlatformUnloadModule(m_module);
        }
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    PelorinFactoryFn Factory() const { return m_factory; }
    const Answers& Expected(int file) const { return m_expected[file]; }
    std::string RulesPath() const { return m_copy.RulesPath(); }

  private:
    ModuleCopy m_copy;
    void* m_module;
    PelorinFactoryFn m_factory = nullptr;
    Answers m_expected[2];
};

int OneObject(long replacements)
{
    constexpr int kThreads = 16;
    constexpr long kScansPerThread = 5000;
    const LoadedModule loaded;
    const PelorinFactoryFn factory = loaded.Factory();
    if (factory == nullptr) {
        return 1;
    }
    IPelorin* scanner = factory();
    std::atomic<int> running{kThreads};
    std::atomic<long> scans{0};
    std::atomic<long> unlike[2] = {{0}, {0}};
    long replaced = 0;
    long refused = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (long n = 0; n < kScansPerThread || running.load() > 0; ++n) {
                const std::size_t u = static_cast<std::size_t>(n) % kUrlCount;
                const int code = scanner->Scan(kUrls[u]);
                unlike[0] += code != loaded.Expected(0).codes[u] ? 1 : 0;
                unlike[1] += code != loaded.Expected(1).codes[u] ? 1 : 0;
                ++scans;
            }
        });
    }
    for (long n = 0; replaced < replacements; ++n) {
        if (Replace(loaded.RulesPath(), n % 2 == 0 ? kSecond : kFirst)) {
            ++replaced;
        } else {
            ++refused;
        }
    }
    running.store(0);
    for (std::thread& thread : threads) {
        thread.join();
    }
    scanner->Release();
    const long fewer = unlike[0].load() < unlike[1].load() ? unlike[0].load() : unlike[1].load();
    std::printf("%d threads, %ld scans of one object while the file was replaced %ld times "
                "(%ld renames refused): %ld answers unlike one file's\n",
                kThreads, scans.load(), replaced, refused, fewer);
    return fewer == 0 ? 0 : 1;
}

int Updates(long updates)
{
    constexpr int kThreads = 16;
    const LoadedModule loaded;
    const PelorinFactoryFn factory = loaded.Factory();
    if (factory == nullptr) {
        return 1;
    }
    TempDir sources;
    const std::string source[2] = {sources.File("first.DAT"), sources.File("second.DAT")};
    WriteFile(source[0], kFirst);
    WriteFile(source[1], kSecond);
    std::atomic<bool> running{true};
    std::atomic<long> objects{0};
    std::atomic<long> noRules{0};
    std::atomic<long> mixed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            while (running.load()) {
                IPelorin* scanner = factory();
                if (scanner == nullptr) {
                    continue;
                }
                const Answers answers = AnswersOf(scanner);
                scanner->Release();
                ++objects;
                noRules += answers.codes[0] == SCAN_NO_RULES ? 1 : 0;
                mixed += answers != loaded.Expected(0) && answers != loaded.Expected(1) ? 1 : 0;
            }
        });
    }
    long failed = 0;
    long retries = 0;
    int mostRetries = 0;
    // Where updates cannot land (under Wine, which renames over no file that
    // a reader holds open, while readers follow one another without a gap),
    // each failure takes the install step's whole wait: give up after a few.
    constexpr long kFailuresInARow = 10;
    long inARow = 0;
    long n = 0;
    for (; n < updates && inARow < kFailuresInARow; ++n) {
        std::ostringstream out;
        std::ostringstream err;
        const pelorin::rules_tool::InstallResult result =
            pelorin::rules_tool::InstallRules(source[(n + 1) % 2], loaded.RulesPath(), out, err);
        if (result.status != 0) {
            ++failed;
            std::fprintf(stderr, "%s", err.str().c_str());
        }
        inARow = result.status != 0 ? inARow + 1 : 0;
        retries += result.retries;
        mostRetries = result.retries > mostRetries ? result.retries : mostRetries;
    }
    running.store(false);
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::printf("%ld updates through the install step while %d threads made %ld objects: %ld did "
                "not land, %ld retries in all (at most %d for one); %ld objects answered "
                "SCAN_NO_RULES, %ld answered from neither file whole\n",
                n, kThreads, objects.load(), failed, retries, mostRetries, noRules.load(),
                mixed.load());
    if (inARow == kFailuresInARow) {
        std::printf("gave up after %ld updates in a row did not land\n", kFailuresInARow);
    }
    return failed == 0 && noRules.load() == 0 && mixed.load() == 0 ? 0 : 1;
}

int Usage()
{
    std::fprintf(stderr, "usage: pelorin_lifetime_stress cycles N [--thread=before|after]\n"
                         "       pelorin_lifetime_stress one-object N\n"
                         "       pelorin_lifetime_stress updates N\n");
    return 64;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        return Usage();
    }
    const long count = std::strtol(argv[2], nullptr, 10);
    if (count < 1) {
        return Usage();
    }
    if (std::strcmp(argv[1], "cycles") == 0) {
        if (argc == 3) {
            return Cycles(count, ON_MAIN_THREAD);
        }
        if (std::strcmp(argv[3], "--thread=before") == 0) {
            return Cycles(count, ON_THREAD_ENDING_BEFORE_UNLOAD);
        }
        if (std::strcmp(argv[3], "--thread=after") == 0) {
            return Cycles(count, ON_THREAD_ENDING_AFTER_UNLOAD);
        }
    }
    if (std::strcmp(argv[1], "one-object") == 0) {
        return OneObject(count);
    }
    if (std::strcmp(argv[1], "updates") == 0) {
        return Updates(count);
    }
    return Usage();
}
