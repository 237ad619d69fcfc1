// What a new scan object costs through the public interface, natively and
// for the DLL under Wine: the first scan of a new object (create and scan)
// with the rules file unchanged, so that the module's prepared form is
// taken, and changed, so that the object builds its own; one create, scan
// and release cycle on an unchanged file; and the resident memory of each
// further live object, at 1,000, 100,000 and 1,000,000 block entries. Every
// live object's answers are checked against the first object's, and every
// load must succeed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "PelorinLib.h"
#include "module_host.h"
#include "resident.h"
#include "rules_generator.h"
#include "test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLiveObjects = 64;
constexpr int kCycles = 20;
constexpr std::size_t kProbeUrls = 200;

struct Figures {
    std::size_t blockCount = 0;
    double fileMb = 0;
    double firstMs = 0;         // the module's first object: it builds the form
    double unchangedMs = 0;     // median first scan of a further object, file unchanged
    double cycleMs = 0;         // median create, scan, release, file unchanged
    double unchangedKb = 0;     // resident per further live object, file unchanged
    double unchangedHeapKb = 0; // heap in use per further live object, file unchanged
    double changedMs = 0;       // median first scan of an object on a changed file
    double changedMb = 0;       // resident per further live object, file changed each time
    int changedObjects = 0;
    int liveChecked = 0; // live objects whose answers were the first's
    int liveTotal = 0;
    int refused = 0; // objects whose load failed: the file was refused
};

