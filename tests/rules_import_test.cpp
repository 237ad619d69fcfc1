// import: feeds into entries, the lines it refuses, and the proof, with the
// module's own matcher, that the entries written for a domain mean "this
// host and every subdomain, any scheme, any port, any path", and that no
// fewer entries can.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "rule_list.h"
#include "rules_tool/rules_import.h"
#include "rules_tool/rules_lint.h"
#include "rules_tool/tool_text.h"

namespace {

using pelorin::RuleList;
using pelorin::rules_tool::DomainEntries;
using pelorin::rules_tool::FEED_CSV;
using pelorin::rules_tool::FEED_DOMAINS;
using pelorin::rules_tool::FEED_HOSTS;
using pelorin::rules_tool::FEED_URLS;
using pelorin::rules_tool::HostEntries;
using pelorin::rules_tool::ImportFeed;
using pelorin::rules_tool::ImportResult;
using pelorin::rules_tool::ListMatcher;

// The URL tables below spell this host out, so a change here has to be made there too.
const std::string kHost = "bank.example";

// URLs of the host, by the entry each needs; a pattern that matches URLs of
// two of these groups also matches a URL of another host.
const std::vector<std::vector<std::string>> kHostUrls = {
    {"https://bank.example", "https://bank.example/", "HTTP://BANK.EXAMPLE/", "ftp://bank.example"},
    {"https://bank.example/login", "http://bank.example/a/b?c=d", "HTTPS://Bank.Example/LOGIN"},
    {"https://bank.example:8443", "https://bank.example:8443/login", "http://bank.example:80/"},
    {"https://www.bank.example", "https://a.b.bank.example/", "HTTPS://WWW.BANK.EXAMPLE"},
    {"https://www.bank.example/login", "http://a.b.bank.example/x/y"},
    {"https://www.bank.example:8443/", "http://m.bank.example:80/login"},
};

// Other hosts, which no entry for the host may match, with either scheme
// (an entry without one is tried with "http://").
std::vector<std::string> OtherHostUrls()
{
    // Three near misses the loops do not build: another name under the same ending, the dot
    // replaced by a hyphen, and a longer host with a dot in its path.
    std::vector<std::string> urls = {"https://x.example/", "https://bank-example.test/",
                                     "https://bank.example.x/a.b"};
    for (const char* scheme : {"http://", "https://"}) {
        // A letter in front of the name, a letter after it and a label after it, each once alone
        // and once below a further label. With two schemes and four endings that makes 48 URLs, 51
        // with the three above.
        for (const char* host : {"xbank.example", "bank.examplex", "bank.example.x",
                                 "a.xbank.example", "www.bank.examplex", "www.bank.example.x"}) {
            for (const char* rest : {"", "/", "/login", ":1/"}) {
                urls.push_back(scheme + std::string(host) + rest);
            }
        }
    }
    return urls;
}
// Built once at start-up, because the search over patterns below runs through it thousands of
// times.
const std::vector<std::string> kOtherHosts = OtherHostUrls();

// Matched too, and by any set that covers the subdomains: "*" runs across
// "/", so a "*" before the host also takes another site's path.
const std::vector<std::string> kAlsoMatched = {"http://news.example/www.bank.example/login"};

// Left out of the meaning: no scheme, so no host; user information.
const std::vector<std::string> kLeftOut = {"bank.example/login", "https://user@bank.example/"};

// Puts the entries into one list and asks the matcher for the first that matches, so the answer
// covers the set as a whole and not a single entry.
bool ListMatches(const std::vector<std::string>& entries, const std::string& url)
{
    RuleList list;
    for (const std::string& entry : entries) {
        // EXPECT and not ASSERT, since ASSERT returns without a value and does not compile in a
        // function that returns bool.
        EXPECT_TRUE(list.Append(entry.c_str()));
    }
    return ListMatcher(list).First(url) != ListMatcher::kNoEntry;
}

TEST(ImportDomains, MatchEveryUrlOfTheHostAndItsSubdomainsAndNoOtherHost)
{
    const std::vector<std::string> entries = DomainEntries(kHost);
    for (const auto& group : kHostUrls) {
        for (const std::string& url : group) {
            EXPECT_TRUE(ListMatches(entries, url)) << url;
        }
    }
    for (const std::string& url : kOtherHosts) {
        EXPECT_FALSE(ListMatches(entries, url)) << url;
    }
    // These matches are a known limit of the patterns. Expecting them keeps the limit visible: an
    // entry set that no longer matches them fails here and calls for a new look at the table.
    for (const std::string& url : kAlsoMatched) {
        EXPECT_TRUE(ListMatches(entries, url)) << url;
    }
    for (const std::string& url : kLeftOut) {
        EXPECT_FALSE(ListMatches(entries, url)) << url;
    }
}

TEST(ImportDomains, NeedEveryOneOfTheirEntries)
{
    const std::vector<std::string> entries = DomainEntries(kHost);
    // Entry and group are paired by index below, so DomainEntries has to return its six entries in
    // the order of the groups in kHostUrls.
    ASSERT_EQ(entries.size(), kHostUrls.size());
    for (std::size_t left = 0; left < entries.size(); ++left) {
        // A fresh copy each round, so that exactly one entry is missing at a time.
        std::vector<std::string> fewer = entries;
        fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(left));
        bool lost = false;
        // One unmatched URL in the group is enough to show that the other five entries do not
        // replace the missing one.
        for (const std::string& url : kHostUrls[left]) {
            lost = lost || !ListMatches(fewer, url);
        }
        EXPECT_TRUE(lost) << entries[left] << " is not needed";
    }
}

