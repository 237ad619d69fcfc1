// Scan cost of the allow and block lists by the shape of the block list:
// the benchmark's own kind (nine in ten literal URLs) and lists of domain
// patterns, at sizes from 1,000 to 1,000,000 entries, over a URL mix with one
// in ten of 1 to 8 KB. Where built with them, Hyperscan and RE2::Set get the
// same entries and their answers are checked against the module's on every
// URL. Options: --most=N leaves out larger lists; --engines-most=N gives the
// other matchers larger lists than their defaults (their compile time grows
// fast with domain patterns).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "flood_lists.h"
#include "heap_counter.h"
#include "list_engines.h"
#include "list_index.h"
#include "list_pair.h"
#include "rule_list.h"
#include "rules_generator.h"

using namespace pelorin;

namespace {

using Clock = std::chrono::steady_clock;
using pelorin_bench::ListAnswer;
using pelorin_bench::ListEngine;

// URLs of 200 to 1,023 bytes fall between the two limits below: they count in the overall median,
// mean and p99, but in neither the short nor the long figures.
constexpr std::size_t kWorkloadSize = 20000;
constexpr std::size_t kShortUrl = 200;
constexpr std::size_t kLongUrl = 1024;

// Puts the module behind the interface of the other matchers. Prepare is for one call per object:
// it appends to the lists already held, and once m_ok is false nothing sets it back.
class Module : public ListEngine {
  public:
    const char* Name() const override { return "module"; }

    bool Prepare(const std::vector<std::string>& allow, const std::vector<std::string>& block,
                 std::string& error) override
    {
        for (const std::string& entry : allow) {
            // The left side of the && is tested first, so after one failed Append no further entry
            // is tried and the failure stays recorded.
            m_ok = m_ok && m_allow.Append(entry.c_str());
        }
        for (const std::string& entry : block) {
            m_ok = m_ok && m_block.Append(entry.c_str());
        }
        // One random key is drawn per Prepare and shared by both indexes.
        const ListHashKey key = pelorin_test::RandomKey();
        // The order matters: the lists are full before they are indexed, and both indexes are
        // built before the pair is made from them. The && chain stops at the first failure.
        m_ok = m_ok && m_allowIndex.Build(m_allow, key) && m_blockIndex.Build(m_block, key) &&
               m_lists.Build(m_allowIndex, m_blockIndex);
        if (!m_ok) {
            error = "out of memory";
        }
        return m_ok;
    }

    long long HeldBytes() const override
    {
        return static_cast<long long>(ListBytes() + PreparedBytes());
    }

    ListAnswer Match(const std::string& url, const std::string&) override
    {
        MatchInfo info;
        ListAnswer answer;
        // info is read only after a verdict other than VERDICT_NONE; without a match the default
        // answer goes back, with list -1.
        const Verdict verdict = m_lists.Match(url.c_str(), m_buffer, &info);
        if (verdict == VERDICT_NONE) {
            return answer;
        }
        // A verdict that is neither none nor white counts as the block list.
        answer.list = verdict == VERDICT_WHITE ? 0 : 1;
        answer.index = info.index;
        answer.form = info.form;
        return answer;
    }

    // Kept apart from PreparedBytes so that RunShape can print the prepared forms as a multiple of
    // the lists; HeldBytes adds the two.
    std::size_t ListBytes() const { return m_allow.MemoryBytes() + m_block.MemoryBytes(); }
    std::size_t PreparedBytes() const
    {
        return m_allowIndex.MemoryBytes() + m_blockIndex.MemoryBytes() + m_lists.MemoryBytes();
    }

