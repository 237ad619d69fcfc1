/*
 * Classifies a URL against an allow, a block and a sensitive list by plain string work, with whole
 * tables and fresh copies in place of anything prepared. Classify tries the lists in that order,
 * and the first matcher to hit fills the shared Outcome and ends the walk. Allow and block entries
 * are wildcard patterns or, where flagged, hosts compared in the normal form that UrlHost and
 * HostValue both produce. The sensitive list is compared by edit distance and confusable score, on
 * a host that the simpler Host cuts out.
 */
#include "oracle.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace oracle {

// Folds ASCII letters alone, whatever the C locale; bytes from 0x80 up pass unchanged.
static char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

static std::string UpperAll(std::string text)
{
    for (char& c : text) {
        c = Upper(c);
    }
    return text;
}

// Matches the whole text, not a part of it, one row of the table per byte of text. With text "AB"
// and pattern "A*", the row goes from 1,0,0 to 0,1,1 after "A" and to 0,0,1 after "B": the last
// cell is set, so it matches.
bool Wildcard(const std::string& text, const std::string& pattern)
{
    // row[j]: the first i bytes of text match the first j of pattern.
    const std::size_t n = pattern.size();
    std::vector<char> row(n + 1, 0);
    row[0] = 1;
    for (std::size_t j = 1; j <= n; ++j) {
        // Against empty text, a prefix of the pattern matches only while it is all stars.
        row[j] = static_cast<char>(row[j - 1] != 0 && pattern[j - 1] == '*');
    }
    for (char t : text) {
        // next[0] stays 0, since an empty pattern cannot match text that has begun.
        std::vector<char> next(n + 1, 0);
        for (std::size_t j = 1; j <= n; ++j) {
            const char p = pattern[j - 1];
            if (p == '*') {
                // The star takes nothing (next[j - 1]) or takes this byte too (row[j]).
                next[j] = static_cast<char>(next[j - 1] != 0 || row[j] != 0);
            } else {
                next[j] = static_cast<char>(row[j - 1] != 0 && (p == '?' || Upper(p) == Upper(t)));
            }
        }
        row.swap(next);
    }
    return row[n] != 0;
}

// d[i][j] is the fewest edits that turn the first i bytes of a into the first j of b. Bytes are
// compared exactly, so callers fold case first.
int Levenshtein(const std::string& a, const std::string& b)
{
    std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = static_cast<int>(i);
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = static_cast<int>(j);
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const int replace = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            const int shorter = std::min(d[i - 1][j], d[i][j - 1]) + 1;
            d[i][j] = std::min(replace, shorter);
        }
    }
    return d[a.size()][b.size()];
}

static int ConfusableClass(char c)
{
    // strchr also finds the terminating NUL, so a zero byte has to be excluded by hand.
    if (std::strchr("0Oo", c) != nullptr && c != '\0') {
        return 1;
    }
    if (std::strchr("1ILil|", c) != nullptr && c != '\0') {
        return 2;
    }
    return 0;
}

// Reads b at each index of a, so b must be at least as long. One confusable pair and one other
// difference give 100 - 50 = 50; a second other difference brings the sum to 0, which
// MatchLookalike no longer accepts.
int Score(const std::string& a, const std::string& b)
{
    int sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            const int cls = ConfusableClass(a[i]);
            sum += cls != 0 && cls == ConfusableClass(b[i]) ? 100 : -50;
        }
    }
    return sum;
}

static std::string EndedWithSlash(std::string text)
{
    if (text.empty() || text.back() != '/') {
        text += '/';
    }
    return text;
}

static int Hex(char c)
{
    const std::string digits = "0123456789ABCDEF";
    const std::size_t at = digits.find(Upper(c));
    return c != '\0' && at != std::string::npos ? static_cast<int>(at) : -1;
}

// Gives at least one part, even for empty text, so callers may use back() unchecked. Adjacent
// separators leave an empty part between them.
static std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

