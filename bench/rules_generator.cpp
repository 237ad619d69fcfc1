/*
 * Makes up rule lists and URLs from a seeded stream of numbers. Small helpers draw words, hosts
 * and paths, the Generate functions build lists from them, and GenerateWorkload reads such lists
 * back to write URLs aimed at their entries. The helpers that draw take the caller's Random by
 * reference and move it on, so adding, dropping or moving one draw changes what is drawn after it.
 * Each Generate function starts a Random of its own from the given seed, so calls do not affect
 * one another.
 */
#include "rules_generator.h"

#include <utility>

namespace pelorin_bench {

namespace {

// A short list of words makes hosts share many substrings. Nothing here removes duplicates, so a
// long list may hold the same host more than once.
const char* const kSyllables[] = {"bank",   "pay",    "secure", "login", "acc",    "ount", "ver",
                                  "ify",    "mail",   "shop",   "net",   "cloud",  "data", "web",
                                  "app",    "port",   "al",     "trust", "online", "my",   "serv",
                                  "ice",    "update", "wallet", "crypt", "o",      "gold", "fin",
                                  "credit", "market", "home",   "news",  "travel", "photo"};
const char* const kTlds[] = {".com", ".net", ".org",   ".info", ".xyz",    ".top",
                             ".ru",  ".io",  ".co.uk", ".biz",  ".online", ".site"};
const char* const kSubdomains[] = {"www.", "secure.", "m.", "login.", "mail."};
const char* const kSegments[] = {"login.php", "wp-admin", "signin",  "index.html", "verify",
                                 "account",   "update",   "secure",  "webscr",     "includes",
                                 "js",        "images",   "~client", "auth",       "session"};

// The array is taken by reference so that N is deduced from it; adding a word to a table needs no
// other change.
template <typename T, std::size_t N> const T& Pick(Random& random, const T (&items)[N])
{
    return items[random.Below(N)];
}

std::string Token(Random& random, std::size_t length)
{
    const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string token;
    for (std::size_t i = 0; i < length; ++i) {
        // The - 1 leaves out the string's terminating null, so that 36 characters can be drawn.
        token += alphabet[random.Below(sizeof(alphabet) - 1)];
    }
    return token;
}

std::string HostName(Random& random)
{
    std::string host;
    // Two or three syllables. Below is evaluated once, when the loop starts, so the count is fixed
    // in advance.
    for (std::size_t i = 2 + random.Below(2); i > 0; --i) {
        host += Pick(random, kSyllables);
    }
    if (random.Percent(30)) {
        host += "-" + Token(random, 3);
    }
    return host + Pick(random, kTlds);
}

std::string Path(Random& random, std::size_t most)
{
    std::string path;
    for (std::size_t i = 1 + random.Below(most); i > 0; --i) {
        path += "/";
        path += random.Percent(50) ? Pick(random, kSegments) : Token(random, 6 + random.Below(10));
    }
    if (random.Percent(20)) {
        path += "?id=" + Token(random, 8);
    }
    return path;
}

std::string BlockLiteral(Random& random)
{
    const std::size_t scheme = random.Below(10);
    std::string url = scheme < 7 ? "http://" : scheme < 9 ? "https://" : "";
    if (random.Percent(30)) {
        url += Pick(random, kSubdomains);
    }
    return url + HostName(random) + Path(random, 4);
}

// Picks one of six wildcard shapes with equal chance, from a whole host to a single page name of
// four characters.
std::string BlockPattern(Random& random)
{
    const std::string host = HostName(random);
    switch (random.Below(6)) {
    case 0:
        return "http://" + host + "/*";
    case 1:
        return "*." + host + "/*";
    case 2:
        return "http://" + host + "/" + Pick(random, kSegments) + "/*";
    case 3:
        return "http://" + host + "/" + Token(random, 8) + "?id=*";
    case 4:
        return "http://" + host + "/????.php";
    default:
        return "*" + host + "*";
    }
}

// A host of a phishing feed: mostly made-up words, a few of the syllables.
std::string FeedHost(Random& random)
{
    const char letters[] = "abcdefghijklmnopqrstuvwxyz";
    std::string host = random.Percent(20) ? std::string(Pick(random, kSubdomains)) : "";
    for (std::size_t i = 4 + random.Below(8); i > 0; --i) {
        host += letters[random.Below(sizeof(letters) - 1)];
    }
    if (random.Percent(40)) {
        host += random.Percent(50) ? "-" + Token(random, 2 + random.Below(5))
                                   : Pick(random, kSyllables);
    }
    return host + Pick(random, kTlds);
}

std::string DomainForm(Random& random, const std::string& host)
{
    struct Form {
        const char* before;
        const char* after;
    };
    static const Form kForms[] = {
        {"", ""},           {"", "/*"},          {"*.", "/*"},         {"http://", "/*"},
        {"https://", "/*"}, {"http://*.", "/*"}, {"https://*.", "/*"}, {"*", "/*"},
        {"*://", "/*"},     {"*://*.", "/*"},
    };
    const Form& form = kForms[random.Below(sizeof(kForms) / sizeof(kForms[0]))];
    return form.before + host + form.after;
}

// Draws a length from 6 to 30, puts syllables in front until the host is long enough, then keeps
// its end. "securepay.com" with a length of 8 becomes "epay.com", so the cut falls on the front
// and not on the ending.
std::string SensitiveHost(Random& random)
{
    const std::size_t length = 6 + random.Below(25);
    std::string host = HostName(random);
    while (host.size() < length) {
        host = Pick(random, kSyllables) + host;
    }
    return host.substr(host.size() - length);
}

std::vector<std::string> SensitiveHosts(Random& random, std::size_t count)
{
    std::vector<std::string> hosts;
    for (std::size_t i = 0; i < count; ++i) {
        hosts.push_back(SensitiveHost(random));
    }
    return hosts;
}

// Fills each "*" with a path piece and each "?" with a letter.
std::string Instance(Random& random, const std::string& pattern)
{
    std::string url;
    for (char c : pattern) {
        if (c == '*') {
            url += url.empty() ? "http://www" : Token(random, 1 + random.Below(12));
        } else if (c == '?') {
            url += Token(random, 1);
        } else {
            url += c;
        }
    }
    return url;
}

std::string BlockHit(Random& random, const std::string& entry)
{
    // A literal entry with a "?id=" query also takes this way, so its "?" is replaced like that of
    // a pattern.
    if (entry.find_first_of("*?") != std::string::npos) {
        return Instance(random, entry);
    }
    return entry.compare(0, 4, "http") == 0 ? entry : "http://" + entry;
}

std::string AllowHit(Random& random, const std::string& entry)
{
    if (entry[0] == '*') {
        return "https://www" + entry.substr(1, entry.size() - 3) + Path(random, 3);
    }
    return "http://" + entry + "/";
}

// A confusable swap that keeps the length and scores above zero; empty when
// the host has nothing to swap.
std::string Lookalike(const std::string& host)
{
    std::string fake = host;
    // Changes only the first letter that can be swapped: "login.com" becomes "1ogin.com", with the
    // "o" left alone.
    for (char& c : fake) {
        switch (c) {
        case 'o':
            c = '0';
            return fake;
        case 'l':
        case 'i':
            c = '1';
            return fake;
        default:
            break;
        }
    }
    return std::string();
}

std::string LongUrl(Random& random)
{
    std::string url = "https://" + HostName(random) + Path(random, 3) + "?q=";
    // From 1,024 to 8,192 characters, both included. The loop adds 17 at a time and may overshoot,
    // so resize cuts the URL to the exact length.
    const std::size_t length = 1024 + random.Below(7 * 1024 + 1);
    while (url.size() < length) {
        url += Token(random, 16) + "&";
    }
    url.resize(length);
    return url;
}

} // namespace

// The state moves on by an odd constant modulo 2^64, so it takes every 64-bit value once before it
// repeats, whatever the seed, zero included. The shifts and multiplications only mix a copy of it.
std::uint64_t Random::Next()
{
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The sensitive hosts are drawn last, so with the same seed a different blockCount also gives a
// different sensitive list.
GeneratedRules GenerateRules(std::size_t blockCount, std::uint64_t seed)
{
    Random random(seed);
    GeneratedRules rules;
    for (std::size_t i = 0; i < 1000; ++i) {
        const std::string host = HostName(random);
        rules.allow.push_back(random.Percent(50) ? host : "*." + host + "/*");
    }
    for (std::size_t i = 0; i < blockCount; ++i) {
        rules.block.push_back(random.Percent(90) ? BlockLiteral(random) : BlockPattern(random));
    }
    rules.sensitive = SensitiveHosts(random, 2000);
    return rules;
}

std::vector<std::string> GenerateSensitive(std::size_t count, std::uint64_t seed)
{
    Random random(seed);
    return SensitiveHosts(random, count);
}

std::vector<std::string> GenerateDomainBlock(std::size_t count, std::uint64_t seed)
{
    Random random(seed);
    std::vector<std::string> block;
    while (block.size() < count) {
        if (random.Percent(20)) {
            block.push_back(BlockLiteral(random));
            continue;
        }
        const std::string host = FeedHost(random);
        // Writes the same host in two to four forms, drawn independently, so a form can come
        // twice. The size test in the loop stops a group early, which keeps the list at exactly
        // count entries.
        for (std::size_t forms = 2 + random.Below(3); forms > 0 && block.size() < count; --forms) {
            block.push_back(DomainForm(random, host));
        }
    }
    return block;
}

DomainFeed GenerateDomainFeed(std::size_t blocked, std::size_t allowed, std::uint64_t seed)
{
    Random random(seed);
    DomainFeed feed;
    for (std::size_t i = 0; i < allowed; ++i) {
        feed.allowed.push_back(HostName(random));
    }
    feed.sensitive = SensitiveHosts(random, 20);
    // One in two hundred blocked domains is a page on an allowed platform.
    for (std::size_t i = 0; feed.blocked.size() < blocked; ++i) {
        // The two cases cannot meet: an i that leaves 11 modulo 5,000 also leaves 11 modulo 200,
        // not 7. From the eighth blocked domain on, a host is drawn from feed.allowed, so allowed
        // must then be above zero.
        feed.blocked.push_back(
            i % 200 == 7     ? FeedHost(random) + "." + feed.allowed[random.Below(allowed)]
            : i % 5000 == 11 ? feed.sensitive[random.Below(feed.sensitive.size())]
                             : FeedHost(random));
    }
    return feed;
}

Workload GenerateWorkload(const GeneratedRules& rules, std::size_t count, std::uint64_t seed)
{
    Random random(seed);
    Workload workload;
    while (workload.urls.size() < count) {
        const std::size_t roll = random.Below(100);
        // The bounds add up to shares of 40, 15, 25, 10 and 10 percent; a roll of 60 gives
        // URL_BLOCKED.
        UrlKind kind = roll < 40   ? URL_EVERYDAY
                       : roll < 55 ? URL_ALLOWED
                       : roll < 80 ? URL_BLOCKED
                       : roll < 90 ? URL_LOOKALIKE
                                   : URL_LONG;
        std::string url;
        switch (kind) {
        case URL_EVERYDAY:
            url = "https://" + std::string(Pick(random, kSubdomains)) + HostName(random) +
                  Path(random, 3);
            break;
        case URL_ALLOWED:
            url = AllowHit(random, rules.allow[random.Below(rules.allow.size())]);
            break;
        case URL_BLOCKED:
            url = BlockHit(random, rules.block[random.Below(rules.block.size())]);
            break;
        case URL_LOOKALIKE:
            url = Lookalike(rules.sensitive[random.Below(rules.sensitive.size())]);
            if (url.empty()) {
                // Goes back to the while loop with nothing added, and a new kind is rolled. The
                // loop tests the size of urls, so the workload still reaches count.
                continue;
            }
            url = "http://" + url + "/login";
            break;
        default:
            url = LongUrl(random);
            break;
        }
        workload.urls.push_back(url);
        ++workload.kinds[kind];
    }
    // Shuffles from the back: each place is swapped with one at or before it, itself included.
    for (std::size_t i = workload.urls.size(); i > 1; --i) {
        std::swap(workload.urls[i - 1], workload.urls[random.Below(i)]);
    }
    return workload;
}

} // namespace pelorin_bench
