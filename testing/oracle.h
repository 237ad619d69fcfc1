// Plain models of the module's matching and classification, written to be
// obviously right rather than fast, and sharing no code with the module: the
// fuzz targets and the exhaustive tests take any disagreement with them as a
// fault.
#ifndef PELORIN_ORACLE_H
#define PELORIN_ORACLE_H

#include <cstddef>
#include <string>
#include <vector>

namespace oracle {

// "*" any run of bytes, "?" one byte, a to z equal to A to Z, by dynamic
// programming over every prefix of text and pattern.
bool Wildcard(const std::string& text, const std::string& pattern);

// Levenshtein distance over bytes, the whole table kept.
int Levenshtein(const std::string& a, const std::string& b);

// Confusable score of two strings of equal length.
int Score(const std::string& a, const std::string& b);

// The host a browser connects to, as the URL standard reads it for http,
// https, ws, wss and ftp within the URL's first 4,095 bytes, upper-cased,
// one trailing dot of a name dropped: kind 0 no host, 1 a name, 2 an IPv4
// address (dotted decimal), 3 an IPv6 address (serialised in brackets).
struct HostForm {
    int kind = 0;
    std::string text;
};
HostForm UrlHost(const std::string& url);

// A host entry's value as hosts are compared: upper-cased, an IPv6 address
// in brackets serialised, one trailing dot dropped, an IPv4 address in
// dotted decimal; otherwise its bytes.
HostForm HostValue(const std::string& value);

struct Lists {
    std::vector<std::string> allow;
    std::vector<std::string> block;
    std::vector<std::string> sensitive;
    // Which allow and block entries are host entries; none when shorter.
    std::vector<bool> allowHosts;
    std::vector<bool> blockHosts;
};

struct Outcome {
    int result = 1;        // 1 safe, 0 not
    int verdict = 3;       // 0 allow, 1 block, 2 lookalike, 3 none
    std::string buffer;    // what the matched-rule buffer holds
    std::size_t index = 0; // the deciding entry, when one decided
    int form = 0;          // allow and block: 1 when matched with "http://", 2 by a host entry
    int distance = 0;      // lookalike
    int score = 0;         // lookalike
};

// The classification of url (null allowed) against the lists.
Outcome Classify(const Lists& lists, const char* url);

} // namespace oracle

#endif // PELORIN_ORACLE_H
