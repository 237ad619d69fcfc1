// import: feeds into entries, the lines it refuses, and the proof, with the
// module's own matcher, that the entries written for a domain mean "this
// host and every subdomain, any scheme, any port, any path", and that no
// fewer entries can.
#include <gtest/gtest.h>

#include <algorithm>
#include <istream>
#include <map>
#include <set>
#include <streambuf>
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

// Checks how a feed becomes rule entries and what those entries match. The domain tests load the
// entries written for one sample host into a RuleList and ask ListMatcher about fixed sets of
// URLs, some of that host and some of its near neighbours. The import tests give small feeds to
// ImportFeed and compare entries, refused lines, reasons and counts. The URL groups stand in the
// order in which DomainEntries returns its entries, and the test that drops one entry at a time
// relies on it.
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
    std::vector<std::string> urls = {"https://x.example/", "https://bank-example.test/",
                                     "https://bank.example.x/a.b"};
    for (const char* scheme : {"http://", "https://"}) {
        for (const char* host : {"xbank.example", "bank.examplex", "bank.example.x",
                                 "a.xbank.example", "www.bank.examplex", "www.bank.example.x"}) {
            for (const char* rest : {"", "/", "/login", ":1/"}) {
                urls.push_back(scheme + std::string(host) + rest);
            }
        }
    }
    return urls;
}
const std::vector<std::string> kOtherHosts = OtherHostUrls();

// Matched too, and by any set that covers the subdomains: "*" runs across
// "/", so a "*" before the host also takes another site's path.
const std::vector<std::string> kAlsoMatched = {"http://news.example/www.bank.example/login"};

// Left out of the meaning: no scheme, so no host; user information.
const std::vector<std::string> kLeftOut = {"bank.example/login", "https://user@bank.example/"};

