// The lookalike evaluation: real sensitive sites, lookalikes generated from
// them the ways phishers write them, and everyday hosts made from a word
// list. Prints, for the default test and the extended one, how many
// lookalikes of each kind are caught and how many everyday hosts are
// reported, and the sweep that chose the extended test's shortest edited
// entry.
// With two more files, the same sites against the lookalikes that a public
// typosquatting generator makes of them, Unicode names included, and real
// registered domains: what each test catches of each kind the generator
// names, and every real domain that each test reports, with the broad test.
// Usage: pelorin-lookalike-eval SITES_FILE WORDS_FILE [MADE_FILE REAL_FILE]
//   SITES_FILE: SpamAssassin's 60_welcomelist_auth.cf (senders' domains that
//               are "common targets of spoofing"); WORDS_FILE: a word list;
//   MADE_FILE: lines "KIND<TAB>SITE<TAB>DOMAIN" (xn-- for Unicode names);
//   REAL_FILE: one real registered domain a line.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "broad_index.h"
#include "extended_index.h"
#include "extended_lookalike.h"
#include "rule_list.h"
#include "sensitive_index.h"
#include "test_random.h"
#include "test_support.h"
#include "text.h"

using namespace pelorin;
using pelorin_test::Random;
using pelorin_test::ReadLines;

namespace {

// Passed to the default and the extended index; the broad index takes no such limit.
constexpr int kMaxDistance = 3;

// Works on its own copy of the text, so the caller's string keeps its case.
std::string Lower(std::string text)
{
    LowerAscii(text.data(), text.size());
    return text;
}

std::string Upper(std::string text)
{
    UpperAscii(&text[0], text.size());
    return text;
}

// The domains of the file's "def_welcomelist_auth" senders, "*." taken off.
std::vector<std::string> ReadSites(const char* path)
{
    // A file that cannot be opened reads as empty; main then stops because there are no sites.
    std::ifstream in(path);
    std::vector<std::string> sites;
    std::set<std::string> seen;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word != "def_welcomelist_auth") {
            continue;
        }
        // One line may name several senders. Without an "@", find gives npos and npos + 1 wraps to
        // 0, so the whole word is kept. "*@*.example.com" becomes "*.example.com" and then
        // "example.com".
        while (words >> word) {
            std::string domain = Lower(word.substr(word.find('@') + 1));
            if (domain.compare(0, 2, "*.") == 0) {
                domain = domain.substr(2);
            }
            // A name is kept if it has a dot and just these characters, so one with a "*" left in
            // it is dropped. insert tells whether the name is new, which removes duplicates while
            // sites keeps the order of the file.
            if (domain.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-") ==
                    std::string::npos &&
                domain.find('.') != std::string::npos && seen.insert(domain).second) {
                sites.push_back(domain);
            }
        }
    }
    return sites;
}

// Keeps words of three or more lowercase ASCII letters, so that each can serve as a host label;
// words with capitals, apostrophes or digits are skipped whole.
std::vector<std::string> ReadWords(const char* path)
{
    std::ifstream in(path);
    std::vector<std::string> words;
    std::string word;
    while (std::getline(in, word)) {
        if (word.size() >= 3 &&
            word.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos) {
            words.push_back(word);
        }
    }
    return words;
}

struct Sample {
    std::string kind; // how it was made
    std::string url;
};

// Where a change may go: inside the name before the last dot, never on a dot.
std::vector<std::size_t> Letters(const std::string& site)
{
    std::vector<std::size_t> at;
    // The site must contain a dot, which ReadSites ensures. Only the last one ends the range, so
    // in "a-b.co.uk" the places are 0, 2, 4 and 5: the letters of "co" count too.
    const std::size_t end = site.rfind('.');
    for (std::size_t i = 0; i < end; ++i) {
        if (site[i] != '.' && site[i] != '-') {
            at.push_back(i);
        }
    }
    return at;
}

