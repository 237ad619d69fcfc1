#include "flood_lists.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <unordered_map>
#include <utility>

#include "hash_table.h"
#include "host_table.h"
#include "rules.h"
#include "segment_index.h"
#include "text.h"

namespace pelorin_test {

using namespace pelorin;

const ListHashKey kGuessedKey = {0x12345679u, 0, 0x9E3779B97F4A7C15u, 0, 0x9E3779B97F4A7C15u, 0, 0};

ListHashKey RandomKey()
{
    ListHashKey key{};
    if (!RandomListHashKey(key)) {
        std::abort(); // no test can run without the system's random source
    }
    return key;
}

namespace {

// Letters and digits come first, 36 of the 40 bytes, so that an index below 36 never picks
// punctuation.
const char kRunBytes[] = "abcdefghijklmnopqrstuvwxyz0123456789-._~";
const std::size_t kRunAlphabet = sizeof(kRunBytes) - 1;
// How many runs of four bytes the alphabet makes.
const std::size_t kAllRuns = kRunAlphabet * kRunAlphabet * kRunAlphabet * kRunAlphabet;
const char kSite[] = "http://flood.test/";

// Each step can be undone, so two different runs never share a full 32-bit hash. They meet only
// once the hash is masked down to a slot.
std::uint32_t MurmurFinaliser(std::uint32_t h)
{
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

std::uint32_t FoldedRun(const std::string& run)
{
    std::uint32_t gram = 0;
    for (char c : run) {
        gram = (gram << 8) | static_cast<unsigned char>(FoldAscii(c));
    }
    return gram;
}

std::string Token(std::mt19937_64& random, std::size_t length)
{
    std::string token;
    for (std::size_t i = 0; i < length; ++i) {
        token += kRunBytes[random() % 36];
    }
    return token;
}

// The n-th run of four bytes of the alphabet.
std::string RunNumbered(std::size_t n)
{
    // The digits of n in base 40, lowest first: 41 gives "bbaa". Each n below kAllRuns gives a
    // different run.
    std::string run(4, ' ');
    for (char& c : run) {
        c = kRunBytes[n % kRunAlphabet];
        n /= kRunAlphabet;
    }
    return run;
}

// What a URL that one entry matches looks like: its "*" left out.
std::string HitFor(const std::string& entry)
{
    if (entry.find('*') == std::string::npos) {
        return entry;
    }
    std::string hit = kSite;
    for (char c : entry) {
        if (c != '*') {
            hit += c;
        }
    }
    return hit + "/x";
}

void AddUrls(FloodList& list, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    // Hits and misses alternate, hit first. The hostile-lists test relies on it: it takes URLs in
    // pairs and expects the first of each to be blocked.
    for (std::size_t i = 0; i < list.entries.size(); i += 10) {
        list.urls.push_back(HitFor(list.entries[i]));
        list.urls.push_back(kSite + Token(random, 20) + "/");
    }
}

// Backward FNV-1a over folded bytes, from state on.
std::uint32_t FnvBackward(std::uint32_t state, const std::string& bytes)
{
    for (std::size_t i = bytes.size(); i-- > 0;) {
        state = (state ^ static_cast<unsigned char>(FoldAscii(bytes[i]))) * 16777619u;
    }
    return state;
}

} // namespace

FloodList ClusteredRuns(std::size_t count, const ListHashKey* key)
{
    // The mask works as a remainder only for a table size that is a power of two.
    const std::size_t mask = HashTableSize(count) - 1;
    // Every run of the alphabet by its home slot, then the count lowest.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t n = 0; n < kAllRuns; ++n) {
        const std::uint32_t gram = FoldedRun(RunNumbered(n));
        const std::uint32_t hash = key == nullptr ? MurmurFinaliser(gram) : GramHash(*key, gram);
        runs.emplace_back(hash & mask, n);
    }
    count = std::min(count, kAllRuns);
    // Puts the count lowest slots in front without sorting the rest. Equal slots are ordered by
    // run number, so the choice is fixed for a given hash.
    std::nth_element(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(count), runs.end());
    FloodList list;
    for (std::size_t i = 0; i < count; ++i) {
        list.entries.push_back("*" + RunNumbered(runs[i].second) + "*");
    }
    AddUrls(list, 1);
    return list;
}

FloodList ClusteredSegments(std::size_t count, const ListHashKey& key)
{
    const SegmentCoefficients coefficients = MakeSegmentCoefficients(key.segmentSeed);
    const std::size_t mask = HashTableSize(count) - 1;
    std::vector<std::pair<std::size_t, std::size_t>> keys;
    for (std::size_t n = 0; n < kAllRuns; ++n) {
        const std::string segment = "/" + RunNumbered(n) + "/";
        const std::uint64_t hash = SegmentHash(coefficients, segment.c_str(), segment.size());
        // The home slot comes from the upper half of the 64-bit hash. This has to agree with the
        // table's own choice of slot, or the keys would not cluster.
        keys.emplace_back(static_cast<std::size_t>(hash >> 32) & mask, n);
    }
    count = std::min(count, kAllRuns);
    std::nth_element(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(count), keys.end());
    FloodList list;
    for (std::size_t i = 0; i < count; ++i) {
        list.entries.push_back("*/" + RunNumbered(keys[i].second) + "/*");
    }
    AddUrls(list, 6);
    return list;
}

FloodList SharedTails(std::size_t count)
{
    const std::string tail = "-and-a-tail-that-every-entry-of-the-list-shares.test";
    // Beyond kAllRuns, 2,560,000, the run numbers would wrap round and repeat entries.
    count = std::min(count, kAllRuns);
    FloodList list;
    for (std::size_t n = 0; n < count; ++n) {
        list.entries.push_back("*" + RunNumbered(n) + tail + "/*");
    }
    AddUrls(list, 7);
    return list;
}

FloodList OneFnvHash(std::size_t count)
{
    // Each pair of blocks leads from one state to one state, so any choice
    // of one block of each pair gives the same hash; the hash runs from the
    // last byte back, "/" first.
    std::mt19937_64 random(2);
    std::uint32_t state = FnvBackward(2166136261u, "/");
    std::vector<std::pair<std::string, std::string>> pairs;
    // One pair for each doubling: a count of 65536 takes 16 pairs, and a count of 5 takes 3,
    // enough for 8 entries.
    for (std::size_t choices = 1; choices < count; choices *= 2) {
        std::unordered_map<std::uint32_t, std::string> seen;
        for (;;) {
            const std::string block = Token(random, 6);
            const std::uint32_t next = FnvBackward(state, block);
            const auto found = seen.emplace(next, block);
            // A state seen before counts only if a different block led to it, since the same token
            // drawn twice would give two equal entries. With 32-bit states, a collision is likely
            // after some tens of thousands of draws.
            if (!found.second && found.first->second != block) {
                pairs.emplace_back(found.first->second, block);
                // The next pair must start from the state both blocks reached, or the pairs could
                // not be combined freely.
                state = next;
                break;
            }
        }
    }
    FloodList list;
    for (std::size_t n = 0; n < count; ++n) {
        std::string tail = "/";
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            // Bit k of n picks the block from pair k, so each n gives a different entry. Blocks go
            // in front because the hash runs backward: pair 0 lies next to the final "/". For n =
            // 5 of three pairs, the order is second of pair 2, first of pair 1, second of pair 0.
            tail = (((n >> k) & 1) != 0 ? pairs[k].second : pairs[k].first) + tail;
        }
        list.entries.push_back(kSite + tail);
    }
    AddUrls(list, 3);
    return list;
}