// Every pattern of up to five pieces made of the host, the wildcards and the
// URL's separators: none that matches no other host matches URLs of two
// groups, so no set of fewer entries than groups covers them all.
TEST(ImportDomains, NoShorterSetExistsAmongPatternsOfFivePieces)
{
    const std::vector<std::string> pieces = {kHost, "*", "?", ".", ":", "/", "://"};
    // The empty pattern is the seed from which the first round makes the patterns of one piece.
    std::vector<std::string> patterns = {""};
    std::set<std::string> tried;
    for (int length = 1; length <= 5; ++length) {
        // Each round appends each of the seven pieces to each pattern of the round before, so the
        // fifth round holds 7^5 = 16807 strings. The shorter ones have been tested by then.
        std::vector<std::string> longer;
        for (const std::string& pattern : patterns) {
            for (const std::string& piece : pieces) {
                longer.push_back(pattern + piece);
            }
        }
        patterns = longer;
        for (const std::string& pattern : patterns) {
            // Patterns without the host are not tried. Different pieces can also give the same
            // text: "://" and the host are two pieces, while ":", "/", "/" and the host are four,
            // and the set keeps the second from being tested again.
            if (pattern.find(kHost) == std::string::npos || !tried.insert(pattern).second) {
                continue;
            }
            RuleList list;
            ASSERT_TRUE(list.Append(pattern.c_str()));
            ListMatcher matcher(list);
            // Set when the pattern matches at least one URL of another host. Such a pattern is no
            // use as an entry, however many groups it covers.
            bool other = false;
            for (const std::string& url : kOtherHosts) {
                other = other || matcher.First(url) != ListMatcher::kNoEntry;
            }
            std::size_t groups = 0;
            // Counts a group as soon as one of its URLs matches. That is generous to the pattern,
            // so a limit of one group proves more than if the whole group had to match.
            for (const auto& group : kHostUrls) {
                bool hit = false;
                for (const std::string& url : group) {
                    hit = hit || matcher.First(url) != ListMatcher::kNoEntry;
                }
                groups += hit ? 1 : 0;
            }
            EXPECT_TRUE(other || groups <= 1) << pattern << " covers " << groups << " groups";
        }
    }
}

