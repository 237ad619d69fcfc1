// Scan latency, throughput, load time and memory of the rule store with
// generated rules files of 1,000, 10,000 and 100,000 block entries, against
// the straight algorithms measured in the same run. Prints Google
// Benchmark's report, then one table of all figures.
#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "heap_counter.h"
#include "reference.h"
#include "rules.h"
#include "rules_generator.h"
#include "test_support.h"
#include "text.h"

using namespace pelorin;

namespace {

using Clock = std::chrono::steady_clock;
using pelorin_bench::HeapCountStart;
using pelorin_bench::HeapCountStop;
using pelorin_bench::HeapFigures;

// Sizes ListSetup::objects, so no run with own objects may use more threads than this: Scan picks
// the object by thread index. It also spaces the threads' starting points in the workload, 20,000
// / 8 = 2,500 URLs apart.
constexpr int kMostThreads = 8;
constexpr std::size_t kWorkloadSize = 20000;

// MeasureLoad fills all but scanHeapPeak, which Setup adds after a pass over the workload with an
// object already loaded.
struct LoadFigures {
    std::size_t fileBytes = 0;
    double loadMs = 0;
    HeapFigures heap{};
    std::size_t listBytes = 0;
    std::size_t preparedBytes = 0;
    long long documentBytes = 0;
    long long scanHeapPeak = 0; // over one pass of the workload
};

// Everything measured for one block list size. The benchmarks hold plain pointers to it, so
// g_setups keeps each one in its own heap block, which stays put when the vector grows.
struct ListSetup {
    std::size_t blockCount = 0;
    std::string path;
    pelorin_bench::Workload workload;
    std::unique_ptr<CRules> objects[kMostThreads];
    LoadFigures load;
};

// The samples of one table row. start and end begin at the far extremes so that the first std::min
// and std::max in Scan take that thread's times, with no special case for a new row.
struct ScanFigures {
    std::vector<long long> latencies;
    Clock::time_point start = Clock::time_point::max();
    Clock::time_point end = Clock::time_point::min();
};

// Guards g_figures while benchmark threads add their samples. The printing functions read the map
// without it, since they run after the benchmarks have finished.
std::mutex g_figuresLock;
std::map<std::string, ScanFigures> g_figures;

// Names a row, as in "1000|prepared|4|own objects". PrintTables takes the key apart again by the
// order of its fields and selects rows by the leading size, so a change here needs the same change
// there.
std::string RowKey(std::size_t blockCount, const char* engine, int threads, bool shared)
{
    return std::to_string(blockCount) + "|" + engine + "|" + std::to_string(threads) + "|" +
           (shared ? "one object" : "own objects");
}

std::size_t ListBytes(const CRules& rules)
{
    return rules.AllowList().MemoryBytes() + rules.BlockList().MemoryBytes() +
           rules.SensitivityList().MemoryBytes();
}

// Takes a copy because it sorts. The vector must not be empty; for the five load times it returns
// the third smallest.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Writes content, with bytes of its own at the end, to path: a store that
// loads it builds its prepared form rather than take one held already.
void WriteChanged(const std::string& path, const std::string& content, int change)
{
    // The number is all that sets apart two calls with the same content, so MeasureLoad gives each
    // of its loads a number of its own, 0 to 4 for the timed ones and 5 for the counted one.
    pelorin_test::WriteFile(path, content + "<!-- change " + std::to_string(change) + " -->\n");
}

// Times five loads, then repeats the load once more under the heap counter, so that the counting
// does not weigh on the times. The third part parses the plain file with TinyXML alone to size the
// document tree.
LoadFigures MeasureLoad(const std::string& path, const std::string& content)
{
    LoadFigures figures;
    figures.fileBytes = content.size();
    const std::string changed = path + ".changed";
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        WriteChanged(changed, content, i);
        // Built before the clock starts and destroyed after the time is taken, so that only Load
        // is timed, not the file write, the construction or the freeing.
        CRules rules;
        const Clock::time_point start = Clock::now();
        rules.Load(changed.c_str());
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    figures.loadMs = Median(times);
    WriteChanged(changed, content, 5);
    HeapCountStart();
    auto rules = std::make_unique<CRules>();
    rules->Load(changed.c_str());
    figures.heap = HeapCountStop();
    figures.listBytes = ListBytes(*rules);
    figures.preparedBytes = rules->PreparedBytes();
    // What keeping the parsed document would cost: Load frees it.
    rules.reset();
    HeapCountStart();
    {
        auto document = std::make_unique<TiXmlDocument>();
        document->LoadFile(path.c_str());
        // The count stops while the document is still alive. One line later it would be freed and
        // the net figure would no longer show what it holds.
        figures.documentBytes = HeapCountStop().net;
    }
    return figures;
}

// Filled by Setup in rising order of size. SetupModes gets front() as the smallest list, and the
// closing summary of PrintTables takes back() as the one with 100,000 entries.
std::vector<std::unique_ptr<ListSetup>> g_setups;

// The same rules and workload, the sensitive-site list choosing each
// lookalike test: what the extended and the broad test cost a scan.
struct ModeSetup {
    // Serves as the attribute value in the rules file, part of the file name, the benchmark's name
    // and the end of the row key "lookalike|<name>" that PrintModes looks up.
    const char* name;
    std::unique_ptr<CRules> rules;
    long long scanHeapPeak = 0;
};
ModeSetup g_modes[] = {{"default", nullptr}, {"extended", nullptr}, {"broad", nullptr}};
// Borrowed from the first ListSetup, which g_setups keeps until the program ends. SetupModes must
// set it before ScanMode runs.
const pelorin_bench::Workload* g_modeWorkload = nullptr;

// Generates the rules again with the seed Setup used for this size (2,000 for 1,000 entries), so
// the lists are the same and the borrowed workload still aims at their entries.
void SetupModes(const pelorin_test::TempDir& dir, const ListSetup& base)
{
    g_modeWorkload = &base.workload;
    const pelorin_bench::GeneratedRules rules =
        pelorin_bench::GenerateRules(base.blockCount, 1000 + base.blockCount);
    std::string xml = pelorin_test::RulesXml(rules.allow, rules.block, rules.sensitive);
    const std::string list = "<SensitivityList>";
    for (ModeSetup& mode : g_modes) {
        const std::string path = dir.File(std::string("rules-") + mode.name + ".DAT");
        std::string chosen = xml;
        // Relies on RulesXml writing this tag without attributes: were it not found, replace would
        // get npos and throw std::out_of_range. Each mode starts from a new copy of xml, where the
        // tag is still unchanged.
        chosen.replace(chosen.find(list), list.size(),
                       "<SensitivityList Lookalike=\"" + std::string(mode.name) + "\">");
        pelorin_test::WriteFile(path, chosen);
        mode.rules = std::make_unique<CRules>();
        mode.rules->Load(path.c_str());
        char buffer[kMatchedRuleSize] = {};
        HeapCountStart();
        for (const std::string& url : base.workload.urls) {
            mode.rules->Classify(url.c_str(), buffer);
        }
        mode.scanHeapPeak = HeapCountStop().peak;
    }
}

// Must run before Register, which walks g_setups. The workload is generated from the very rules
// written to the file, so its allowed, blocked and lookalike URLs are drawn from entries the
// objects have loaded.
void Setup(const pelorin_test::TempDir& dir)
{
    for (std::size_t blockCount : {1000u, 10000u, 100000u}) {
        auto setup = std::make_unique<ListSetup>();
        setup->blockCount = blockCount;
        const pelorin_bench::GeneratedRules rules =
            pelorin_bench::GenerateRules(blockCount, 1000 + blockCount);
        setup->path = dir.File("rules-" + std::to_string(blockCount) + ".DAT");
        const std::string content =
            pelorin_test::RulesXml(rules.allow, rules.block, rules.sensitive);
        pelorin_test::WriteFile(setup->path, content);
        setup->workload = pelorin_bench::GenerateWorkload(rules, kWorkloadSize, 7 + blockCount);
        // Objects on one file share its prepared form.
        for (auto& object : setup->objects) {
            object = std::make_unique<CRules>();
            object->Load(setup->path.c_str());
        }
        setup->load = MeasureLoad(setup->path, content);
        char buffer[kMatchedRuleSize] = {};
        // Starts after the objects are loaded and the buffer is on the stack, so the peak covers
        // what Classify itself allocates over the whole workload.
        HeapCountStart();
        for (const std::string& url : setup->workload.urls) {
            setup->objects[0]->Classify(url.c_str(), buffer);
        }
        setup->load.scanHeapPeak = HeapCountStop().peak;
        g_setups.push_back(std::move(setup));
    }
    SetupModes(dir, *g_setups.front());
}

// Both matchers read the lists of the same CRules object, so they answer for identical entries.
// The choice is made inside the timed call for both, which keeps its cost equal.
Verdict ClassifyWith(bool reference, CRules& rules, const char* url, char* buffer)
{
    if (reference) {
        return reference::Classify(rules.AllowList(), rules.BlockList(), rules.SensitivityList(),
                                   url, buffer);
    }
    return rules.Classify(url, buffer);
}

// Times classify on each URL in turn from first, one per iteration.
template <typename Classify>
ScanFigures TimeScans(benchmark::State& state, const std::vector<std::string>& urls,
                      std::size_t first, Classify classify)
{
    // first must be a valid index, so urls may not be empty.
    std::size_t next = first;
    ScanFigures figures;
    // Reserving a slot for every iteration keeps push_back from reallocating in the middle of the
    // run.
    figures.latencies.reserve(static_cast<std::size_t>(state.max_iterations));
    char buffer[kMatchedRuleSize] = {};
    figures.start = Clock::now();
    for (auto _ : state) {
        const char* url = urls[next].c_str();
        // Wraps round at the end of the list: a run of 100,000 iterations goes through the 20,000
        // URLs five times.
        next = next + 1 == urls.size() ? 0 : next + 1;
        const Clock::time_point before = Clock::now();
        // Without this the compiler could drop a call whose result is not used.
        benchmark::DoNotOptimize(classify(url, buffer));
        // The clock is read before push_back, so storing the sample is left out of the latency. It
        // does count in the start to end span, from which scans per second are worked out.
        figures.latencies.push_back((Clock::now() - before).count());
    }
    figures.end = Clock::now();
    state.SetItemsProcessed(state.iterations());
    return figures;
}

// Runs once on each thread of a benchmark. The thread collects its samples in a local ScanFigures
// and takes the lock only after its loop, so threads do not wait for each other while scanning.
void Scan(benchmark::State& state, ListSetup* setup, bool reference, bool shared)
{
    const int thread = state.thread_index();
    // With shared set, all threads scan through objects[0]; otherwise thread 3, say, uses
    // objects[3] and starts at URL 7,500, so that the threads do not go through the same URLs in
    // step.
    CRules& rules = *setup->objects[shared ? 0 : thread];
    const std::vector<std::string>& urls = setup->workload.urls;
    const ScanFigures figures = TimeScans(
        state, urls, static_cast<std::size_t>(thread) * (urls.size() / kMostThreads),
        [&](const char* url, char* buffer) { return ClassifyWith(reference, rules, url, buffer); });
    const std::string key =
        RowKey(setup->blockCount, reference ? "straight" : "prepared", state.threads(), shared);
    std::lock_guard<std::mutex> hold(g_figuresLock);
    ScanFigures& row = g_figures[key];
    // Samples of all threads are pooled, so the median and p99 are those of the whole group. The
    // span runs from the earliest start to the latest end, which makes the rate that of the
    // threads together.
    row.latencies.insert(row.latencies.end(), figures.latencies.begin(), figures.latencies.end());
    row.start = std::min(row.start, figures.start);
    row.end = std::max(row.end, figures.end);
}

void ScanMode(benchmark::State& state, ModeSetup* mode)
{
    ScanFigures figures =
        TimeScans(state, g_modeWorkload->urls, 0, [&](const char* url, char* buffer) {
            return mode->rules->Classify(url, buffer);
        });
    std::lock_guard<std::mutex> hold(g_figuresLock);
    // Replaces the row rather than adding to it, as these benchmarks run on one thread.
    g_figures[std::string("lookalike|") + mode->name] = std::move(figures);
}

void Register()
{
    for (ModeSetup& mode : g_modes) {
        benchmark::RegisterBenchmark((std::string("lookalike/") + mode.name).c_str(), ScanMode,
                                     &mode)
            ->Iterations(1000000)
            ->UseRealTime();
    }
    // hardware_concurrency may return 0 when the count is unknown; one thread is then used.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (const auto& setup : g_setups) {
        ListSetup* s = setup.get();
        const std::string name = "scan/" + std::to_string(s->blockCount);
        // The straight walk costs about a microsecond per 10 entries.
        const auto straightScans = static_cast<benchmark::IterationCount>(
            std::max<std::size_t>(200, 2000000 / s->blockCount));
        // The count works out at 2,000, 200 and 200 scans for the three sizes: 2,000,000 / 100,000
        // is only 20, which the lower limit raises to 200 so that a p99 still has samples to rest
        // on.
        benchmark::RegisterBenchmark((name + "/straight").c_str(), Scan, s, true, true)
            ->Iterations(straightScans)
            ->UseRealTime();
        benchmark::RegisterBenchmark((name + "/prepared/one object").c_str(), Scan, s, false, true)
            ->Iterations(100000)
            ->Threads(std::min(kMostThreads, cores))
            ->UseRealTime();
        auto* own = benchmark::RegisterBenchmark((name + "/prepared/own objects").c_str(), Scan, s,
                                                 false, false);
        own->Iterations(100000)->UseRealTime();
        // Each Threads call adds one more run, here 1, 2, 4 and 8 threads as far as the cores go;
        // 6 cores give 1, 2 and 4. PrintTables repeats this doubling to find the widest run.
        for (int threads = 1; threads <= std::min(kMostThreads, cores); threads *= 2) {
            own->Threads(threads);
        }
    }
}