// Writes the host as one of seven URL forms, drawn at random. They vary what surrounds the host
// (port, user name, trailing dot, backslash, capitals, query, fragment), so a test must first find
// the host correctly to catch the lookalike.
std::string Shape(Random& random, const std::string& host)
{
    switch (random.Below(7)) {
    case 0:
        return "http://" + host + "/";
    case 1:
        return "https://www." + host + "/login";
    case 2:
        return "http://login." + host + ":8443/";
    case 3:
        return "http://wallet@" + host + "./";
    case 4:
        return "http://" + host + "\\login";
    case 5:
        return "HTTP://" + Upper(host) + "?utm=1";
    default:
        return "https://" + host + "#account";
    }
}

// The made lookalike, or "" when the site has no place for this kind.
std::string MakeLookalike(Random& random, const std::string& kind, const std::string& site)
{
    const std::vector<std::size_t> letters = Letters(site);
    // Two places are the least the kinds below can work with: "hyphen" draws from one fewer than
    // there are, and "dropped" must leave a letter behind.
    if (letters.size() < 2) {
        return "";
    }
    std::string host = site;
    // Drawn before the kind is looked at, so kinds that do not use it also take a number from the
    // generator. Moving this line would change the samples made afterwards.
    const std::size_t at = letters[random.Below(letters.size())];
    if (kind == "same length") {
        // The two strings pair up by position: o becomes 0, and l and i become 1. Only the first
        // such letter changes, so "global.com" becomes "g1obal.com".
        const char* const from = "oli";
        const char* const to = "011";
        for (std::size_t i : letters) {
            const char* found = std::strchr(from, host[i]);
            if (found != nullptr) {
                host[i] = to[found - from];
                return host;
            }
        }
        return "";
    }
    if (kind == "confusable") {
        // The first pair found before the last dot is used, so the order of the table decides. In
        // "wells.com" the only m lies in the suffix, so that pair is passed over and w gives
        // "vvells.com".
        const char* const pairs[][2] = {{"m", "rn"}, {"w", "vv"}, {"d", "cl"},
                                        {"rn", "m"}, {"vv", "w"}, {"cl", "d"}};
        const std::size_t end = site.rfind('.');
        for (const auto& pair : pairs) {
            const std::size_t found = host.find(pair[0]);
            if (found != std::string::npos && found < end) {
                return host.replace(found, std::string(pair[0]).size(), pair[1]);
            }
        }
        return "";
    }
    if (kind == "hyphen") {
        // Index 0 is left out, so the hyphen never opens the name: "abc.com" gives "a-bc.com" or
        // "ab-c.com".
        const std::size_t inner = letters[1 + random.Below(letters.size() - 1)];
        return host.insert(inner, "-");
    }
    if (kind == "doubled") {
        return host.insert(at, 1, host[at]);
    }
    if (kind == "inserted") {
        // The letter goes in before an existing one. It may equal its neighbour, and the sample
        // then looks like a doubled letter but is still counted as inserted.
        return host.insert(at, 1, static_cast<char>('a' + random.Below(26)));
    }
    if (kind == "dropped") {
        return host.erase(at, 1);
    }
    if (kind == "embedded") {
        // The whole site, suffix included, stays in front: "example.com" can become
        // "example.com-login.com", which belongs to another registered name.
        const char* const tails[] = {".verify-login.net", ".account-update.info", "-secure.info",
                                     "-login.com"};
        return host + tails[random.Below(4)];
    }
    if (kind == "swapped") {
        // Swapping equal letters would give the site back, and a swap with a dot would move a
        // label boundary; both cases make no sample.
        if (at + 1 < host.size() && host[at + 1] != '.' && host[at + 1] != host[at]) {
            std::swap(host[at], host[at + 1]);
            return host;
        }
        return "";
    }
    // Another top-level domain.
    const std::size_t dot = host.rfind('.');
    // Reached by "other TLD", the one kind without a branch above. Only the part after the last
    // dot changes: "a.com" gives "a.net", "a.net" gives "a.org" and "a.co.uk" gives "a.co.net".
    const std::string tld = host.substr(dot + 1) == "net" ? "org" : "net";
    return host.substr(0, dot + 1) + tld;
}

// Order and spelling both matter. The first kNamedKinds entries are those the extended test names,
// the sweep in main starts at index 2, MakeLookalike branches on the text, and main looks the same
// text up among the names from LookalikeKindName.
const char* const kMadeKinds[] = {"same length", "confusable", "hyphen",  "doubled",  "inserted",
                                  "dropped",     "embedded",   "swapped", "other TLD"};