// One part of an IPv4 address; -1 when it is none, anything past 2^32 as
// 2^32 + 1.
static long long Ipv4Part(std::string part)
{
    if (part.empty()) {
        return -1;
    }
    int radix = 10;
    if (part.size() >= 2 && part[0] == '0' && Upper(part[1]) == 'X') {
        radix = 16;
        // A bare "0x" leaves no digits here and so counts as 0.
        part = part.substr(2);
    } else if (part.size() >= 2 && part[0] == '0') {
        radix = 8;
        part = part.substr(1);
    }
    long long value = 0;
    for (char c : part) {
        const int digit = Hex(c);
        if (digit < 0 || digit >= radix) {
            return -1;
        }
        // Capping at each digit keeps a long part from overflowing, and the cap still lies above
        // the largest limit Ipv4 sets, 2^32.
        value = std::min(value * radix + digit, (1LL << 32) + 1);
    }
    return value;
}

// Decides whether a name must be read as an IPv4 address. It looks at the form alone: "09" counts
// as a number here although Ipv4Part then refuses it as octal. One trailing dot is ignored.
static bool LastPartIsNumber(const std::string& name)
{
    std::vector<std::string> parts = Split(name, '.');
    if (parts.back().empty() && parts.size() > 1) {
        parts.pop_back();
    }
    const std::string& last = parts.back();
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string::npos) {
        return true;
    }
    return last.size() >= 2 && last[0] == '0' && Upper(last[1]) == 'X' &&
           last.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos;
}

// Dotted decimal, or empty when name is no IPv4 address.
static std::string Ipv4(const std::string& name)
{
    std::vector<std::string> parts = Split(name, '.');
    if (parts.back().empty() && parts.size() > 1) {
        parts.pop_back();
    }
    // Must come before the shift below, whose count would wrap for more than five parts.
    if (parts.size() > 4) {
        return "";
    }
    unsigned long long address = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const long long value = Ipv4Part(parts[i]);
        const bool last = i + 1 == parts.size();
        const long long most = last ? (1LL << (8 * (5 - parts.size()))) : 256;
        if (value < 0 || value >= most) {
            return "";
        }
        address = last ? address + static_cast<unsigned long long>(value)
                       : address | static_cast<unsigned long long>(value) << (8 * (3 - i));
    }
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
           std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

// Eight pieces of 16 bits: groups of hex digits between ":", one "::" for
// the zeros, and an IPv4 address for the last two pieces.
static bool Ipv6(const std::string& text, std::vector<unsigned>& pieces)
{
    const std::size_t gap = text.find("::");
    // Searching from gap + 1 also finds an overlapping pair, so ":::" is refused.
    if (gap != std::string::npos && text.find("::", gap + 1) != std::string::npos) {
        return false;
    }
    // Appends the pieces of one side of the "::". An empty side is valid and adds none; a dotted
    // IPv4 address is taken only as the last field, and only where tail is set.
    const auto groups = [](const std::string& part, std::vector<unsigned>& out, bool tail) {
        if (part.empty()) {
            return true;
        }
        const std::vector<std::string> fields = Split(part, ':');
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::string& field = fields[i];
            if (tail && i + 1 == fields.size() && field.find('.') != std::string::npos) {
                for (const std::string& number : Split(field, '.')) {
                    // The length and digit tests run before stoi, which could otherwise throw.
                    if (number.empty() || number.size() > 3 ||
                        number.find_first_not_of("0123456789") != std::string::npos ||
                        (number.size() > 1 && number[0] == '0') || std::stoi(number) > 255) {
                        return false;
                    }
                }
                const std::vector<std::string> numbers = Split(field, '.');
                if (numbers.size() != 4) {
                    return false;
                }
                out.push_back(
                    static_cast<unsigned>(std::stoi(numbers[0]) * 256 + std::stoi(numbers[1])));
                out.push_back(
                    static_cast<unsigned>(std::stoi(numbers[2]) * 256 + std::stoi(numbers[3])));
                continue;
            }
            if (field.empty() || field.size() > 4 ||
                field.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
                return false;
            }
            out.push_back(static_cast<unsigned>(std::stoul(field, nullptr, 16)));
        }
        return true;
    };
    std::vector<unsigned> head;
    std::vector<unsigned> tail;
    if (gap == std::string::npos) {
        if (!groups(text, head, true) || head.size() != 8) {
            return false;
        }
        pieces = head;
        return true;
    }
    // At most 7 written pieces, so "::" stands for at least one zero. For "::1" the head is empty
    // and the tail is 1: seven zeros, then 1.
    if (!groups(text.substr(0, gap), head, false) || !groups(text.substr(gap + 2), tail, true) ||
        head.size() + tail.size() > 7) {
        return false;
    }
    pieces = head;
    pieces.resize(8 - tail.size(), 0);
    pieces.insert(pieces.end(), tail.begin(), tail.end());
    return true;
}