// Joins in the given order and removes nothing. The import keeps the order of first appearance, so
// the expected entries must stand in feed order.
std::vector<std::string> Joined(const std::vector<std::vector<std::string>>& parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

struct FeedCase {
    const char* name;
    pelorin::rules_tool::FeedFormat format;
    // For CSV a header name, or a column number counted from 1: "2" picks url out of "id,url". The
    // other formats leave it empty.
    std::string column;
    std::string feed;
    std::vector<std::string> entries;
    // Lines of the feed, counted from 1 with comments and blank lines included. Duplicates and
    // skipped local names do not appear here.
    std::vector<int> rejectedLines;
};

TEST(Import, TakesEachFormatAndRefusesWhatCannotBeAnEntry)
{
    // About a million bytes, far over the limit of 4095 for an entry, to show that one huge line
    // is refused without harm to the line after it.
    const std::string huge(1 << 20, 'a');
    const FeedCase cases[] = {
        {"urls with comments, CRLF, a BOM and duplicates",
         FEED_URLS,
         "",
         "\xEF\xBB\xBF# feed\r\n! note\r\n\r\nhttp://a.test/x\r\n  http://b.test/  "
         "\r\nHTTP://A.TEST/x/\n",
         {"http://a.test/x", "http://b.test/"},
         {}},
        {"urls that cannot be entries",
         FEED_URLS,
         "",
         "http://a.test/x y\nhttp://a.test/,b\n" + std::string("a\0b\n", 4) + huge +
             "\n\xC3\x28://invalid-utf8.test/\n",
         {"\xC3\x28://invalid-utf8.test/"},
         {1, 2, 3, 4}},
        {"domains",
         FEED_DOMAINS,
         "",
         "# domains\nbank.test\n*.pay.test\n.mail.test.\nbad/path.test\nbank.test\n",
         Joined(
             {DomainEntries("bank.test"), DomainEntries("pay.test"), DomainEntries("mail.test")}),
         {5}},
        {"a hosts file",
         FEED_HOSTS,
         "",
         "127.0.0.1 localhost\n::1 ip6-localhost ip6-loopback\n0.0.0.0 ads.test  track.test # x\n"
         "ads.test\n",
         Joined({HostEntries("ads.test"), HostEntries("track.test")}),
         {4}},
        {"CSV by name, quoted fields and a line break inside quotes",
         FEED_CSV,
         "url",
         "id,url,submitted\r\n1,http://a.test/,2024\r\n2,\"http://b.test/"
         "?q=\"\"x\"\"\",\"line\none\"\r\n"
         "3,\"http://c.test/\",x\r\n",
         {"http://a.test/", "http://b.test/?q=\"x\"", "http://c.test/"},
         {}},
        {"CSV by number, an unbalanced quote and a short record",
         FEED_CSV,
         "2",
         "id,url\n1,http://a.test/\n2\n3,\"http://b.test/\n4,http://c.test/\n",
         {"http://a.test/"},
         {3, 4}},
        {"an empty feed", FEED_URLS, "", "", {}, {}},
    };
    for (const FeedCase& c : cases) {
        const ImportResult result = ImportFeed(c.feed, c.format, c.column);
        // Compares just the lines of the refusals; their reasons have a test of their own.
        std::vector<int> lines;
        for (const auto& rejected : result.rejected) {
            lines.push_back(rejected.line);
        }
        EXPECT_EQ(result.entries, c.entries) << c.name;
        EXPECT_EQ(lines, c.rejectedLines) << c.name;
    }
}

TEST(Import, WritesTheDomainAndHostEntriesOnceEach)
{
    const ImportResult domains = ImportFeed("bank.test\n*.bank.test\n", FEED_DOMAINS, "");
    EXPECT_EQ(domains.entries, DomainEntries("bank.test"));
    // Both lines mean the same host, and the count is of entries and not of lines: the second line
    // adds one duplicate for each entry the first has written.
    EXPECT_EQ(domains.duplicates, DomainEntries("bank.test").size());
    const ImportResult hosts = ImportFeed("0.0.0.0 ads.test\n", FEED_HOSTS, "");
    // A hosts file names single hosts, so three entries do: without a path, with a path and with a
    // port. None of them takes subdomains, which is why there are fewer than for a domain.
    EXPECT_EQ(hosts.entries,
              (std::vector<std::string>{"*://ads.test", "*://ads.test/*", "*://ads.test:*"}));
}

TEST(Import, GivesTheReasonOfEachRefusedLine)
{
    const ImportResult result =
        ImportFeed("a b\na,b\n" + std::string(4096, 'x') + "\n", FEED_URLS, "");
    ASSERT_EQ(result.rejected.size(), 3U);
    EXPECT_NE(result.rejected[0].reason.find("white space inside"), std::string::npos);
    EXPECT_NE(result.rejected[1].reason.find("a comma"), std::string::npos);
    EXPECT_NE(result.rejected[2].reason.find("longer than 4095 bytes"), std::string::npos);
}

TEST(Import, RefusesACsvWithoutTheColumn)
{
    // Caught by hand because the status and the text are both checked. The message has to list the
    // columns found, so that the user can pick the right one.
    try {
        ImportFeed("id,link\n1,http://a.test/\n", FEED_CSV, "url");
        FAIL() << "no error";
    } catch (const pelorin::rules_tool::ToolError& error) {
        EXPECT_EQ(error.Status(), pelorin::rules_tool::kExitUnreadable);
        EXPECT_NE(std::string(error.what()).find("no column url in the CSV header row: id, link"),
                  std::string::npos);
    }
    // An empty feed is an error for CSV, because there is no header to find the column in, while
    // an empty list of URLs is a valid import with no entries.
    EXPECT_THROW(ImportFeed("", FEED_CSV, "url"), pelorin::rules_tool::ToolError);
}

} // namespace
