// A deterministic generator of realistic rules files and URL workloads for
// the benchmark: the same seed gives the same bytes on every machine.
#ifndef PELORIN_RULES_GENERATOR_H
#define PELORIN_RULES_GENERATOR_H

#include <cstdint>
#include <string>
#include <vector>

namespace pelorin_bench {

// splitmix64, so that no library's distributions change the output.
class Random {
  public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t Next();
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
    bool Percent(std::size_t p) { return Below(100) < p; }

  private:
    std::uint64_t m_state;
};

struct GeneratedRules {
    std::vector<std::string> allow;     // hosts and *.host/* patterns
    std::vector<std::string> block;     // nine in ten literal URLs, the rest with * or ?
    std::vector<std::string> sensitive; // hosts of 6 to 30 bytes
};

// 1,000 allow entries, blockCount block entries, 2,000 sensitive hosts.
GeneratedRules GenerateRules(std::size_t blockCount, std::uint64_t seed);

// count block entries as a list built from a feed of phishing domains has
// them: for each domain two to four of the forms a maintainer writes for
// "this host and its subdomains" (host, host/*, *.host/*, http://host/*,
// https://host/*, http://*.host/*, https://*.host/*, *host/*, *://host/*,
// *://*.host/*), and one entry in five a literal URL.
std::vector<std::string> GenerateDomainBlock(std::size_t count, std::uint64_t seed);

// count hosts of 6 to 30 bytes, as the sensitive-site list holds them.
std::vector<std::string> GenerateSensitive(std::size_t count, std::uint64_t seed);

// A public phishing-domain feed as maintainers take one in: blocked domains,
// some of them pages on a platform the allowed domains hold, the allowed
// domains, and the sensitive sites they protect, two of which the feed
// blocks too.
struct DomainFeed {
    std::vector<std::string> blocked;
    std::vector<std::string> allowed;
    std::vector<std::string> sensitive;
};
DomainFeed GenerateDomainFeed(std::size_t blocked, std::size_t allowed, std::uint64_t seed);

// What a workload URL is meant to hit.
enum UrlKind { URL_EVERYDAY, URL_ALLOWED, URL_BLOCKED, URL_LOOKALIKE, URL_LONG, URL_KINDS };

struct Workload {
    std::vector<std::string> urls; // shuffled
    std::size_t kinds[URL_KINDS] = {};
};

// count URLs: 40 % everyday sites not in the lists, 15 % allow hits, 25 %
// block hits spread over the whole list, 10 % lookalike hosts, 10 % long
// URLs of 1 to 8 KB.
Workload GenerateWorkload(const GeneratedRules& rules, std::size_t count, std::uint64_t seed);

} // namespace pelorin_bench

#endif // PELORIN_RULES_GENERATOR_H