// Builds a new list for each call, so a test can drop an entry without touching shared state. A
// refused Append fails the test but does not stop it.
bool ListMatches(const std::vector<std::string>& entries, const std::string& url)
{
    RuleList list;
    for (const std::string& entry : entries) {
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
    for (const std::string& url : kAlsoMatched) {
        EXPECT_TRUE(ListMatches(entries, url)) << url;
    }
    // If one of these starts to match, the meaning of the entries has widened, even though no
    // other host is involved.
    for (const std::string& url : kLeftOut) {
        EXPECT_FALSE(ListMatches(entries, url)) << url;
    }
}

TEST(ImportDomains, NeedEveryOneOfTheirEntries)
{
    const std::vector<std::string> entries = DomainEntries(kHost);
    // Entry number left is paired with URL group number left below, so the sizes must agree before
    // the loop indexes the groups.
    ASSERT_EQ(entries.size(), kHostUrls.size());
    for (std::size_t left = 0; left < entries.size(); ++left) {
        std::vector<std::string> fewer = entries;
        fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(left));
        bool lost = false;
        for (const std::string& url : kHostUrls[left]) {
            // One URL that no longer matches proves the need. Only the entry's own group is tried,
            // so a changed order in DomainEntries fails here even if the set is the same.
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
    std::vector<std::string> patterns = {""};
    // Different sequences can spell the same text, as "://" does in one piece or in three, so each
    // text is matched once.
    std::set<std::string> tried;
    for (int length = 1; length <= 5; ++length) {
        std::vector<std::string> longer;
        for (const std::string& pattern : patterns) {
            for (const std::string& piece : pieces) {
                longer.push_back(pattern + piece);
            }
        }
        // Patterns without the host must stay here although the loop below skips them: "*://" is
        // the prefix from which "*://bank.example" grows.
        patterns = longer;
        for (const std::string& pattern : patterns) {
            if (pattern.find(kHost) == std::string::npos || !tried.insert(pattern).second) {
                continue;
            }
            RuleList list;
            ASSERT_TRUE(list.Append(pattern.c_str()));
            ListMatcher matcher(list);
            bool other = false;
            for (const std::string& url : kOtherHosts) {
                other = other || matcher.First(url) != ListMatcher::kNoEntry;
            }
            std::size_t groups = 0;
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

// Keeps order and repeats, because the result is compared element by element with the entries of
// successive feed lines.
std::vector<std::string> Joined(const std::vector<std::vector<std::string>>& parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The column matters to the CSV cases: a header name, or a number counted from 1, so "2" picks url
// out of "id,url". The feed is a std::string because one case holds a NUL byte. rejectedLines
// counts from 1 and names the line where a refused record starts.
struct FeedCase {
    const char* name;
    pelorin::rules_tool::FeedFormat format;
    std::string column;
    std::string feed;
    std::vector<std::string> entries;
    std::vector<int> rejectedLines;
};

TEST(Import, TakesEachFormatAndRefusesWhatCannotBeAnEntry)
{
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
        {"filter-list host lines, and filter rules that are not a host alone",
         FEED_DOMAINS,
         "",
         "! filters\n||evil5.test^\n||x.test^$third-party\n@@||ok.test^\n||y.test^/path\n"
         "||z.test\n",
         DomainEntries("evil5.test"),
         {3, 4, 5, 6}},
        {"domains with a comment after the host, and addresses, which have no subdomains",
         FEED_DOMAINS,
         "",
         "evil4.test # note\n1.2.3.4\t# an address\n2001:db8::1\n1.2.3.999\nx.test#y\n",
         Joined(
             {DomainEntries("evil4.test"), HostEntries("1.2.3.4"), HostEntries("[2001:db8::1]")}),
         {4, 5}},
        {"CSV with a BOM, a comma inside quotes and a line break inside quotes",
         FEED_CSV,
         "url",
         "\xEF\xBB\xBFid,url\r\n1,\"http://a.test/x,y\"\r\n2,\"http://b.test/\nz\"\r\n"
         "3,http://c.test/\r\n",
         {"http://a.test/x,y", "http://c.test/"},
         {3}},
        {"an empty feed", FEED_URLS, "", "", {}, {}},
    };
    for (const FeedCase& c : cases) {
        const ImportResult result = ImportFeed(c.feed, c.format, c.column);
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
    // Both lines mean one domain. The duplicates count entries and not lines, so the single
    // repeated line adds as many as a domain has entries.
    const ImportResult domains = ImportFeed("bank.test\n*.bank.test\n", FEED_DOMAINS, "");
    EXPECT_EQ(domains.entries, DomainEntries("bank.test"));
    EXPECT_EQ(domains.duplicates, DomainEntries("bank.test").size());
    const ImportResult hosts = ImportFeed("0.0.0.0 ads.test\n", FEED_HOSTS, "");
    // A name from a hosts file covers that host alone: bare, with a path and with a port, but no
    // subdomain. The outer parentheses keep the commas inside the braces from splitting the
    // macro's arguments.
    EXPECT_EQ(hosts.entries,
              (std::vector<std::string>{"*://ads.test", "*://ads.test/*", "*://ads.test:*"}));
}

TEST(Import, GivesTheReasonOfEachRefusedLine)
{
    // The last line has 4096 bytes, one more than the limit, so a length check that is off by one
    // shows here.
    const ImportResult result =
        ImportFeed("a b\na,b\n" + std::string(4096, 'x') + "\n", FEED_URLS, "");
    ASSERT_EQ(result.rejected.size(), 3U);
    EXPECT_NE(result.rejected[0].reason.find("white space inside"), std::string::npos);
    EXPECT_NE(result.rejected[1].reason.find("a comma"), std::string::npos);
    EXPECT_NE(result.rejected[2].reason.find("longer than 4095 bytes"), std::string::npos);
}

TEST(Import, CountsEveryLineThatGivesNoEntryByItsReason)
{
    // The six lines are a comment, a blank, an entry, the same host again, a filter rule with an
    // option and a path that is no host: one entry and five skipped. With IMPORT_HOSTS the entry
    // is the plain name and not a set of wildcard patterns.
    const ImportResult result =
        ImportFeed("# c\n\nbank.test\n*.bank.test\n||a.test^$important\nbad/x\n", FEED_DOMAINS, "",
                   {pelorin::rules_tool::IMPORT_HOSTS, false});
    const std::map<std::string, std::size_t> expected = {
        {"blank", 1}, {"comment", 1}, {"filter-option", 1}, {"not-a-host", 1}, {"repeated", 1}};
    EXPECT_EQ(result.counts.skipped, expected);
    // The filter option and the bad host are refused; a comment, a blank line and a repeat are
    // skipped without counting as refused.
    EXPECT_EQ(result.counts.refused, 2U);
    EXPECT_EQ(result.counts.lines, 6U);
    EXPECT_EQ(result.entries, std::vector<std::string>{"bank.test"});
}

// A feed of one line far longer than any entry, made as it is read: import
// keeps none of it beyond its limit, names its whole length, and goes on.
class LongLineFeed : public std::streambuf {
  public:
    explicit LongLineFeed(std::size_t length) : m_left(length) {}

  protected:
    // Hands out m_block until m_left is used up, then m_tail once, then the end. For 64 MiB in
    // blocks of 64 KiB that is 1024 blocks, the tail on call 1025 and eof after it.
    int_type underflow() override
    {
        // Chosen before m_left goes down: once the last block is subtracted m_left is 0, and a
        // choice made then would give the tail in its place.
        std::string& next = m_left > 0 ? m_block : m_tail;
        if (m_left == 0 && m_tailGiven) {
            return traits_type::eof();
        }
        const std::size_t size = m_left > 0 ? std::min(m_left, m_block.size()) : m_tail.size();
        m_left -= m_left > 0 ? size : 0;
        m_tailGiven = m_tailGiven || &next == &m_tail;
        // The get area points into the member string itself, so the long line never exists in
        // memory as a whole on this side.
        setg(&next[0], &next[0], &next[0] + size);
        return traits_type::to_int_type(next[0]);
    }

  private:
    std::size_t m_left;
    std::string m_block = std::string(1 << 16, 'a');
    std::string m_tail = "\nhttp://after.test/\n";
    bool m_tailGiven = false;
};

TEST(Import, RefusesALineLongerThanItsLimitWithoutHoldingIt)
{
    const std::size_t length = 64U << 20;
    LongLineFeed buffer(length);
    std::istream feed(&buffer);
    struct Sink : pelorin::rules_tool::ImportSink {
        std::vector<std::string> entries;
        std::vector<std::string> reasons;
        void Entry(const std::string& entry) override { entries.push_back(entry); }
        void Skipped(const pelorin::rules_tool::SkippedLine& line) override
        {
            reasons.push_back(line.reason);
        }
    } sink;
    ImportFeed(feed, "feed", FEED_URLS, "", {}, sink);
    EXPECT_EQ(sink.entries, std::vector<std::string>{"http://after.test/"});
    ASSERT_EQ(sink.reasons.size(), 1U);
    // The reason must name all 67108864 bytes, so those past the limit are still counted.
    EXPECT_EQ(sink.reasons[0], "longer than 4095 bytes (" + std::to_string(length) + ")");
}

TEST(Import, RefusesACsvWithoutTheColumn)
{
    // The status and text of the error are checked too, which EXPECT_THROW alone would not do.
    // FAIL leaves the test if nothing is thrown.
    try {
        ImportFeed("id,link\n1,http://a.test/\n", FEED_CSV, "url");
        FAIL() << "no error";
    } catch (const pelorin::rules_tool::ToolError& error) {
        EXPECT_EQ(error.Status(), pelorin::rules_tool::kExitUnreadable);
        EXPECT_NE(std::string(error.what()).find("no column url in the CSV header row: id, link"),
                  std::string::npos);
    }
    // An empty CSV has no header row to search and is an error, whereas an empty URL feed gives an
    // empty result.
    EXPECT_THROW(ImportFeed("", FEED_CSV, "url"), pelorin::rules_tool::ToolError);
}

} // namespace