// Writes one spelling per address so that Names can compare text. The longest run of zeros becomes
// "::", the first on a tie; a single zero is written out, as bestLength starts at 1. Digits are
// upper case, like the host names.
static std::string Ipv6Text(const std::vector<unsigned>& pieces)
{
    std::size_t best = 8;
    std::size_t bestLength = 1;
    for (std::size_t start = 0; start < 8; ++start) {
        std::size_t length = 0;
        while (start + length < 8 && pieces[start + length] == 0) {
            ++length;
        }
        if (length > bestLength) {
            best = start;
            bestLength = length;
        }
    }
    std::string text = "[";
    for (std::size_t p = 0; p < 8; ++p) {
        if (p == best) {
            // Past the start, the piece before has already written one colon, so one more makes
            // the "::".
            text += p == 0 ? "::" : ":";
            p += bestLength - 1;
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof(hex), "%X", pieces[p]);
        text += hex;
        text += p == 7 ? "" : ":";
    }
    return text + "]";
}

// Returns kind 1 with an upper-cased name, 2 with a dotted IPv4 address, 3 with a bracketed IPv6
// address, or a default HostForm when the URL gives no host. The steps depend on their order:
// trimming, scheme, authority, port, then percent-decoding, so that decoded bytes cannot act as
// separators.
HostForm UrlHost(const std::string& url)
{
    std::string text;
    for (char c : url.substr(0, 4095)) {
        if (c == '\0') {
            break;
        }
        text += c;
    }
    const auto isControlOrSpace = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && isControlOrSpace(text.front())) {
        text.erase(0, 1);
    }
    while (!text.empty() && isControlOrSpace(text.back())) {
        text.pop_back();
    }
    std::string cleaned;
    for (char c : text) {
        if (c != '\t' && c != '\n' && c != '\r') {
            cleaned += c;
        }
    }
    // A scheme, or "http://" in front.
    std::size_t colon = cleaned.find(':');
    // The first byte outside the scheme alphabet must be the colon itself. "a.test:80" therefore
    // has the scheme "a.test", which the list below refuses, and yields no host.
    const bool scheme =
        colon != std::string::npos && colon > 0 &&
        std::isalpha(static_cast<unsigned char>(cleaned[0])) != 0 &&
        cleaned.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.") == colon;
    std::string rest = cleaned;
    if (scheme) {
        const std::string name = UpperAll(cleaned.substr(0, colon));
        if (name != "HTTP" && name != "HTTPS" && name != "WS" && name != "WSS" && name != "FTP") {
            return HostForm{};
        }
        rest = cleaned.substr(colon + 1);
    }
    // Any number of slashes and backslashes is skipped, even none: "http:a.test" and
    // "http:\\a.test" give the same host. With nothing else left, min turns npos into the size and
    // rest is empty.
    rest = rest.substr(std::min(rest.find_first_not_of("/\\"), rest.size()));
    std::string authority = rest.substr(0, rest.find_first_of("/\\?#"));
    const std::size_t at = authority.rfind('@');
    std::string hostPort = at == std::string::npos ? authority : authority.substr(at + 1);
    std::string host = hostPort;
    std::string port;
    bool hasPort = false;
    // Brackets are handled first because the colons inside them do not begin a port.
    if (!hostPort.empty() && hostPort[0] == '[') {
        const std::size_t close = hostPort.find(']');
        if (close == std::string::npos) {
            return HostForm{};
        }
        host = hostPort.substr(0, close + 1);
        const std::string after = hostPort.substr(close + 1);
        if (!after.empty() && after[0] != ':') {
            return HostForm{};
        }
        hasPort = !after.empty();
        port = hasPort ? after.substr(1) : "";
    } else if (hostPort.find(':') != std::string::npos) {
        host = hostPort.substr(0, hostPort.find(':'));
        port = hostPort.substr(hostPort.find(':') + 1);
        hasPort = true;
    }
    // A port's value, leading zeros aside, is at most 65535.
    const std::string value = port.substr(std::min(port.find_first_not_of('0'), port.size()));
    // An empty port, as in "a.test:", is accepted. The limit of five digits is tested before
    // stoul, so a long port cannot make it throw.
    if (host.empty() ||
        (hasPort && (port.find_first_not_of("0123456789") != std::string::npos ||
                     value.size() > 5 || (!value.empty() && std::stoul(value) > 65535)))) {
        return HostForm{};
    }
    if (host[0] == '[') {
        std::vector<unsigned> pieces;
        if (host.back() != ']' || !Ipv6(host.substr(1, host.size() - 2), pieces)) {
            return HostForm{};
        }
        return HostForm{3, Ipv6Text(pieces)};
    }
    std::string decoded;
    for (std::size_t i = 0; i < host.size(); ++i) {
        // Decoded once only: "%2541" becomes "%41", whose "%" the next check refuses, as it does a
        // stray one.
        if (host[i] == '%' && i + 2 < host.size() && Hex(host[i + 1]) >= 0 &&
            Hex(host[i + 2]) >= 0) {
            decoded += static_cast<char>(Hex(host[i + 1]) * 16 + Hex(host[i + 2]));
            i += 2;
        } else {
            decoded += host[i];
        }
    }
    for (char c : decoded) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F ||
            std::string("#%/:<>?@[\\]^|").find(c) != std::string::npos) {
            return HostForm{};
        }
    }
    decoded = UpperAll(decoded);
    if (LastPartIsNumber(decoded)) {
        const std::string address = Ipv4(decoded);
        return address.empty() ? HostForm{} : HostForm{2, address};
    }
    if (decoded.back() == '.') {
        decoded.pop_back();
    }
    return HostForm{1, decoded};
}

