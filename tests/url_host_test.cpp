// The host that host entries test, against the URL standard's own examples
// and the answers of a browser's URL parser, and the forms of host values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "oracle.h"
#include "test_random.h"
#include "url_host.h"

using namespace pelorin;

namespace {

struct HostCase {
    const char* url;
    const char* host; // upper-cased; null for no host
    HostKind kind;
};

// The standard's examples of host parsing (EXAMPLE.COM, example%2Ecom,
// [1:0::], 3325256727), and the cases around each step of its parser.
const HostCase kHostCases[] = {
    {"http://EXAMPLE.COM/", "EXAMPLE.COM", HOST_DOMAIN},
    {"http://example%2Ecom/", "EXAMPLE.COM", HOST_DOMAIN},
    {"http://ex%41mple.com/", "EXAMPLE.COM", HOST_DOMAIN},
    {"http://[1:0::]/", "[1::]", HOST_IPV6},
    {"http://3325256727/", "198.51.100.23", HOST_IPV4},
    {"http://0x7F000001/", "127.0.0.1", HOST_IPV4},
    {"http://0300.0250.0.1/", "192.168.0.1", HOST_IPV4},
    {"http://192.168.1/", "192.168.0.1", HOST_IPV4},
    {"http://0x7F.1/", "127.0.0.1", HOST_IPV4},
    {"http://0x/", "0.0.0.0", HOST_IPV4},
    {"http://4294967295/", "255.255.255.255", HOST_IPV4},
    {"http://1.1.1.1./", "1.1.1.1", HOST_IPV4},
    {"http://%31%2e2.3.4/", "1.2.3.4", HOST_IPV4},
    {"http://1.2.3.4.5/", nullptr, HOST_NONE},
    {"http://256.0.0.1/", nullptr, HOST_NONE},
    {"http://1.2.3.256/", nullptr, HOST_NONE},
    {"http://1.2.65536/", nullptr, HOST_NONE},
    {"http://4294967296/", nullptr, HOST_NONE},
    {"http://08/", nullptr, HOST_NONE},
    {"http://a.b.0x1/", nullptr, HOST_NONE},
    {"http://x.1.2.3.4/", nullptr, HOST_NONE},
    // User information, port, backslash, slashes, query and fragment.
    {"http://user:pass@example.com:8080/x", "EXAMPLE.COM", HOST_DOMAIN},
    {"http://a@b@c.com/", "C.COM", HOST_DOMAIN},
    {"http://a:b@c:d@e.com/", "E.COM", HOST_DOMAIN},
    {"http://@example.com/", "EXAMPLE.COM", HOST_DOMAIN},
    {"http://user@/", nullptr, HOST_NONE},
    {"http://example.com\\evil.com/", "EXAMPLE.COM", HOST_DOMAIN},
    {"http://example.com#@evil.com/", "EXAMPLE.COM", HOST_DOMAIN},
    {"http://example.com?@evil.com/", "EXAMPLE.COM", HOST_DOMAIN},
    {"https:example.com", "EXAMPLE.COM", HOST_DOMAIN},
    {"http:\\\\example.com", "EXAMPLE.COM", HOST_DOMAIN},
    {"http:///example.com/", "EXAMPLE.COM", HOST_DOMAIN},
    {"http://example.com:65535/", "EXAMPLE.COM", HOST_DOMAIN},
    {"http://example.com:/", "EXAMPLE.COM", HOST_DOMAIN},
    {"http://example.com:65536/", nullptr, HOST_NONE},
    {"http://example.com:8x/", nullptr, HOST_NONE},
    {"http:", nullptr, HOST_NONE},
    // White space, trailing dots, forbidden bytes, case of the scheme.
    {" http://x.com ", "X.COM", HOST_DOMAIN},
    {"ht\ttp://x.co\nm/", "X.COM", HOST_DOMAIN},
    {"h\ttp://x.com/", nullptr, HOST_NONE},
    {"x\thttps://a.com/", nullptr, HOST_NONE},
    {"http://example.com./", "EXAMPLE.COM", HOST_DOMAIN},
    {"http://example.com../", "EXAMPLE.COM.", HOST_DOMAIN},
    {"http://a..b/", "A..B", HOST_DOMAIN},
    {"http://exa%20mple.com/", nullptr, HOST_NONE},
    {"http://exa%25mple.com/", nullptr, HOST_NONE},
    {"http://%zz/", nullptr, HOST_NONE},
    {"http://exam_ple.com/", "EXAM_PLE.COM", HOST_DOMAIN},
    {"http://*.example.com/", "*.EXAMPLE.COM", HOST_DOMAIN},
    {"HTTPS://A.com", "A.COM", HOST_DOMAIN},
    {"ws://A.com", "A.COM", HOST_DOMAIN},
    {"wss://A.com", "A.COM", HOST_DOMAIN},
    {"ftp://x.com", "X.COM", HOST_DOMAIN},
    // Schemes that are not special have no host; no scheme reads as http.
    {"mailto:x@y.com", nullptr, HOST_NONE},
    {"javascript://x.com/%0aalert(1)", nullptr, HOST_NONE},
    {"data:text/html,x", nullptr, HOST_NONE},
    {"file:///C:/x", nullptr, HOST_NONE},
    {"example.com/login", "EXAMPLE.COM", HOST_DOMAIN},
    {"//example.com/login", "EXAMPLE.COM", HOST_DOMAIN},
    {"user@example.com", "EXAMPLE.COM", HOST_DOMAIN},
    {"example.com:8080/x", nullptr, HOST_NONE},
    {"", nullptr, HOST_NONE},
    // IPv6, as the standard serialises it.
    {"http://[::1.2.3.4]/", "[::102:304]", HOST_IPV6},
    {"http://[1:2:3:4:5:6:7:8]/", "[1:2:3:4:5:6:7:8]", HOST_IPV6},
    {"http://[1::2:0:0:3]/", "[1::2:0:0:3]", HOST_IPV6},
    {"http://[0:0:1:0:0:0:0:0]/", "[0:0:1::]", HOST_IPV6},
    {"http://[::ffff:1.2.3.4]/", "[::FFFF:102:304]", HOST_IPV6},
    {"http://[1:2:3:4:5:6:1.2.3.4]/", "[1:2:3:4:5:6:102:304]", HOST_IPV6},
    {"http://[::]/", "[::]", HOST_IPV6},
    {"http://[::1]:80/", "[::1]", HOST_IPV6},
    {"http://[01.2.3.4]/", nullptr, HOST_NONE},
    {"http://[1:2]/", nullptr, HOST_NONE},
    {"http://[::1/", nullptr, HOST_NONE},
    {"http://[::1]x/", nullptr, HOST_NONE},
    // Bytes from 0x80 up are kept, decoded or not.
    {"http://caf\xC3\xA9.example/", "CAF\xC3\xA9.EXAMPLE", HOST_DOMAIN},
    {"http://caf%C3%A9.example/", "CAF\xC3\xA9.EXAMPLE", HOST_DOMAIN},
    {"http://\xFF/", "\xFF", HOST_DOMAIN},
};

TEST(UrlHost, ReadsTheHostAsTheStandardDoes)
{
    for (const HostCase& c : kHostCases) {
        char host[kUrlHostBufferSize];
        const UrlHostForm form = UrlHost(c.url, host);
        EXPECT_EQ(form.kind, c.kind) << c.url;
        EXPECT_STREQ(host, c.host != nullptr ? c.host : "") << c.url;
        EXPECT_EQ(form.length, std::strlen(host)) << c.url;
    }
}

// Only the URL's first kUrlHostWindowBytes bytes are read.
TEST(UrlHost, ReadsTheFirst4095Bytes)
{
    char host[kUrlHostBufferSize];
    const std::string prefix = "http://";
    for (const std::size_t length :
         {std::size_t{0}, std::size_t{1}, std::size_t{253}, std::size_t{254}, std::size_t{1023},
          std::size_t{1024}, kUrlHostWindowBytes - prefix.size()}) {
        const std::string name(length, 'a');
        const UrlHostForm form = UrlHost((prefix + name + "/").c_str(), host);
        EXPECT_EQ(form.length, length) << length;
        EXPECT_EQ(form.kind, length == 0 ? HOST_NONE : HOST_DOMAIN) << length;
    }
    const std::string cut = prefix + std::string(kUrlHostWindowBytes, 'b');
    EXPECT_EQ(UrlHost(cut.c_str(), host).length, kUrlHostWindowBytes - prefix.size());
    std::string labels = prefix;
    while (labels.size() + 2 < kUrlHostWindowBytes) {
        labels += "a.";
    }
    EXPECT_EQ(UrlHost(labels.c_str(), host).kind, HOST_DOMAIN);
}

// Most hosts are read in one pass up to the end of the authority; every
// other byte sends the URL to the full reading. Each byte, right after a
// name, an address or nothing, and at the end of the window, answers as
// the plain model does.
TEST(UrlHost, EveryByteAfterTheHostAnswersAsThePlainModel)
{
    const std::string prefix = "http://";
    const std::string fill(kUrlHostWindowBytes - prefix.size() - 1, 'a');
    for (unsigned byte = 1; byte < 256; ++byte) {
        const std::string after(1, static_cast<char>(byte));
        for (const std::string& url :
             {prefix + "www.Example.com" + after + "x.test/", prefix + "1.2.0x3" + after + "4/",
              prefix + "example.com." + after, prefix + after + "example.com/",
              prefix + "a.b.08" + after + "/", prefix + fill + after + "x:99999/",
              prefix + fill + "a" + after}) {
            char host[kUrlHostBufferSize];
            const UrlHostForm form = UrlHost(url.c_str(), host);
            const oracle::HostForm model = oracle::UrlHost(url);
            EXPECT_EQ(static_cast<int>(form.kind), model.kind) << byte << " " << url.substr(0, 40);
            EXPECT_EQ(std::string(host, form.length), model.text) << byte;
            EXPECT_EQ(std::strlen(host), form.length) << byte;
        }
    }
}

struct ValueCase {
    const char* value;
    const char* form;
    HostKind kind;
};

const ValueCase kValueCases[] = {
    {"Example.COM", "EXAMPLE.COM", HOST_DOMAIN},
    {"example.com.", "EXAMPLE.COM", HOST_DOMAIN},
    {"example.com..", "EXAMPLE.COM.", HOST_DOMAIN},
    {"3325256727", "198.51.100.23", HOST_IPV4},
    {"0x7f.1", "127.0.0.1", HOST_IPV4},
    {"3.4", "3.0.0.4", HOST_IPV4},
    {"1.2.3.4.", "1.2.3.4", HOST_IPV4},
    {"[0:0::1]", "[::1]", HOST_IPV6},
    {"[::ffff:1.2.3.4]", "[::FFFF:102:304]", HOST_IPV6},
    // Not hosts: kept as their bytes, letters upper-cased.
    {"1.2.3.999", "1.2.3.999", HOST_DOMAIN},
    {"[not:ipv6", "[NOT:IPV6", HOST_DOMAIN},
    {"a/b c*", "A/B C*", HOST_DOMAIN},
    {"", "", HOST_DOMAIN},
};

TEST(UrlHost, FormsHostValuesAsHostsAreRead)
{
    for (const ValueCase& c : kValueCases) {
        char out[64];
        const UrlHostForm form = HostValueForm(c.value, std::strlen(c.value), out);
        EXPECT_EQ(form.kind, c.kind) << c.value;
        EXPECT_EQ(std::string(out, form.length), c.form) << c.value;
    }
}

struct ProblemCase {
    const char* value;
    HostValueProblem problem;
    std::size_t at;
};

const ProblemCase kProblemCases[] = {
    {"example.com", HOST_VALUE_VALID, 0},
    {"example.com.", HOST_VALUE_VALID, 0},
    {"1.2.3.4", HOST_VALUE_VALID, 0},
    {"[::1]", HOST_VALUE_VALID, 0},
    {"", HOST_VALUE_EMPTY, 0},
    {".", HOST_VALUE_EMPTY, 0},
    {"a/b", HOST_VALUE_FORBIDDEN_BYTE, 1},
    {"*.example.com", HOST_VALUE_VALID, 0},
    {"a b", HOST_VALUE_FORBIDDEN_BYTE, 1},
    {"host:80", HOST_VALUE_FORBIDDEN_BYTE, 4},
    {"a%2e", HOST_VALUE_FORBIDDEN_BYTE, 1},
    {"a..b", HOST_VALUE_EMPTY_LABEL, 2},
    {".example.com", HOST_VALUE_EMPTY_LABEL, 0},
    {"1.2.3.999", HOST_VALUE_BAD_IPV4, 0},
    {"a.08", HOST_VALUE_BAD_IPV4, 0},
    {"[1:2]", HOST_VALUE_BAD_IPV6, 0},
};

TEST(UrlHost, TellsWhatMakesAValueNoHost)
{
    for (const ProblemCase& c : kProblemCases) {
        std::size_t at = 99;
        EXPECT_EQ(CheckHostValue(c.value, std::strlen(c.value), at), c.problem) << c.value;
        EXPECT_EQ(at, c.at) << c.value;
    }
    const std::string longest(kUrlHostWindowBytes + 1, 'a');
    std::size_t at = 0;
    EXPECT_EQ(CheckHostValue(longest.c_str(), longest.size(), at), HOST_VALUE_TOO_LONG);
}

struct UnderCase {
    const char* url;
    const char* value;
    bool matches;
};

// A name and its subdomains, at a label boundary; an address only itself.
const UnderCase kUnderCases[] = {
    {"http://example.com/", "example.com", true},
    {"http://www.Example.com./", "EXAMPLE.com", true},
    {"http://wwwexample.com/", "example.com", false},
    {"http://example.com.evil.net/", "example.com", false},
    {"http://ample.com/", "example.com", false},
    {"http://1.2.3.4/", "3.4", false},
    {"http://1.2.3.4/", "1.2.3.4", true},
    {"http://16909060/", "1.2.3.4", true},
    {"http://[::1]/", "[0::1]", true},
    {"http://a..b/", "b", true},
    {"http://example.com/", "", false},
};

TEST(UrlHost, NamesMatchTheirSubdomainsAndAddressesThemselves)
{
    for (const UnderCase& c : kUnderCases) {
        char host[kUrlHostBufferSize];
        char value[64];
        const UrlHostForm form = UrlHost(c.url, host);
        const UrlHostForm valueForm = HostValueForm(c.value, std::strlen(c.value), value);
        EXPECT_EQ(HostIsOrIsUnder(form, host, value, valueForm.length), c.matches)
            << c.url << " " << c.value;
    }
}

} // namespace

