// Host entries through the module as a host loads it: a feed of DOMAINS
// domains (1,000,000 by default) written as build --block-hosts writes it,
// beside the size of the six patterns a domain of import --entries=patterns;
// the time the first LoadRules takes and the memory it keeps and peaks at; answers checked on
// listed hosts, their subdomains and hosts that only end alike; and the mean
// scan over the benchmark's short URLs against that file and against an
// empty one, in rounds that take turns between the two. Built for every system,
// so that the Linux module and both DLLs (under Wine) give their figures.
// Usage: pelorin_host_bench [DOMAINS] [SCANS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "module_host.h"
#include "resident.h"
#include "rules_generator.h"
#include "test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kWorkloadSize = 20000;
constexpr std::size_t kShortUrl = 200;
constexpr std::size_t kRounds = 5;

const char* const kTlds[] = {"com", "net", "org", "info", "top", "live", "xyz", "co.uk", "io"};

// Feed-like domains: a name of 6 to 14 letters and digits, now and then a
// subdomain, under a common suffix.
std::vector<std::string> Domains(std::size_t count)
{
    static const char bytes[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    pelorin_bench::Random random(31);
    std::vector<std::string> domains;
    domains.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string name = random.Percent(15) ? "login-" : "";
        for (std::size_t k = 6 + random.Below(9); k > 0; --k) {
            name += bytes[random.Below(sizeof(bytes) - 1)];
        }
        name += std::to_string(i % 1000);
        domains.push_back(name + "." + kTlds[random.Below(sizeof(kTlds) / sizeof(kTlds[0]))]);
    }
    return domains;
}

// The file as build writes it, host entries or the six patterns a domain,
// handed to append piece by piece.
template <typename Append>
void WriteRulesFile(const std::vector<std::string>& domains, bool patterns, Append&& append)
{
    append("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<PelorinRules>\n"
           "  <WriteList>\n  </WriteList>\n  <BlackList>\n");
    for (const std::string& host : domains) {
        if (!patterns) {
            append("    <Rule Host=\"" + host + "\"/>\n");
            continue;
        }
        for (const std::string& entry : {"*://" + host, "*://" + host + "/*", "*://" + host + ":*",
                                         "*." + host, "*." + host + "/*", "*." + host + ":*"}) {
            append("    <Rule Key=\"" + entry + "\"/>\n");
        }
    }
    append("  </BlackList>\n  <SensitivityList>\n  </SensitivityList>\n</PelorinRules>\n");
}

// Megabytes of bytes over base, 0 when bytes is not over it.
double Megabytes(std::size_t bytes, std::size_t base)
{
    return bytes > base ? static_cast<double>(bytes - base) / (1024.0 * 1024.0) : 0.0;
}

std::string Figure(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f", value);
    return text;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A module with its rules file, loaded by one scan object: how long the
// first LoadRules took and the memory it kept and peaked at, both above
// what the process held before the object.
struct Loaded {
    pelorin_test::ModuleHost host;
    IPelorin* scanner = nullptr; // null when the file did not load
    std::size_t size = 0;
    double loadMs = 0;
    double keptMb = 0;
    double peakMb = 0; // the process's peak: nothing before the load held as much
    std::string heapMb = "-";

    explicit Loaded(const std::string& text) : size(text.size())
    {
        host.WriteRules(text);
        const std::size_t residentBefore = pelorin_bench::ResidentBytes();
        const std::size_t heapBefore = pelorin_bench::HeapInUseBytes();
        scanner = host.Create();
        const Clock::time_point start = Clock::now();
        const bool loaded = scanner != nullptr && scanner->LoadRules();
        loadMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        keptMb = Megabytes(pelorin_bench::ResidentBytes(), residentBefore);
        peakMb = Megabytes(pelorin_bench::PeakResidentBytes(), residentBefore);
        // The resident set keeps what the allocator holds on to; where the
        // runtime counts its heap, that says what the prepared form takes.
        if (heapBefore != 0) {
            heapMb = Figure(Megabytes(pelorin_bench::HeapInUseBytes(), heapBefore));
        }
        if (!loaded && scanner != nullptr) {
            scanner->Release();
            scanner = nullptr;
        }
    }
    ~Loaded()
    {
        if (scanner != nullptr) {
            scanner->Release();
        }
    }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
};

// Mean ns per scan over urls, after one pass to warm the caches.
double MeanScan(IPelorin* scanner, const std::vector<std::string>& urls, std::size_t scans)
{
    volatile int sink = 0;
    for (const std::string& url : urls) {
        sink = sink + scanner->Scan(url.c_str());
    }
    const Clock::time_point start = Clock::now();
    for (std::size_t i = 0; i < scans; ++i) {
        sink = sink + scanner->Scan(urls[i % urls.size()].c_str());
    }
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
           static_cast<double>(scans);
}

// Wrong answers: listed hosts and their subdomains blocked with the host
// as the buffer says; hosts that only end alike, and hosts named in a path,
// not.
std::size_t WrongAnswers(IPelorin* scanner, const std::vector<std::string>& domains)
{
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < domains.size(); i += domains.size() / 1000 + 1) {
        const std::string& host = domains[i];
        for (const std::string& url :
             {"http://" + host + "/", "https://www.login." + host + ":8443/x",
              "HTTP://" + host + "./?q=1"}) {
            const bool blocked = scanner->Scan(url.c_str()) == SCAN_PHISHING &&
                                 std::strcmp(scanner->GetMatchedRule(), host.c_str()) == 0;
            wrong += blocked ? 0U : 1U;
        }
        for (const std::string& url : {"http://x" + host + "/", "http://other.test/" + host,
                                       "http://" + host + ".other.test/"}) {
            wrong += scanner->Scan(url.c_str()) == SCAN_SAFE ? 0U : 1U;
        }
    }
    return wrong;
}

} // namespace

