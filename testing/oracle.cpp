/*
 * Classifies a URL by trying the allow list, then the block list, then the sensitive list, and
 * stops at the first that matches. The first two go through MatchWildcards and the Wildcard table;
 * the last compares hosts with Levenshtein and Score. Each matcher fills the shared Outcome on
 * success and leaves it untouched otherwise, so a failed step leaves nothing behind for the next.
 */
#include "oracle.h"

#include <cstring>

namespace oracle {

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

bool Wildcard(const std::string& text, const std::string& pattern)
{
    // row[j]: the first i bytes of text match the first j of pattern.
    const std::size_t n = pattern.size();
    std::vector<char> row(n + 1, 0);
    row[0] = 1;
    for (std::size_t j = 1; j <= n; ++j) {
        // Before a byte of text is read, a pattern prefix matches only if it is all stars.
        row[j] = static_cast<char>(row[j - 1] != 0 && pattern[j - 1] == '*');
    }
    for (char t : text) {
        std::vector<char> next(n + 1, 0);
        for (std::size_t j = 1; j <= n; ++j) {
            const char p = pattern[j - 1];
            if (p == '*') {
                // The star either takes nothing (next[j - 1]) or takes this byte as well (row[j]).
                // For "AB" against "A*", row goes from 1,0,0 to 0,1,1 and then 0,0,1, a match.
                next[j] = static_cast<char>(next[j - 1] != 0 || row[j] != 0);
            } else {
                next[j] = static_cast<char>(row[j - 1] != 0 && (p == '?' || Upper(p) == Upper(t)));
            }
        }
        row.swap(next);
    }
    return row[n] != 0;
}

int Levenshtein(const std::string& a, const std::string& b)
{
    std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        // Reaching an empty string from i bytes costs i deletions; the first row is the same for
        // insertions.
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
    // strchr also finds the terminating NUL of its string, so a NUL byte has to be ruled out or it
    // would land in this class.
    if (std::strchr("0Oo", c) != nullptr && c != '\0') {
        return 1;
    }
    if (std::strchr("1ILil|", c) != nullptr && c != '\0') {
        return 2;
    }
    return 0;
}

// Reads b at each index of a, so b must not be shorter. One confusable pair and one other
// difference give 100 - 50 = 50; with two others the sum is 0, which MatchLookalike does not
// accept.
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

// The first entry that matches url, as written or with "http://" in front.
static bool MatchWildcards(const std::vector<std::string>& list, const std::string& url,
                           Outcome& outcome)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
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
        // Distance 0 is the listed site itself, which is no lookalike.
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
    if (url == nullptr) {
        outcome.result = 0;
        return outcome;
    }
    // The wildcard lists see the URL with a closing slash, as their entries have one; the
    // lookalike test gets the URL as given.
    const std::string urlCopy = EndedWithSlash(url);
    if (MatchWildcards(lists.allow, urlCopy, outcome)) {
        outcome.verdict = 0;
    } else if (MatchWildcards(lists.block, urlCopy, outcome)) {
        outcome.verdict = 1;
        outcome.result = 0;
    } else if (MatchLookalike(lists.sensitive, url, outcome)) {
        outcome.verdict = 2;
        outcome.result = 0;
    }
    return outcome;
}

} // namespace oracle