double Micro(long long nanoseconds)
{
    return static_cast<double>(nanoseconds) / 1000.0;
}

double Mb(double bytes)
{
    return bytes / (1024.0 * 1024.0);
}

// A median of 0 stands for a run that did not take place; the summaries test for it before they
// divide.
struct Row {
    double median = 0;
    double p99 = 0;
    double perSecond = 0;
};

// Sorts the latencies in place, so their order in time is lost afterwards. Mean, which reads the
// same samples later, does not depend on it.
Row Summarise(ScanFigures& figures)
{
    Row row;
    std::vector<long long>& values = figures.latencies;
    if (values.empty()) {
        return row;
    }
    std::sort(values.begin(), values.end());
    row.median = Micro(values[values.size() / 2]);
    // For 100,000 samples this is index 99,000. Integer division keeps the index below the size
    // for any list that is not empty.
    row.p99 = Micro(values[values.size() * 99 / 100]);
    const double seconds = std::chrono::duration<double>(figures.end - figures.start).count();
    row.perSecond = static_cast<double>(values.size()) / seconds;
    return row;
}

// Writes, for the picture scripts/bench.sh draws, one line per list size:
// the one-thread median and p99 latency of the prepared and the straight
// matcher, in microseconds.
void WritePlotData(std::map<std::string, Row>& rows, const std::string& path)
{
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr) {
        // Only the picture's data is given up; the tables are still printed.
        std::fprintf(stderr, "pelorin_bench: cannot write %s\n", path.c_str());
        return;
    }
    std::fprintf(out, "# block_list prepared_median prepared_p99 straight_median straight_p99\n");
    for (const auto& setup : g_setups) {
        // A key with no run gets an all-zero Row from operator[]. The reference stays valid while
        // the next line may insert another, because std::map does not move its elements.
        const Row& prepared = rows[RowKey(setup->blockCount, "prepared", 1, false)];
        const Row& straight = rows[RowKey(setup->blockCount, "straight", 1, true)];
        std::fprintf(out, "%zu %.3f %.3f %.3f %.3f\n", setup->blockCount, prepared.median,
                     prepared.p99, straight.median, straight.p99);
    }
    std::fclose(out);
}