double Ms(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Objects whose first scan found no rules: a load that failed.
int g_refused = 0;

// A new object and the time to its first scan's answer.
IPelorin* CreateAndScan(pelorin_test::ModuleHost& host, const std::string& url, double* ms)
{
    const Clock::time_point start = Clock::now();
    IPelorin* scanner = host.Factory()();
    const int code = scanner != nullptr ? scanner->Scan(url.c_str()) : SCAN_NO_RULES;
    *ms = Ms(Clock::now() - start);
    g_refused += code == SCAN_NO_RULES ? 1 : 0;
    return scanner;
}

std::vector<std::string> AnswersOf(IPelorin* scanner, const std::vector<std::string>& urls)
{
    std::vector<std::string> answers;
    answers.reserve(urls.size());
    for (const std::string& url : urls) {
        const int code = scanner->Scan(url.c_str());
        answers.push_back(std::to_string(code) + " " + scanner->GetMatchedRule());
    }
    return answers;
}

// Releases every object, counting those whose answers were expected's.
int CheckAndRelease(std::vector<IPelorin*>& live, const std::vector<std::string>& urls,
                    const std::vector<std::string>& expected)
{
    int matching = 0;
    for (IPelorin* scanner : live) {
        matching += AnswersOf(scanner, urls) == expected ? 1 : 0;
        scanner->Release();
    }
    live.clear();
    return matching;
}

double PerObject(std::size_t before, std::size_t after, int objects)
{
    const double grown = after > before ? static_cast<double>(after - before) : 0.0;
    return grown / objects;
}

Figures Measure(std::size_t blockCount)
{
    Figures figures;
    figures.blockCount = blockCount;
    const pelorin_bench::GeneratedRules rules =
        pelorin_bench::GenerateRules(blockCount, 1000 + blockCount);
    const std::string content = pelorin_test::RulesXml(rules.allow, rules.block, rules.sensitive);
    figures.fileMb = static_cast<double>(content.size()) / (1024.0 * 1024.0);
    std::vector<std::string> urls =
        pelorin_bench::GenerateWorkload(rules, kProbeUrls, 7 + blockCount).urls;
    pelorin_test::ModuleHost host;
    host.WriteRules(content);
    g_refused = 0;

    IPelorin* first = CreateAndScan(host, urls[0], &figures.firstMs);
    if (first == nullptr) {
        return figures;
    }
    const std::vector<std::string> expected = AnswersOf(first, urls);

    // File unchanged: every further object takes the module's form. The
    // second one also settles the heap, which keeps what a read freed.
    std::vector<IPelorin*> live;
    double ms = 0;
    live.push_back(CreateAndScan(host, urls[0], &ms));
    const std::size_t before = pelorin_bench::ResidentBytes();
    const std::size_t heapBefore = pelorin_bench::HeapInUseBytes();
    std::vector<double> times;
    const int further = kLiveObjects - 2;
    for (int i = 0; i < further; ++i) {
        live.push_back(CreateAndScan(host, urls[0], &ms));
        times.push_back(ms);
    }
    figures.unchangedMs = Median(times);
    figures.unchangedKb = PerObject(before, pelorin_bench::ResidentBytes(), further) / 1024.0;
    figures.unchangedHeapKb =
        PerObject(heapBefore, pelorin_bench::HeapInUseBytes(), further) / 1024.0;
    figures.liveTotal = static_cast<int>(live.size()) + 1;
    figures.liveChecked =
        CheckAndRelease(live, urls, expected) + (AnswersOf(first, urls) == expected ? 1 : 0);
    times.clear();
    for (int i = 0; i < kCycles; ++i) {
        IPelorin* scanner = CreateAndScan(host, urls[0], &ms);
        scanner->Release();
        times.push_back(ms);
    }
    figures.cycleMs = Median(times);

    // File changed before each object: each builds and keeps its own form.
    figures.changedObjects = blockCount >= 1000000 ? 2 : 8;
    times.clear();
    const std::size_t beforeChanged = pelorin_bench::ResidentBytes();
    for (int i = 0; i < figures.changedObjects; ++i) {
        host.WriteRules(content + "<!-- change " + std::to_string(i) + " -->\n");
        live.push_back(CreateAndScan(host, urls[0], &ms));
        times.push_back(ms);
    }
    figures.changedMs = Median(times);
    figures.changedMb =
        PerObject(beforeChanged, pelorin_bench::ResidentBytes(), figures.changedObjects) /
        (1024.0 * 1024.0);
    figures.liveChecked += CheckAndRelease(live, urls, expected);
    figures.liveTotal += figures.changedObjects;
    figures.refused = g_refused;
    first->Release();
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::size_t> counts;
    for (int i = 1; i < argc; ++i) {
        counts.push_back(static_cast<std::size_t>(std::strtoull(argv[i], nullptr, 10)));
    }
    if (counts.empty()) {
        counts = {1000, 100000, 1000000};
    }
    std::printf("New scan objects (%d live on an unchanged file; median of %d cycles;"
                " %zu URLs checked per object)\n\n",
                kLiveObjects, kCycles, kProbeUrls);
    std::printf("| block list | file MB | first object's first scan ms | unchanged: first scan ms"
                " | unchanged: create, scan, release ms | unchanged: resident KB per further"
                " object | unchanged: heap KB per further object | changed: first scan ms | "
                "changed: resident MB per further object"
                " | live objects answering alike | loads failed |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    bool allAlike = true;
    for (std::size_t count : counts) {
        const Figures f = Measure(count);
        char heap[32] = "-"; // no figure where the runtime gives none
        if (f.unchangedHeapKb > 0) {
            std::snprintf(heap, sizeof(heap), "%.1f", f.unchangedHeapKb);
        }
        std::printf(
            "| %zu | %.2f | %.1f | %.2f | %.2f | %.1f | %s | %.1f | %.2f | %d of %d | %d |\n",
            f.blockCount, f.fileMb, f.firstMs, f.unchangedMs, f.cycleMs, f.unchangedKb, heap,
            f.changedMs, f.changedMb, f.liveChecked, f.liveTotal, f.refused);
        std::fflush(stdout);
        allAlike = allAlike && f.liveTotal != 0 && f.liveChecked == f.liveTotal && f.refused == 0;
    }
    return allAlike ? 0 : 1;
}
