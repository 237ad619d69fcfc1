// Scan latency through the module as a host loads it: the built module in a
// directory of its own with a generated rules file of 1,000, 10,000 or
// 100,000 block entries, one object on one thread, reached only through the
// binary contract. Built for every system, so that the Linux module and both
// DLLs (under Wine) give comparable figures: one table row per list.
// Usage: pelorin_module_bench [SCANS]   (scans per list, 100,000 by default)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "module_host.h"
#include "rules_generator.h"
#include "test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kWorkloadSize = 20000;

struct Row {
    double median = 0;
    double p99 = 0;
    double perSecond = 0;
};

Row ScanWorkload(IPelorin* scanner, const std::vector<std::string>& urls, std::size_t scans)
{
    std::vector<long long> latencies;
    latencies.reserve(scans);
    volatile int sink = 0;
    const Clock::time_point start = Clock::now();
    for (std::size_t i = 0; i < scans; ++i) {
        const Clock::time_point before = Clock::now();
        sink = sink + scanner->Scan(urls[i % urls.size()].c_str());
        latencies.push_back(
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - before).count());
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::sort(latencies.begin(), latencies.end());
    Row row;
    row.median = static_cast<double>(latencies[latencies.size() / 2]) / 1000.0;
    row.p99 = static_cast<double>(latencies[latencies.size() * 99 / 100]) / 1000.0;
    row.perSecond = static_cast<double>(scans) / seconds;
    return row;
}

} // namespace

int main(int argc, char** argv)
{
    const std::size_t scans = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    if (scans == 0) {
        std::fprintf(stderr, "usage: %s [SCANS]\n", argv[0]);
        return 2;
    }
    std::printf("| block list | module | median us | p99 us | scans/s |\n");
    std::printf("|---:|---|---:|---:|---:|\n");
    for (std::size_t blockCount : {1000u, 10000u, 100000u}) {
        const pelorin_bench::GeneratedRules rules =
            pelorin_bench::GenerateRules(blockCount, 1000 + blockCount);
        const pelorin_bench::Workload workload =
            pelorin_bench::GenerateWorkload(rules, kWorkloadSize, 7 + blockCount);
        pelorin_test::ModuleHost host;
        host.WriteRules(pelorin_test::RulesXml(rules.allow, rules.block, rules.sensitive));
        IPelorin* scanner = host.Create();
        if (scanner == nullptr || !scanner->LoadRules()) {
            std::fprintf(stderr, "pelorin_module_bench: the module did not load its rules\n");
            return 1;
        }
        const Row row = ScanWorkload(scanner, workload.urls, scans);
        scanner->Release();
        std::printf("| %zu | %s | %.2f | %.2f | %.0f |\n", blockCount, PELORIN_MODULE_LABEL,
                    row.median, row.p99, row.perSecond);
    }
    return 0;
}