  private:
    bool m_ok = true;
    RuleList m_allow;
    RuleList m_block;
    ListIndex m_allowIndex;
    ListIndex m_blockIndex;
    ListPair m_lists;
    // Passed to each Match call and reused, so a later call may overwrite what an earlier one left
    // there.
    char m_buffer[kMatchedRuleSize] = {};
};

// One family of block lists. The name is more than a label: RunShape compares it with "domains" to
// choose the generator, and any other name gets the URL rules.
struct Shape {
    const char* name;
    std::vector<std::size_t> sizes;
    std::size_t enginesMost; // the largest list the other matchers get
};

// Filled in two places: Scan sets the scan figures, and RunShape adds loadMs and heapMb, which it
// measured around Prepare.
struct Figures {
    double loadMs = 0;
    double heapMb = 0;     // held once prepared
    double scanHeapMb = 0; // grown while scanning
    double median = 0;     // ns, every URL
    double mean = 0;
    double p99 = 0;
    double shortMedian = 0; // ns, URLs under 200 bytes
    double shortMean = 0;
    double longPerByte = 0; // ns per byte, URLs of 1 KB and more
    std::size_t wrong = 0;  // answers unlike the module's
};

double Mb(long long bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// The value at a rank given in thousandths. values is a copy, so sorting leaves the caller's order
// alone. Of 20,000 values, 500 picks index 10,000 and 990 index 19,800; permille must stay below
// 1000, which would index one past the end.
double At(std::vector<long long> values, std::size_t permille)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return static_cast<double>(values[values.size() * permille / 1000]);
}

// One pass to warm the caches, then one timed pass in workload order whose
// answers go to answers or are checked against expected.
Figures Scan(ListEngine& engine, const std::vector<std::string>& urls,
             const std::vector<std::string>& slashed, const std::vector<ListAnswer>* expected,
             std::vector<ListAnswer>* answers)
{
    Figures figures;
    for (std::size_t u = 0; u < urls.size(); ++u) {
        engine.Match(urls[u], slashed[u]);
    }
    std::vector<long long> all;
    std::vector<long long> shorter;
    // Space is reserved before heap counting starts, so the push_backs in the timed loop do not
    // allocate and are not taken for the engine's own growth.
    all.reserve(urls.size());
    shorter.reserve(urls.size());
    if (answers != nullptr) {
        answers->reserve(urls.size());
    }
    double longNs = 0;
    double longBytes = 0;
    pelorin_bench::HeapCountStart();
    for (std::size_t u = 0; u < urls.size(); ++u) {
        const Clock::time_point before = Clock::now();
        const ListAnswer answer = engine.Match(urls[u], slashed[u]);
        // The clock is read again right after Match, so storing and checking the answer below is
        // not timed.
        const long long ns = (Clock::now() - before).count();
        all.push_back(ns);
        if (answers != nullptr) {
            answers->push_back(answer);
        }
        // Answers are compared by position, so expected must come from the same URLs in the same
        // order.
        if (expected != nullptr && !(answer == (*expected)[u])) {
            ++figures.wrong;
        }
        if (urls[u].size() < kShortUrl) {
            shorter.push_back(ns);
        } else if (urls[u].size() >= kLongUrl) {
            // Time and bytes are summed apart and divided once, so longer URLs weigh more: 2,000
            // ns for 1,024 bytes and 8,000 ns for 8,192 give 10,000 / 9,216, about 1.09 ns per
            // byte.
            longNs += static_cast<double>(ns);
            longBytes += static_cast<double>(urls[u].size());
        }
    }
    figures.scanHeapMb = Mb(pelorin_bench::HeapCountStop().peak);
    double sum = 0;
    for (long long ns : all) {
        sum += static_cast<double>(ns);
    }
    // Needs at least one URL; the short and long figures below have their own checks for an empty
    // group.
    figures.mean = sum / static_cast<double>(all.size());
    figures.median = At(all, 500);
    figures.p99 = At(all, 990);
    figures.shortMedian = At(shorter, 500);
    double shortSum = 0;
    for (long long ns : shorter) {
        shortSum += static_cast<double>(ns);
    }
    figures.shortMean = shorter.empty() ? 0 : shortSum / static_cast<double>(shorter.size());
    figures.longPerByte = longBytes > 0 ? longNs / longBytes : 0;
    return figures;
}

// The columns must stay in the order of the header that main prints. Flushing after each row shows
// finished rows while a slow engine is still being prepared.
void PrintRow(const char* shape, std::size_t entries, const char* engine, const Figures& f,
              const std::string& note)
{
    std::printf("| %s | %zu | %s | %.0f | %.0f | %.0f | %.0f | %.0f | %.2f | %.1f | %.1f | %.1f |"
                " %s |\n",
                shape, entries, engine, f.median, f.mean, f.p99, f.shortMedian, f.shortMean,
                f.longPerByte, f.loadMs, f.heapMb, f.scanHeapMb, note.c_str());
    std::fflush(stdout);
}

// Measures one list size with each matcher. Rules and workload are generated once, before the
// engines are made, so all of them get the same entries and URLs; the seeds depend on size alone,
// which repeats the input from run to run.
void RunShape(const Shape& shape, std::size_t size, std::size_t enginesMost)
{
    // With domain patterns this supplies the allow list, and just the block list is replaced; the
    // other shape replaces the whole set.
    const pelorin_bench::GeneratedRules base = pelorin_bench::GenerateRules(1000, 5 + size);
    pelorin_bench::GeneratedRules rules = base;
    if (std::strcmp(shape.name, "domains") == 0) {
        rules.block = pelorin_bench::GenerateDomainBlock(size, 9 + size);
    } else {
        rules = pelorin_bench::GenerateRules(size, 1000 + size);
    }
    const pelorin_bench::Workload workload =
        pelorin_bench::GenerateWorkload(rules, kWorkloadSize, 7 + size);
    std::vector<std::string> slashed;
    for (const std::string& url : workload.urls) {
        slashed.push_back(!url.empty() && url.back() == '/' ? url : url + "/");
    }
    std::vector<std::unique_ptr<ListEngine>> engines;
    // The module must come first: index 0 is the reference for the answers of the others, and the
    // cast further down relies on it.
    engines.push_back(std::make_unique<Module>());
    if (size <= enginesMost) {
        for (auto& engine : pelorin_bench::OtherEngines()) {
            engines.push_back(std::move(engine));
        }
    }
    std::vector<ListAnswer> expected;
    for (std::size_t e = 0; e < engines.size(); ++e) {
        ListEngine& engine = *engines[e];
        std::string error;
        pelorin_bench::HeapCountStart();
        const Clock::time_point start = Clock::now();
        const bool prepared = engine.Prepare(rules.allow, rules.block, error);
        Figures load;
        load.loadMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        load.heapMb = Mb(pelorin_bench::HeapCountStop().net);
        // An engine that reports its own size replaces the net heap growth counted around Prepare;
        // -1 keeps the count.
        if (engine.HeldBytes() >= 0) {
            load.heapMb = Mb(engine.HeldBytes());
        }
        // A matcher that cannot take the lists still gets a row, with its load figures and the
        // reason, and the loop goes on to the next.
        if (!prepared) {
            PrintRow(shape.name, size, engine.Name(), load, "not prepared: " + error);
            continue;
        }
        // The first engine writes expected; the later ones are checked against it.
        Figures figures = Scan(engine, workload.urls, slashed, e == 0 ? nullptr : &expected,
                               e == 0 ? &expected : nullptr);
        // Scan returns a fresh Figures whose load fields are still zero, so they are copied over
        // here.
        figures.loadMs = load.loadMs;
        figures.heapMb = load.heapMb;
        std::string note = e == 0 ? "" : std::to_string(figures.wrong) + " answers differ";
        if (e == 0) {
            // The cast holds because engines[0] is the Module made above.
            const auto& module = static_cast<const Module&>(engine);
            char ratio[64];
            std::snprintf(ratio, sizeof(ratio), "prepared %.2fx the lists",
                          static_cast<double>(module.PreparedBytes()) /
                              static_cast<double>(module.ListBytes()));
            note = ratio;
        }
        PrintRow(shape.name, size, engine.Name(), figures, note);
    }
}

// The number after the first argument that starts with name, or fallback. name includes the "=",
// so "--most=50000" gives 50000; text that is no number gives 0.
std::size_t Option(int argc, char** argv, const char* name, std::size_t fallback)
{
    const std::size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) == 0) {
            return static_cast<std::size_t>(std::strtoull(argv[i] + length, nullptr, 10));
        }
    }
    return fallback;
}

} // namespace

