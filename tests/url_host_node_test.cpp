// UrlHost against Node's WHATWG URL parser (new URL(u).hostname) over random
// ASCII URLs of the special schemes. Node applies IDNA to hosts beyond
// ASCII and to "xn--" labels, which UrlHost compares as bytes, so the URLs
// here have neither; the table of url_host_test.cpp has such bytes.
// Arguments: the node program, the script tests/node/url_hostname.js, and
// optionally the number of URLs.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_random.h"
#include "test_support.h"
#include "text.h"
#include "url_host.h"

using pelorin_test::Random;

namespace {

// Schemes are matched without regard to case, so some are spelled in capitals or mixed case.
const char* const kSchemes[] = {"http", "https", "ws", "wss", "ftp", "HTTP", "Https", "wS"};
// For special schemes the WHATWG parser takes a backslash as a slash and accepts any number of
// them, even none, before the host. Each form starts with the colon, which Url relies on.
const char* const kAfterScheme[] = {"://", ":", ":/", ":\\\\", ":///", "://\\", ":\\/"};
// Many labels are numbers because a host whose last label is numeric is read as an IPv4 address:
// 0x1f is hexadecimal, 08 is a bad octal number, and 99999999999 does not fit in 32 bits.
const char* const kLabels[] = {"example", "a",          "b-c",         "x_y", "com",  "www",  "0",
                               "00",      "1",          "08",          "0x",  "0x1f", "0XaB", "255",
                               "256",     "4294967295", "99999999999", "*",   "~",    "!",    "$",
                               "&",       "'",          "(",           ")",   "+",    ",",    ";",
                               "=",       "{",          "}",           "`",   "\"",   "A",    "Z"};
const char kAnyAscii[] = " !\"#$%&'()*+,-./0123456789:;<=>?@ABCZ[\\]^_`abcz{|}~\t\n\r\x01\x1f\x7f";

char AnyAscii(Random& random)
{
    // The array's size less one leaves out the terminating NUL, which would cut the URL short
    // where it is passed as a C string.
    return kAnyAscii[random.Below(sizeof(kAnyAscii) - 1)];
}

std::string Percent(Random& random)
{
    static const char hex[] = "0123456789abcdefABCDEF";
    std::string text = "%";
    if (random.OneIn(8)) {
        text += "zz"; // not two hex digits
        return text;
    }
    // The first digit is drawn from 0 to 7: indexes 6 and 1 give "%61", the letter a. A first
    // digit of 8 or more would make a byte that BeyondAscii rejects.
    text += hex[random.Below(8)]; // bytes below 0x80 only
    text += hex[random.Below(sizeof(hex) - 1)];
    return text;
}

std::string Name(Random& random)
{
    std::string name;
    for (std::size_t labels = 1 + random.Below(5); labels > 0; --labels) {
        if (!name.empty()) {
            // Now and then two dots, which leave an empty label in the middle of the name.
            name += random.OneIn(20) ? ".." : ".";
        }
        // Of ten draws, one gives a percent escape, one a single arbitrary byte, and eight a label
        // from the table, so that most names stay close to real hosts.
        const std::size_t kind = random.Below(10);
        if (kind == 0) {
            name += Percent(random);
        } else if (kind == 1) {
            name += AnyAscii(random);
        } else {
            name += kLabels[random.Below(sizeof(kLabels) / sizeof(kLabels[0]))];
        }
    }
    if (random.OneIn(6)) {
        // One dot at the end is dropped before the comparison; two leave an empty last label.
        name += random.OneIn(2) ? "." : "..";
    }
    return name;
}

std::string Ipv6(Random& random)
{
    static const char* const pieces[] = {"0", "1",       "ffff",      "FFFF",     "abcd", "12345",
                                         "",  "1.2.3.4", "255.0.0.1", "01.2.3.4", "g"};
    std::string text = "[";
    // Up to nine groups and the one after the loop make one to ten, on both sides of the eight
    // that a full address has.
    for (std::size_t n = random.Below(10); n > 0; --n) {
        text += pieces[random.Below(sizeof(pieces) / sizeof(pieces[0]))];
        text += random.OneIn(6) ? "::" : ":";
    }
    text += pieces[random.Below(sizeof(pieces) / sizeof(pieces[0]))];
    return text + (random.OneIn(10) ? "" : "]");
}

std::string Url(Random& random)
{
    std::string url;
    if (random.OneIn(10)) {
        // The parser strips spaces and control characters from the start of a URL, so the scheme
        // must still be found behind one.
        url += random.OneIn(2) ? " " : "\x01";
    }
    url += kSchemes[random.Below(sizeof(kSchemes) / sizeof(kSchemes[0]))];
    // The size before the append is the index of the colon that comes next.
    const std::size_t colon = url.size();
    url += kAfterScheme[random.Below(sizeof(kAfterScheme) / sizeof(kAfterScheme[0]))];
    if (random.OneIn(4)) {
        url += Name(random) + (random.OneIn(3) ? ":" + Name(random) : "") + "@";
    }
    url += random.OneIn(8) ? Ipv6(random) : Name(random);
    // A byte right after the host: most end a one-pass reading of it.
    if (random.OneIn(8)) {
        url += AnyAscii(random);
    }
    if (random.OneIn(4)) {
        // A third of the ports range up to 99999, past the limit of 65535, where the whole URL is
        // invalid and has no host.
        url +=
            ":" + std::to_string(random.Below(3) == 0 ? random.Next() % 100000 : random.Below(100));
        if (random.OneIn(5)) {
            url += AnyAscii(random);
        }
    }
    // The last ending holds a second "://", which must not be taken for the start of the host.
    static const char* const ends[] = {"", "/", "/x/y", "?q=1", "#top", "\\path", "?u=http://x/"};
    url += ends[random.Below(sizeof(ends) / sizeof(ends[0]))];
    // Now and then a byte past the scheme, or a tab or a line break anywhere.
    for (std::size_t n = random.OneIn(5) ? 1 + random.Below(2) : 0; n > 0; --n) {
        // The place runs from just after the colon to the end of the URL, so the scheme stays
        // whole. With the colon at 2 and a size of 4, it is 3 or 4.
        url.insert(colon + 1 + random.Below(url.size() - colon), 1, AnyAscii(random));
    }
    if (random.OneIn(20)) {
        // These three may even split the scheme, since the parser removes them wherever they
        // stand.
        url.insert(random.Below(url.size() + 1), 1, "\t\n\r"[random.Below(3)]);
    }
    return url;
}

std::string Lower(std::string text)
{
    pelorin::LowerAscii(text.data(), text.size());
    return text;
}

// Whether Node would read a host of url beyond ASCII: a label that begins
// with "xn--", or a "%XX" of a byte from 0x80 up.
bool BeyondAscii(std::string url)
{
    // Tabs and line breaks go first, as in the parser: otherwise one between the x and the n of
    // "xn--" would hide the label.
    url.erase(std::remove_if(url.begin(), url.end(),
                             [](char c) { return c == '\t' || c == '\n' || c == '\r'; }),
              url.end());
    for (std::size_t at = url.find('%'); at != std::string::npos; at = url.find('%', at + 1)) {
        // The length test comes first, so that both digits are there to read. A first digit from 8
        // to f means a byte of 0x80 or more, as in "%c3".
        if (at + 2 < url.size() && std::strchr("89abcdefABCDEF", url[at + 1]) != nullptr &&
            std::isxdigit(static_cast<unsigned char>(url[at + 2])) != 0) {
            return true;
        }
    }
    // Looks in the whole URL rather than at label starts. A match elsewhere costs only one URL, as
    // main draws another.
    return Lower(url).find("xn--") != std::string::npos;
}

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            // Six characters and the NUL fit in the eight bytes. Line breaks are escaped here too,
            // which keeps each URL on a line of its own.
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A JSON string of ASCII, as JSON.stringify writes a hostname, or null.
bool ParseJsonString(const std::string& line, std::string& text)
{
    if (line == "null") {
        return false;
    }
    text.clear();
    // Starts after the opening quote and stops before the closing one.
    for (std::size_t i = 1; i + 1 < line.size(); ++i) {
        if (line[i] == '\\') {
            ++i;
            if (line[i] == 'u') {
                text += static_cast<char>(std::strtoul(line.substr(i + 1, 4).c_str(), nullptr, 16));
                // From the u, four steps reach the last hex digit, and the loop's own increment
                // passes it.
                i += 4;
                continue;
            }
        }
        text += line[i];
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s NODE SCRIPT [COUNT]\n", argv[0]);
        return 2;
    }
    const std::size_t count = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 200000;
    // A fixed seed, so that a difference found in one run can be met again in the next.
    Random random(20261231);
    std::vector<std::string> urls;
    while (urls.size() < count) {
        const std::string url = Url(random);
        // Rejected URLs are not counted, so the loop goes on until count are kept. Longer URLs are
        // left out to keep the comparison under UrlHost's window size.
        if (!BeyondAscii(url) && url.size() < pelorin::kUrlHostWindowBytes) {
            urls.push_back(url);
        }
    }
    pelorin_test::TempDir dir;
    const std::string input = dir.File("urls.json");
    const std::string output = dir.File("hostnames.json");
    std::string lines;
    for (const std::string& url : urls) {
        lines += JsonString(url) + "\n";
    }
    pelorin_test::WriteFile(input, lines);
    // Each path is quoted, as it may contain spaces. Only standard output goes to the file; Node's
    // error messages still reach the console.
    const std::string command = std::string("\"") + argv[1] + "\" \"" + argv[2] + "\" \"" + input +
                                "\" > \"" + output + "\"";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "%s failed: Node.js is needed (scripts/native-setup.sh installs it)\n",
                     command.c_str());
        return 1;
    }
    std::ifstream answers(output);
    std::size_t failures = 0;
    std::size_t hosts = 0;
    std::string line;
    for (const std::string& url : urls) {
        // Answers are matched to URLs by line order alone, so with one missing the rest could not
        // be trusted and the run stops.
        if (!std::getline(answers, line)) {
            std::fprintf(stderr, "Node answered fewer URLs than it was given\n");
            return 1;
        }
        std::string expected;
        const bool parsed = ParseJsonString(line, expected);
        // Node's hostname keeps a name's trailing dot, which UrlHost drops.
        if (parsed && !expected.empty() && expected.back() == '.') {
            expected.pop_back();
        }
        char host[pelorin::kUrlHostBufferSize];
        const pelorin::UrlHostForm form = pelorin::UrlHost(url.c_str(), host);
        const bool has = form.kind != pelorin::HOST_NONE;
        hosts += has ? 1 : 0;
        // Node writes hostnames in lower case, so UrlHost's text is lowered before the two are
        // compared.
        const std::string got = Lower(std::string(host, form.length));
        // They differ when only one finds a host, or when both do and the texts are unlike. If
        // neither finds one, the texts are not looked at.
        if (has != parsed || (has && got != expected)) {
            // Every difference is counted, but only the first 20 are printed.
            if (++failures <= 20) {
                std::fprintf(stderr, "%s: Node %s, UrlHost %s\n", JsonString(url).c_str(),
                             line.c_str(), has ? JsonString(got).c_str() : "none");
            }
        }
    }
    std::printf("%zu random URLs, %zu with a host: %zu differ from Node's hostname\n", urls.size(),
                hosts, failures);
    return failures == 0 ? 0 : 1;
}