namespace {

// URLs from pieces of every step of the host parser, bytes from 0x80 up,
// tabs and percent-escapes among them.
std::string PieceUrl(pelorin_test::Random& random)
{
    static const char* const pieces[] = {
        "http:", "HTTPS:", "ws:",     "ftp:", "mailto:", "x:",      "//", "/",    "\\",   "@",
        ":",     ":80",    ":99999",  "[",    "]",       "::",      "1",  "0x1f", "08",   "255",
        "256",   ".",      "..",      "a",    "B",       "-",       "_",  "*",    "%2e",  "%41",
        "%00",   "%zz",    "%",       "?",    "#",       " ",       "\t", "\n",   "\xC3", "\xA9",
        "\xFF",  "xn--a",  "1.2.3.4", "::1",  "ffff",    "example", "com"};
    std::string url;
    for (std::size_t n = random.Below(12); n > 0; --n) {
        url += pieces[random.Below(sizeof(pieces) / sizeof(pieces[0]))];
    }
    return url;
}

TEST(UrlHost, AgreesWithThePlainModel)
{
    pelorin_test::Random random(20261232);
    std::size_t failures = 0;
    std::size_t hosts = 0;
    for (int i = 0; i < 300000 && failures < 10; ++i) {
        const std::string url = PieceUrl(random);
        char host[kUrlHostBufferSize];
        const UrlHostForm form = UrlHost(url.c_str(), host);
        const oracle::HostForm model = oracle::UrlHost(url);
        hosts += model.kind != 0 ? 1 : 0;
        if (static_cast<int>(form.kind) != model.kind ||
            std::string(host, form.length) != model.text) {
            ++failures;
            ADD_FAILURE() << "\"" << url << "\": " << form.kind << " \"" << host << "\", model "
                          << model.kind << " \"" << model.text << "\"";
        }
        char value[64];
        const std::string text = url.substr(0, 16);
        const UrlHostForm valueForm = HostValueForm(text.data(), text.size(), value);
        const oracle::HostForm valueModel = oracle::HostValue(text);
        EXPECT_EQ(std::string(value, valueForm.length), valueModel.text) << text;
    }
    EXPECT_GT(hosts, 50000u);
}

} // namespace