// The kinds the extended test names; the others are measured, not claimed.
constexpr std::size_t kNamedKinds = 7;

// The host is a site of the list or a subdomain of one.
bool OwnSite(const std::set<std::string>& sites, const std::string& host)
{
    // Tries the host, then drops one leading label at a time: "a.b.com" is looked up as "a.b.com",
    // "b.com" and "com". Whole labels are compared, so "xb.com" does not count as "b.com".
    for (std::size_t at = 0;;) {
        if (sites.count(host.substr(at)) != 0) {
            return true;
        }
        const std::size_t dot = host.find('.', at);
        if (dot == std::string::npos) {
            return false;
        }
        at = dot + 1;
    }
}

// Up to two samples of each kind for each site. The fixed seed gives the same set for the same
// sites, so figures from different runs can be compared.
std::vector<Sample> Lookalikes(const std::vector<std::string>& sites)
{
    Random random(18);
    const std::set<std::string> known(sites.begin(), sites.end());
    std::vector<Sample> samples;
    for (const std::string& site : sites) {
        for (const char* kind : kMadeKinds) {
            // Both variants may yield the same host, as with "same length", which makes no random
            // choice of its own; the URL form around it is still drawn anew.
            for (int variant = 0; variant < 2; ++variant) {
                const std::string host = MakeLookalike(random, kind, site);
                // A change that lands on another sensitive site is no lookalike.
                if (!host.empty() && !OwnSite(known, host)) {
                    samples.push_back({kind, Shape(random, host)});
                }
            }
        }
    }
    return samples;
}

// Hosts that no one made to imitate a site, so whatever a test reports among them counts as a
// false positive. There are at most two per word: the word alone, and one pair of random words.
std::vector<Sample> Everyday(const std::vector<std::string>& words,
                             const std::vector<std::string>& sites)
{
    Random random(2026);
    const std::set<std::string> known(sites.begin(), sites.end());
    // The draws below use Below(9), which must match the number of entries here.
    const char* const tlds[] = {"com", "net", "org", "info", "io", "de", "co.uk", "biz", "us"};
    std::vector<Sample> samples;
    const auto add = [&](const char* kind, const std::string& host) {
        // A host that is a sensitive site or lies under one is left out, since it would not be a
        // false positive.
        if (!OwnSite(known, host)) {
            samples.push_back({kind, Shape(random, host)});
        }
    };
    for (const std::string& word : words) {
        add("word", word + "." + tlds[random.Below(9)]);
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The two words are drawn in separate statements, which fixes the order of the draws;
        // within one expression the compiler could choose it. Both draws may give the same word.
        const std::string& a = words[random.Below(words.size())];
        const std::string& b = words[random.Below(words.size())];
        add(i % 2 == 0 ? "word-word" : "wordword",
            a + (i % 2 == 0 ? "-" : "") + b + "." + tlds[random.Below(9)]);
    }
    return samples;
}

// total and caught are keyed by how a sample was made, byKind by what the test called it, and the
// two can disagree. A key exists only once something was counted, so readers check with count() or
// find() before they use an entry that may be absent.
struct Tally {
    std::map<std::string, std::size_t> total;
    std::map<std::string, std::size_t> caught;
    std::map<std::string, std::size_t> byKind; // what the test named
};

// match takes a URL and returns the kind it found, or KIND_NONE. That one signature lets the same
// loop serve the default and the extended test.
template <typename Match> Tally Run(const std::vector<Sample>& samples, Match match)
{
    Tally tally;
    for (const Sample& sample : samples) {
        ++tally.total[sample.kind];
        const int kind = match(sample.url);
        if (kind != KIND_NONE) {
            ++tally.caught[sample.kind];
            ++tally.byKind[LookalikeKindName(kind)];
        }
    }
    return tally;
}