double Mean(const ScanFigures& figures)
{
    // Added up as whole nanoseconds and divided only at the end. An empty list gives 0.
    long long sum = 0;
    for (long long latency : figures.latencies) {
        sum += latency;
    }
    return figures.latencies.empty() ? 0
                                     : Micro(sum) / static_cast<double>(figures.latencies.size());
}

void PrintModes(std::map<std::string, Row>& rows)
{
    const Row& exact = rows["lookalike|default"];
    // The comparison needs all three runs, and the default's figures are the divisors below.
    if (exact.median == 0 || rows["lookalike|extended"].median == 0 ||
        rows["lookalike|broad"].median == 0) {
        return; // a filter left them out
    }
    std::printf("\nLookalike tests (the rules of the 1,000-entry block list, 2,000 sensitive "
                "entries, the same workload, one thread)\n\n");
    std::printf(
        "| Lookalike | median us | mean us | p99 us | scans/s | heap bytes while scanning |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (const ModeSetup& mode : g_modes) {
        const std::string key = std::string("lookalike|") + mode.name;
        const Row& row = rows[key];
        std::printf("| %s | %.2f | %.2f | %.2f | %.0f | %lld |\n", mode.name, row.median,
                    Mean(g_figures[key]), row.p99, row.perSecond, mode.scanHeapPeak);
    }
    // A median of 3 us against 2 us for the default prints as 1.50x. The means come from g_figures
    // because Row does not keep them.
    for (const char* test : {"extended", "broad"}) {
        const std::string key = std::string("lookalike|") + test;
        std::printf("\nThe %s test's scan costs %.2fx the default's at the median, %.2fx on "
                    "average.\n",
                    test, rows[key].median / exact.median,
                    Mean(g_figures[key]) / Mean(g_figures["lookalike|default"]));
    }
}