int main(int argc, char** argv)
{
    const std::size_t most = Option(argc, argv, "--most=", 1000000);
    const std::size_t enginesMost = Option(argc, argv, "--engines-most=", 0);
    const Shape shapes[] = {
        {"URLs", {1000, 10000, 100000, 1000000}, 100000},
        {"domains", {10000, 100000, 1000000}, 10000},
    };
    std::printf("Allow list of 1,000 entries, block list of the shape and size given; %zu URLs,"
                " one in ten of 1 to 8 KB; one thread. Times in ns per URL (clock read around"
                " each), long URLs in ns per byte; load is preparing both lists; heap MB held"
                " once prepared (the module: lists and prepared forms; Hyperscan: database and"
                " scratch; RE2: heap kept) and grown while scanning.\n\n",
                kWorkloadSize);
    std::printf("| block list | entries | matcher | median | mean | p99 | median under 200 B |"
                " mean under 200 B | ns/byte from 1 KB | load ms | heap MB | scan heap MB | |\n");
    std::printf("|---|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|\n");
    for (const Shape& shape : shapes) {
        for (std::size_t size : shape.sizes) {
            if (size <= most) {
                // The larger of the two limits wins, so --engines-most can raise a shape's own
                // limit but not lower it.
                RunShape(shape, size, std::max(shape.enginesMost, enginesMost));
            }
        }
    }
    return 0;
}