HostForm HostValue(const std::string& value)
{
    std::vector<unsigned> pieces;
    if (value.size() >= 2 && value.front() == '[' && value.back() == ']' &&
        Ipv6(value.substr(1, value.size() - 2), pieces)) {
        return HostForm{3, Ipv6Text(pieces)};
    }
    std::string name = UpperAll(value);
    if (!name.empty() && name.back() == '.') {
        name.pop_back();
    }
    if (!name.empty() && LastPartIsNumber(name) && !Ipv4(name).empty()) {
        return HostForm{2, Ipv4(name)};
    }
    return HostForm{1, name};
}

// Whether the host entry value names host: the same, or a subdomain of a
// name.
static bool Names(const std::string& value, const HostForm& host)
{
    const HostForm form = HostValue(value);
    if (host.kind == 0 || form.text.empty()) {
        return false;
    }
    if (form.text == host.text) {
        return true;
    }
    // The leading dot keeps "BA.TEST" from passing as a subdomain of "A.TEST". Addresses have no
    // subdomains and match only whole.
    const std::string dotted = "." + form.text;
    return host.kind == 1 && host.text.size() >= dotted.size() &&
           host.text.compare(host.text.size() - dotted.size(), dotted.size(), dotted) == 0;
}

// The first entry that matches url, as written or with "http://" in front,
// or, for a host entry, by the host of url as given.
static bool MatchWildcards(const std::vector<std::string>& list, const std::vector<bool>& hosts,
                           const std::string& url, const std::string& given, Outcome& outcome)
{
    const HostForm host = UrlHost(given);
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The flags may be fewer than the entries; an entry without one is a wildcard pattern. A
        // flagged entry is never tried as a pattern.
        if (i < hosts.size() && hosts[i]) {
            if (Names(list[i], host)) {
                outcome.buffer = list[i].substr(0, 4095);
                outcome.index = i;
                outcome.form = 2;
                return true;
            }
            continue;
        }
        const std::string written = EndedWithSlash(list[i]);
        const std::string withHttp = "http://" + written;
        const bool asWritten = Wildcard(url, written);
        if (asWritten || Wildcard(url, withHttp)) {
            outcome.buffer = (asWritten ? written : withHttp).substr(0, 4095);
            outcome.index = i;
            outcome.form = asWritten ? 0 : 1;
            return true;
        }
    }
    return false;
}