void PrintTables(const std::string& plotData)
{
    std::printf("\nScans (workload of %zu URLs: ", kWorkloadSize);
    const pelorin_bench::Workload& mix = g_setups.front()->workload;
    std::printf("%zu everyday, %zu allowed, %zu blocked, %zu lookalike, %zu long)\n\n",
                mix.kinds[pelorin_bench::URL_EVERYDAY], mix.kinds[pelorin_bench::URL_ALLOWED],
                mix.kinds[pelorin_bench::URL_BLOCKED], mix.kinds[pelorin_bench::URL_LOOKALIKE],
                mix.kinds[pelorin_bench::URL_LONG]);
    std::printf("| block list | matcher | threads | objects | median us | p99 us | scans/s |\n");
    std::printf("|---:|---|---:|---|---:|---:|---:|\n");
    std::map<std::string, Row> rows;
    // Summaries come first, since the plot data, the scan table and the closing comparison all
    // read from rows.
    for (auto& [key, figures] : g_figures) {
        rows[key] = Summarise(figures);
    }
    if (!plotData.empty()) {
        WritePlotData(rows, plotData);
    }
    // Going by g_setups gives the sizes in rising order. The map alone would not: its keys sort as
    // text, and "100000|" comes before "1000|" because '0' sorts before '|'.
    for (const auto& setup : g_setups) {
        const std::string prefix = std::to_string(setup->blockCount) + "|";
        for (const auto& [key, row] : rows) {
            // The prefix ends in "|", so "1000|" does not also take the rows of 10,000. Keys that
            // start with "lookalike|" match no size and are left to PrintModes.
            if (key.compare(0, prefix.size(), prefix) != 0) {
                continue;
            }
            std::string cells = key;
            // Tabs let sscanf split the key: %31s stops at white space, while the last field, such
            // as "own objects", holds a space and is read up to the end. The width 31 leaves room
            // for the terminator in each array.
            std::replace(cells.begin(), cells.end(), '|', '\t');
            char engine[32] = {};
            char objects[32] = {};
            std::size_t count = 0;
            int threads = 0;
            std::sscanf(cells.c_str(), "%zu\t%31s\t%d\t%31[^\n]", &count, engine, &threads,
                        objects);
            std::printf("| %zu | %s | %d | %s | %.2f | %.2f | %.0f |\n", count, engine, threads,
                        objects, row.median, row.p99, row.perSecond);
        }
    }
    std::printf("\nLoading (median of 5 loads; heap counted over one load)\n\n");
    std::printf("| block list | file MB | load ms | peak heap MB | lists MB |"
                " prepared MB | parsed document MB (freed) | heap bytes while scanning |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const auto& setup : g_setups) {
        const LoadFigures& f = setup->load;
        std::printf("| %zu | %.2f | %.1f | %.2f | %.2f | %.2f | %.2f | %lld |\n", setup->blockCount,
                    Mb(static_cast<double>(f.fileBytes)), f.loadMs,
                    Mb(static_cast<double>(f.heap.peak)), Mb(static_cast<double>(f.listBytes)),
                    Mb(static_cast<double>(f.preparedBytes)),
                    Mb(static_cast<double>(f.documentBytes)), f.scanHeapPeak);
    }
    PrintModes(rows);
    // Returns a copy, so a Row of zeros stands in for a missing run.
    const auto find = [&](std::size_t count, const char* engine, int threads, bool shared) {
        return rows[RowKey(count, engine, threads, shared)];
    };
    const Row small = find(1000, "prepared", 1, false);
    const Row large = find(100000, "prepared", 1, false);
    const Row straight = find(100000, "straight", 1, true);
    const int most =
        std::min<int>(kMostThreads, static_cast<int>(std::thread::hardware_concurrency()));
    // The largest power of two within most, the same one Register reached. An unknown core count
    // of 0 leaves it at 1.
    int widest = 1;
    while (widest * 2 <= most) {
        widest *= 2;
    }
    const Row wide = find(100000, "prepared", widest, false);
    const LoadFigures& load = g_setups.back()->load;
    // These values are divisors in the summary or show that a run is absent.
    if (small.median == 0 || large.median == 0 || straight.median == 0 || wide.perSecond == 0) {
        return; // a filter left some of the runs out
    }
    // Linear means the one-thread rate times the threads: 8 threads at 6 million scans a second,
    // against 1 million on one, print as 75%.
    std::printf("\nWith 100,000 block entries: the straight median is %.0fx the prepared one;"
                " the prepared median is %.2fx that with 1,000; %d own objects on %d threads"
                " reach %.0f%% of linear; loading takes %.0f ms; the prepared forms take %.2fx"
                " the lists' memory.\n",
                straight.median / large.median, large.median / small.median, widest, widest,
                100.0 * wide.perSecond / (widest * large.perSecond), load.loadMs,
                static_cast<double>(load.preparedBytes) / static_cast<double>(load.listBytes));
}

} // namespace

// The order matters: Setup fills g_setups for Register, and the runs fill g_figures for
// PrintTables. dir is declared here so that it lasts until the tables are printed.
int main(int argc, char** argv)
{
    // --plot-data=FILE is ours; the rest go to Google Benchmark.
    const std::string plotFlag = "--plot-data=";
    std::string plotData;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.compare(0, plotFlag.size(), plotFlag) == 0) {
            plotData = arg.substr(plotFlag.size());
        } else {
            // Closes the gaps in argv in place. kept does not pass i, so only slots already read
            // are overwritten, and argv[0] stays where it is.
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    const pelorin_test::TempDir dir;
    Setup(dir);
    Register();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTables(plotData);
    return 0;
}