int main(int argc, char** argv)
{
    const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
    const std::size_t scans = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000000;
    if (count == 0 || scans == 0) {
        std::fprintf(stderr, "usage: %s [DOMAINS] [SCANS]\n", argv[0]);
        return 2;
    }
    const std::vector<std::string> domains = Domains(count);
    std::string hosts;
    WriteRulesFile(domains, false, [&hosts](const std::string& text) { hosts += text; });
    // Only the size of the six-pattern file: held whole, it would raise the
    // peak that the load's is read against.
    std::size_t patternBytes = 0;
    WriteRulesFile(domains, true,
                   [&patternBytes](const std::string& text) { patternBytes += text.size(); });

    // The benchmark's short URLs, and one in ten of a listed host.
    const pelorin_bench::GeneratedRules rules = pelorin_bench::GenerateRules(1000, 1005);
    std::vector<std::string> urls;
    for (const std::string& url : pelorin_bench::GenerateWorkload(rules, kWorkloadSize, 7).urls) {
        if (url.size() < kShortUrl) {
            urls.push_back(url);
        }
        if (urls.size() % 10 == 0) {
            urls.push_back("https://www." + domains[urls.size() * 7919 % count] + "/login");
        }
    }

    std::printf("%zu domains of a feed, %s; %zu scans over %zu short URLs (under %zu bytes, one in "
                "ten of a listed host), one object on one thread, in %zu rounds that take turns "
                "between the files: medians\n\n",
                count, PELORIN_MODULE_LABEL, scans, urls.size(), kShortUrl, kRounds);
    std::printf("| file | bytes | of the six-pattern file | first LoadRules ms | resident MB kept |"
                " heap MB kept | peak MB while loading | wrong answers | mean scan ns | of the "
                "empty file's |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    Loaded empty("<PelorinRules><BlackList/></PelorinRules>\n");
    Loaded listed(hosts);
    if (empty.scanner == nullptr) {
        std::fprintf(stderr, "the module did not load an empty rules file\n");
        return 1;
    }
    if (listed.scanner == nullptr) {
        std::printf(
            "| %zu host entries | %zu | %.3f | %.0f | %.1f | %s | %.1f | the module did not "
            "load the file | | |\n",
            count, hosts.size(),
            static_cast<double>(hosts.size()) / static_cast<double>(patternBytes), listed.loadMs,
            listed.keptMb, listed.heapMb.c_str(), listed.peakMb);
        return 1;
    }
    const std::size_t wrong = WrongAnswers(listed.scanner, domains);
    // Taking turns, so that the load of a shared machine weighs on both
    // files alike; the ratio is of each round's pair.
    std::vector<double> emptyNs;
    std::vector<double> listedNs;
    std::vector<double> ratios;
    for (std::size_t round = 0; round < kRounds; ++round) {
        emptyNs.push_back(MeanScan(empty.scanner, urls, scans / kRounds + 1));
        listedNs.push_back(MeanScan(listed.scanner, urls, scans / kRounds + 1));
        ratios.push_back(listedNs.back() / emptyNs.back());
    }
    std::printf("| empty | %zu | | %.1f | %.1f | %s | %.1f | | %.0f | 1.00 |\n", empty.size,
                empty.loadMs, empty.keptMb, empty.heapMb.c_str(), empty.peakMb, Median(emptyNs));
    std::printf("| %zu host entries | %zu | %.3f | %.0f | %.1f | %s | %.1f | %zu | %.0f | %.2f |\n",
                count, listed.size,
                static_cast<double>(listed.size) / static_cast<double>(patternBytes), listed.loadMs,
                listed.keptMb, listed.heapMb.c_str(), listed.peakMb, wrong, Median(listedNs),
                Median(ratios));
    return 0;
}