// An empty group gives 0 instead of a division by zero, so a kind without samples still prints.
double Percent(std::size_t part, std::size_t whole)
{
    return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

// Adds the counts of the first namedOnly entries of kMadeKinds; a kind that was never counted adds
// 0.
std::size_t Sum(const std::map<std::string, std::size_t>& counts, std::size_t namedOnly)
{
    std::size_t sum = 0;
    for (std::size_t i = 0; i < namedOnly; ++i) {
        const auto found = counts.find(kMadeKinds[i]);
        sum += found != counts.end() ? found->second : 0;
    }
    return sum;
}

std::size_t SumAll(const std::map<std::string, std::size_t>& counts)
{
    std::size_t sum = 0;
    for (const auto& count : counts) {
        sum += count.second;
    }
    return sum;
}

// The kinds the generator names, grouped by the kind of the broad test that
// is meant to catch them; the last group is no kind of the test.
struct MadeKind {
    // Must be spelled as in the first column of the made file, since the counts are looked up by
    // it.
    const char* generator;
    // Text for the table, except that a value starting with "none" keeps the kind out of the total
    // of claimed kinds.
    const char* broadKind;
};
const MadeKind kGeneratorKinds[] = {{"homoglyph", "confusable (Unicode and ASCII)"},
                                    {"cyrillic", "confusable (Unicode and ASCII)"},
                                    {"replacement", "replaced"},
                                    {"bitsquatting", "replaced"},
                                    {"vowel-swap", "replaced"},
                                    {"transposition", "swapped"},
                                    {"addition", "inserted, doubled, hyphen"},
                                    {"insertion", "inserted, doubled, hyphen"},
                                    {"repetition", "inserted, doubled, hyphen"},
                                    {"hyphenation", "inserted, doubled, hyphen"},
                                    {"omission", "dropped"},
                                    {"dictionary", "keyword"},
                                    {"various", "folded"},
                                    {"tld-swap", "other suffix"},
                                    {"subdomain", "none (a dot inside the name)"}};

// Gives the four test setups one signature, so that one loop can run them; match returns nonzero
// when it reports the URL.
struct BroadTest {
    const char* name;
    std::function<int(const std::string&, MatchInfo*)> match;
};

// Returns 0 for a name that cannot be read or has no registered domain, which puts such a site
// below the limit of 6 bytes in EvaluateMade.
std::size_t RegistrableLabelBytes(const std::string& site)
{
    BroadName name;
    return ReadBroadName(site.data(), site.size(), &name) && name.registered ? name.LabelLength()
                                                                             : 0;
}

// The shortest entry (bytes of its registrable label's skeleton) that the
// broad test's one-edit, keyword, folded and embedded kinds accept, the same
// for all: what it catches of the typosquats of every site, by the kind the
// generator names, and how many real domains it reports.
bool SweepShortest(const RuleList& list, const std::vector<Sample>& made,
                   const std::vector<Sample>& real)
{
    // The generator's kinds whose result the swept lengths can change. Homoglyph, cyrillic,
    // tld-swap and subdomain are left out of the table.
    static const char* const kSwept[] = {
        "replacement", "bitsquatting", "vowel-swap", "transposition", "addition", "insertion",
        "repetition",  "hyphenation",  "omission",   "dictionary",    "various"};
    std::printf("\nThe broad test's shortest entry for the one-edit, keyword, folded and embedded "
                "kinds, the same for all, against the typosquats of every site:\n\n| shortest |");
    for (const char* kind : kSwept) {
        std::printf(" %s |", kind);
    }
    std::printf(" real domains per 10,000 |\n| ---: |");
    for (std::size_t i = 0; i < sizeof(kSwept) / sizeof(kSwept[0]); ++i) {
        std::printf(" ---: |");
    }
    std::printf(" ---: |\n");
    char buffer[kMatchedRuleSize] = {};
    // Each round builds a new index with one length for all nine kinds set below and runs both
    // sets of URLs through it. otherSuffix keeps its default, as it is not part of the sweep.
    for (std::size_t shortest = 3; shortest <= 8; ++shortest) {
        BroadScoring scoring;
        scoring.replaced = scoring.swapped = scoring.hyphen = scoring.doubled = shortest;
        scoring.inserted = scoring.dropped = scoring.keyword = scoring.folded = shortest;
        scoring.embedded = shortest;
        BroadLookalikeIndex index;
        if (!index.Build(list, BroadLookalikeIndex::FileOptions(), 0x5DEECE66DULL, scoring)) {
            return false;
        }
        std::map<std::string, std::size_t> total;
        std::map<std::string, std::size_t> caught;
        for (const Sample& sample : made) {
            ++total[sample.kind];
            // The += also creates the entry when nothing was caught, and a kind missing from the
            // made file reads as 0 of 0 below, which Percent prints as 0.
            caught[sample.kind] += index.Match(sample.url.c_str(), buffer) != 0 ? 1u : 0u;
        }
        std::size_t reported = 0;
        for (const Sample& sample : real) {
            reported += index.Match(sample.url.c_str(), buffer) != 0 ? 1u : 0u;
        }
        std::printf("| %zu |", shortest);
        for (const char* kind : kSwept) {
            std::printf(" %.1f%% |", Percent(caught[kind], total[kind]));
        }
        // Percent times 100 is a rate per 10,000: 3 of 20,000 domains are 0.015 percent, printed
        // as 1.50.
        std::printf(" %.2f |\n", 100.0 * Percent(reported, real.size()));
    }
    // These are the defaults of BroadScoring. The sentence prints one number for several kinds:
    // replaced also speaks for inserted and dropped, swapped for doubled, and hyphen for folded
    // and embedded. If defaults within a group are changed apart, the text has to be split too.
    const BroadScoring chosen;
    std::printf("\nChosen: replaced, inserted and dropped from %zu bytes, swapped and doubled "
                "from %zu, keyword from %zu, hyphen, folded and embedded from %zu, other suffix "
                "from %zu.\n",
                chosen.replaced, chosen.swapped, chosen.keyword, chosen.hyphen, chosen.otherSuffix);
    return true;
}

// The typosquats and the real domains, with the broad test beside the others.
int EvaluateMade(const std::vector<std::string>& sites, const RuleList& list, const char* madePath,
                 const char* realPath)
{
    Random random(29);
    std::vector<Sample> made;      // of the sites of at least 6 bytes before their suffix
    std::vector<Sample> everySite; // of every site, for the sweep of the shortest entries
    const std::set<std::string> known(sites.begin(), sites.end());
    for (const std::string& line : ReadLines(madePath)) {
        // For "omission", "example.com" and "exmple.com" joined by tabs, tab is 8 and second is
        // 20, so the site is the 11 bytes between them. A line without two tabs leaves second at
        // npos and is skipped; without any tab, tab + 1 wraps to 0 and the second search finds
        // nothing either.
        const std::size_t tab = line.find('\t');
        const std::size_t second = line.find('\t', tab + 1);
        if (second == std::string::npos) {
            continue;
        }
        // The URL form is drawn once, before the length check, so a sample that goes into both
        // lists has the same URL in each.
        const Sample sample = {line.substr(0, tab), Shape(random, line.substr(second + 1))};
        everySite.push_back(sample);
        if (RegistrableLabelBytes(line.substr(tab + 1, second - tab - 1)) >= 6) {
            made.push_back(sample);
        }
    }
    std::vector<Sample> real;
    std::set<std::string> seen;
    for (const std::string& domain : ReadLines(realPath)) {
        // Lines are cut down to their registrable domain, and those without one are skipped.
        // Several hosts under one domain then count once and do not inflate the rate.
        BroadName name;
        if (!ReadBroadName(domain.data(), domain.size(), &name) || !name.registered) {
            continue;
        }
        const std::string registrable(name.text + name.registrable, name.length - name.registrable);
        if (!OwnSite(known, registrable) && seen.insert(registrable).second) {
            real.push_back({"real", "http://" + registrable + "/"});
        }
    }
    SensitiveIndex defaultIndex;
    ExtendedLookalikeIndex extendedIndex;
    BroadLookalikeIndex broad;
    BroadLookalikeIndex broadOther;
    BroadLookalikeIndex::FileOptions other;
    // The second broad index differs from the first in this option alone, so the last two columns
    // show what it adds.
    other.otherSuffix = true;
    if (!defaultIndex.Build(list) || !extendedIndex.Build(list) ||
        !broad.Build(list, BroadLookalikeIndex::FileOptions(), 0x5DEECE66DULL) ||
        !broadOther.Build(list, other, 0x5DEECE66DULL)) {
        return 1;
    }
    // Shared by the four tests below. After a match it holds the entry that was imitated, until a
    // later call writes to it.
    char buffer[kMatchedRuleSize] = {};
    // The order is relied on further down: the rows print results 0 to 3 as columns, index 0 is
    // treated as the default test, and the full lists start at index 2.
    const BroadTest tests[] = {
        {"default",
         [&](const std::string& url, MatchInfo* info) {
             return defaultIndex.Match(url.c_str(), buffer, kMaxDistance, info);
         }},
        {"extended",
         [&](const std::string& url, MatchInfo* info) {
             return extendedIndex.Match(url.c_str(), buffer, kMaxDistance, info);
         }},
        {"broad", [&](const std::string& url,
                      MatchInfo* info) { return broad.Match(url.c_str(), buffer, info); }},
        {"broad, OtherSuffix=\"on\"", [&](const std::string& url, MatchInfo* info) {
             return broadOther.Match(url.c_str(), buffer, info);
         }}};
    constexpr std::size_t kTests = sizeof(tests) / sizeof(tests[0]);
    // Made from sites of at least 6 bytes before their suffix, by kind.
    std::map<std::string, std::size_t> total;
    std::map<std::string, std::array<std::size_t, kTests>> caught;
    std::size_t madeCount = 0;
    for (const Sample& sample : made) {
        ++total[sample.kind];
        ++madeCount;
        // A new row starts with all counts at zero, because map's operator[] value-initializes the
        // array.
        auto& row = caught[sample.kind];
        for (std::size_t t = 0; t < kTests; ++t) {
            MatchInfo info;
            row[t] += tests[t].match(sample.url, &info) != 0 ? 1u : 0u;
        }
    }
    std::printf(
        "\nTyposquats of the sites with at least 6 bytes before their public suffix, as the "
        "generator names them (%zu URLs), and %zu real registered domains.\n\n",
        madeCount, real.size());
    std::printf("| generator's kind | the broad test's kind | URLs | default | extended | broad | "
                "broad, OtherSuffix=\"on\" |\n| --- | --- | ---: | ---: | ---: | ---: | ---: |\n");
    std::array<std::size_t, kTests> claimed{};
    std::size_t claimedTotal = 0;
    // The table decides which rows appear and in what order: a kind the made file lacks prints
    // with 0 URLs, and a kind missing from the table is not shown.
    for (const MadeKind& kind : kGeneratorKinds) {
        const std::size_t count = total[kind.generator];
        const auto& row = caught[kind.generator];
        std::printf("| %s | %s | %zu | %.1f%% | %.1f%% | %.1f%% | %.1f%% |\n", kind.generator,
                    kind.broadKind, count, Percent(row[0], count), Percent(row[1], count),
                    Percent(row[2], count), Percent(row[3], count));
        // The row of a kind that the test does not claim is printed above, but neither its URLs
        // nor its hits enter the summary row.
        if (std::strncmp(kind.broadKind, "none", 4) != 0) {
            claimedTotal += count;
            for (std::size_t t = 0; t < kTests; ++t) {
                claimed[t] += row[t];
            }
        }
    }
    std::printf("| **the test's kinds** | | %zu | %.1f%% | %.1f%% | %.1f%% | %.1f%% |\n",
                claimedTotal, Percent(claimed[0], claimedTotal), Percent(claimed[1], claimedTotal),
                Percent(claimed[2], claimedTotal), Percent(claimed[3], claimedTotal));
    std::printf("\nReal registered domains reported, per 10,000 of %zu:\n\n| test | reported | "
                "per 10,000 |\n| --- | ---: | ---: |\n",
                real.size());
    std::vector<std::string> reported[kTests];
    for (std::size_t t = 0; t < kTests; ++t) {
        for (const Sample& sample : real) {
            MatchInfo info;
            if (tests[t].match(sample.url, &info) != 0) {
                reported[t].push_back(
                    "`" + sample.url.substr(7, sample.url.size() - 8) +
                    "`: " + (t < 1 ? "same length" : LookalikeKindName(info.lookalike.kind)) +
                    " of `" + buffer + "`");
            }
        }
        std::printf("| %s | %zu | %.2f |\n", tests[t].name, reported[t].size(),
                    100.0 * Percent(reported[t].size(), real.size()));
    }
    // Uses the samples of every site, because lengths below 6 could not be judged on the longer
    // sites alone.
    if (!SweepShortest(list, everySite, real)) {
        return 1;
    }
    // Only the two broad setups are listed in full; the reports of the first two were counted in
    // the table above.
    for (std::size_t t = 2; t < kTests; ++t) {
        std::printf("\nEvery real domain the %s test reports:\n\n", tests[t].name);
        for (const std::string& line : reported[t]) {
            std::printf("- %s\n", line.c_str());
        }
    }
    return 0;
}

} // namespace