FloodList ClusteredLiterals(std::size_t count, const ListHashKey& key)
{
    const std::size_t size = HashTableSize(count);
    // A table of 1024 slots gets a window of 32, so about one candidate in 32 is kept. The minimum
    // of 16 keeps the search short for small tables.
    const std::size_t window = std::max<std::size_t>(16, size / 32);
    std::mt19937_64 random(4);
    FloodList list;
    while (list.entries.size() < count) {
        const std::string entry = kSite + Token(random, 12) + "/";
        const SlashedText text(entry.c_str(), entry.size());
        if ((LiteralHash(key, text, 0) & (size - 1)) < window) {
            list.entries.push_back(entry);
        }
    }
    AddUrls(list, 5);
    return list;
}

FloodList ClusteredHosts(std::size_t count, const ListHashKey& key)
{
    const std::size_t size = HashTableSize(count);
    const std::size_t window = std::max<std::size_t>(16, size / 32);
    std::mt19937_64 random(8);
    FloodList list;
    list.hosts = true;
    while (list.entries.size() < count) {
        const std::string host = "h" + Token(random, 12) + ".flood.test";
        std::string form = host;
        UpperAscii(&form[0], form.size());
        if (HostTable::HomeSlot(key, form.data(), form.size(), size) < window) {
            list.entries.push_back(host);
        }
    }
    AddUrls(list, 8);
    return list;
}

FloodList SharedSuffixHosts(std::size_t count)
{
    FloodList list;
    list.hosts = true;
    for (std::size_t n = 0; n < count; ++n) {
        list.entries.push_back(RunNumbered(n) + ".shared.suffix.of.every.flood.test");
    }
    AddUrls(list, 9);
    return list;
}

FloodList RandomLike(const FloodList& flood, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    FloodList list;
    list.hosts = flood.hosts;
    const std::size_t site = sizeof(kSite) - 1;
    for (const std::string& entry : flood.entries) {
        std::string copy = entry;
        for (std::size_t i = entry.compare(0, site, kSite) == 0 ? site : 0; i < copy.size(); ++i) {
            if (copy[i] != '*' && copy[i] != '/') {
                copy[i] = kRunBytes[random() % 36];
            }
        }
        list.entries.push_back(copy);
    }
    AddUrls(list, seed + 1);
    return list;
}

} // namespace pelorin_test