// The host: after the first "//" of the URL's first 1023 bytes, up to the
// next "/", or when there is none the next backslash.
static bool Host(const std::string& url, std::string& host)
{
    const std::string head = url.substr(0, 1023);
    const std::size_t slashes = head.find("//");
    if (slashes == std::string::npos) {
        return false;
    }
    const std::size_t start = slashes + 2;
    std::size_t end = head.find('/', start);
    if (end == std::string::npos) {
        end = head.find('\\', start);
    }
    if (end == std::string::npos) {
        end = head.size();
    }
    host = head.substr(start, end - start);
    return true;
}

// Takes the first entry of the host's length at distance 1 to 3 with a positive score.
// "PAYPA1.TEST" against "PAYPAL.TEST" has distance 1 and score 100 and is taken; "PAYPAX.TEST"
// scores -50 and is not.
static bool MatchLookalike(const std::vector<std::string>& list, const std::string& url,
                           Outcome& outcome)
{
    std::string host;
    if (!Host(url, host)) {
        return false;
    }
    host = UpperAll(host);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string entry = UpperAll(list[i]);
        if (entry.size() != host.size()) {
            continue;
        }
        const int distance = Levenshtein(host, entry);
        // Distance 0 is the entry itself, which is no imitation; the walk goes on, so a later
        // entry may still match.
        if (distance < 1 || distance > 3) {
            continue;
        }
        const int score = Score(host, entry);
        if (score > 0) {
            outcome.buffer = list[i].substr(0, 4095);
            outcome.index = i;
            outcome.distance = distance;
            outcome.score = score;
            return true;
        }
    }
    return false;
}

Outcome Classify(const Lists& lists, const char* url)
{
    Outcome outcome;
    // Must come first, as building a std::string from null is undefined.
    if (url == nullptr) {
        outcome.result = 0;
        return outcome;
    }
    const std::string urlCopy = EndedWithSlash(url);
    // An allow match ends the walk, so it overrides both other lists. Patterns see the copy ended
    // with a slash, while host entries and the lookalike test read the URL as given.
    if (MatchWildcards(lists.allow, lists.allowHosts, urlCopy, url, outcome)) {
        outcome.verdict = 0;
    } else if (MatchWildcards(lists.block, lists.blockHosts, urlCopy, url, outcome)) {
        outcome.verdict = 1;
        outcome.result = 0;
    } else if (MatchLookalike(lists.sensitive, url, outcome)) {
        outcome.verdict = 2;
        outcome.result = 0;
    }
    return outcome;
}

} // namespace oracle