// Returns 64 for wrong usage and 1 when nothing could be read or an index could not be built. The
// sets are made once and the same list feeds each index, so the tables compare the tests on equal
// input.
int main(int argc, char** argv)
{
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: %s SITES_FILE WORDS_FILE [MADE_FILE REAL_FILE]\n", argv[0]);
        return 64;
    }
    const std::vector<std::string> sites = ReadSites(argv[1]);
    const std::vector<std::string> words = ReadWords(argv[2]);
    // Also catches files that could not be opened, since both readers return an empty list for
    // them.
    if (sites.empty() || words.empty()) {
        std::fprintf(stderr, "no sites or no words read\n");
        return 1;
    }
    RuleList list;
    for (const std::string& site : sites) {
        if (!list.Append(site.c_str())) {
            return 1;
        }
    }
    const std::vector<Sample> lookalikes = Lookalikes(sites);
    const std::vector<Sample> everyday = Everyday(words, sites);

    SensitiveIndex defaultIndex;
    if (!defaultIndex.Build(list)) {
        return 1;
    }
    char buffer[kMatchedRuleSize] = {};
    // The default test says only whether it matched, so a hit is turned into KIND_SAME_LENGTH to
    // fit what Run expects.
    const auto defaultMatch = [&](const std::string& url) {
        return defaultIndex.Match(url.c_str(), buffer, kMaxDistance) != 0 ? KIND_SAME_LENGTH
                                                                          : KIND_NONE;
    };
    // Makes a match function for the given index. The function refers to the index and to buffer
    // without copying them, so both must outlive it; here each one is used up within its call of
    // Run.
    const auto extendedMatch = [&](const ExtendedLookalikeIndex& index) {
        return [&](const std::string& url) {
            MatchInfo info;
            return index.Match(url.c_str(), buffer, kMaxDistance, &info) != 0
                       ? info.lookalike.kind
                       : static_cast<int>(KIND_NONE);
        };
    };

    std::printf("Evaluation set: %zu sensitive sites, %zu lookalike URLs made from them, "
                "%zu everyday URLs from %zu words\n\n",
                sites.size(), lookalikes.size(), everyday.size(), words.size());

    std::printf("Shortest entry (bytes before its last dot) that the one-character and embedded "
                "kinds accept, the same for all:\n\n");
    std::printf("| shortest | kind | lookalikes caught | everyday hosts reported |\n");
    std::printf("| ---: | --- | ---: | ---: |\n");
    // Both lengths are set to the same value in each round and a new index is built, so a row
    // shows what one limit gains in lookalikes and costs in everyday hosts.
    for (std::size_t shortest = 1; shortest <= 8; ++shortest) {
        ExtendedLookalikeIndex index;
        LookalikeScoring scoring;
        scoring.keptLetters = shortest;
        scoring.changedLetters = shortest;
        if (!index.Build(list, scoring)) {
            return 1;
        }
        const Tally caught = Run(lookalikes, extendedMatch(index));
        const Tally reported = Run(everyday, extendedMatch(index));
        // Starts at 2 to skip "same length" and "confusable", which are not among the kinds being
        // swept. Lookalikes are counted by how they were made, but everyday hosts by the kind the
        // test named, as they were not made to any kind.
        for (std::size_t i = 2; i < kNamedKinds; ++i) {
            const std::string kind = kMadeKinds[i];
            std::printf("| %zu | %s | %.1f%% | %zu |\n", shortest, kind.c_str(),
                        Percent(caught.caught.count(kind) != 0 ? caught.caught.at(kind) : 0,
                                caught.total.at(kind)),
                        reported.byKind.count(kind) != 0 ? reported.byKind.at(kind) : 0);
        }
    }

    // Printed from a default-constructed scoring, so the sentence follows the defaults when they
    // change.
    const LookalikeScoring chosen;
    std::printf("\nChosen: hyphen, doubled and embedded from %zu bytes, inserted and dropped "
                "from %zu.\n",
                chosen.keptLetters, chosen.changedLetters);

    ExtendedLookalikeIndex index;
    if (!index.Build(list)) {
        return 1;
    }
    const Tally extended = Run(lookalikes, extendedMatch(index));
    const Tally plain = Run(lookalikes, defaultMatch);
    std::printf("\nLookalikes caught, by how they were made:\n\n");
    std::printf("| made by | URLs | default test | extended test |\n");
    std::printf("| --- | ---: | ---: | ---: |\n");
    for (std::size_t i = 0; i < sizeof(kMadeKinds) / sizeof(kMadeKinds[0]); ++i) {
        const std::string kind = kMadeKinds[i];
        // Either tally would do for the totals, since both tests ran over the same lookalikes.
        const std::size_t total = extended.total.count(kind) != 0 ? extended.total.at(kind) : 0;
        const auto caughtBy = [&](const Tally& tally) {
            return tally.caught.count(kind) != 0 ? tally.caught.at(kind) : 0;
        };
        std::printf("| %s%s | %zu | %.1f%% | %.1f%% |\n", kind.c_str(),
                    i < kNamedKinds ? "" : " (no kind of the test)", total,
                    Percent(caughtBy(plain), total), Percent(caughtBy(extended), total));
    }
    // Sums over URLs, not an average of the rows, so a kind with more samples weighs more.
    const std::size_t named = Sum(extended.total, kNamedKinds);
    std::printf("| **kinds the test names** | %zu | %.1f%% | %.1f%% |\n", named,
                Percent(Sum(plain.caught, kNamedKinds), named),
                Percent(Sum(extended.caught, kNamedKinds), named));
    std::printf("| all made | %zu | %.1f%% | %.1f%% |\n", lookalikes.size(),
                Percent(SumAll(plain.caught), lookalikes.size()),
                Percent(SumAll(extended.caught), lookalikes.size()));

    const Tally plainEveryday = Run(everyday, defaultMatch);
    const Tally extendedEveryday = Run(everyday, extendedMatch(index));
    std::printf("\nEveryday hosts reported (false positives), by the kind the test named:\n\n");
    std::printf("| kind | default test | extended test |\n");
    std::printf("| --- | ---: | ---: |\n");
    // Goes by the kinds of the test rather than by how the hosts were made. The default test knows
    // one kind, so its hits all stand in the row of KIND_SAME_LENGTH and its other rows are 0.
    for (int kind = KIND_SAME_LENGTH; kind < kLookalikeKindCount; ++kind) {
        const std::string name = LookalikeKindName(kind);
        const auto count = [&](const Tally& tally) {
            return tally.byKind.count(name) != 0 ? tally.byKind.at(name) : 0;
        };
        std::printf("| %s | %zu | %zu |\n", name.c_str(),
                    kind == KIND_SAME_LENGTH ? SumAll(plainEveryday.caught) : 0,
                    count(extendedEveryday));
    }
    std::printf("| **all, per 10,000 of %zu** | %.2f | %.2f |\n", everyday.size(),
                100.0 * Percent(SumAll(plainEveryday.caught), everyday.size()),
                100.0 * Percent(SumAll(extendedEveryday.caught), everyday.size()));

    std::printf("\nEveryday hosts the extended test reports:\n\n");
    // The tallies keep counts only, so the hosts are matched once more to print each with its kind
    // and the entry that Match left in buffer.
    for (const Sample& sample : everyday) {
        MatchInfo info;
        if (index.Match(sample.url.c_str(), buffer, kMaxDistance, &info) != 0) {
            std::printf("- `%s`: %s of `%s`\n", sample.url.c_str(),
                        LookalikeKindName(info.lookalike.kind), buffer);
        }
    }
    // The typosquats and real domains are evaluated only when both optional files are given, and
    // the result of that part becomes the exit status.
    return argc == 5 ? EvaluateMade(sites, list, argv[3], argv[4]) : 0;
}
