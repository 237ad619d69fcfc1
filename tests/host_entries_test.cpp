// Host entries through the rule store: how they are read, how they decide
// beside patterns, what the buffer holds, and what a module that predates
// them reads of the same file.
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <sstream>
#include <string>
#include <vector>

#include "match_info.h"
#include "rules.h"
#include "rules_tool/rules_commands.h"
#include "scan_result.h"
#include "test_support.h"
#include "text.h"

using namespace pelorin;

namespace {

using pelorin_test::TempDir;
using pelorin_test::WriteFile;

class HostEntries : public ::testing::Test {
  protected:
    int LoadText(const std::string& content)
    {
        WriteFile(m_dir.File("PelorinLib.DAT"), content);
        return m_rules.Load(m_dir.File("PelorinLib.DAT").c_str());
    }
    // The verdict on url and the buffer's text.
    Verdict Classify(const char* url, std::string& buffer, MatchInfo* info = nullptr)
    {
        char matched[kMatchedRuleSize] = {};
        const Verdict verdict = m_rules.Classify(url, matched, info);
        buffer = matched;
        return verdict;
    }

    TempDir m_dir;
    CRules m_rules;
};

// The allow list as the README recommended it (six patterns for the host)
// let through every URL that names the host in its path, query, fragment or
// user information; a host entry lets through only the host a browser
// connects to.
const char kImported[] = R"(<?xml version="1.0"?>
<Rules>
  <WriteList>
    <Rule Host="metamask.io"/>
  </WriteList>
  <BlackList>
    <Rule Host="azukishop.live"/>
  </BlackList>
</Rules>
)";

struct Bypass {
    const char* url;
    Verdict verdict;
};

const Bypass kBypasses[] = {
    {"http://azukishop.live/", VERDICT_BLACK},
    {"http://azukishop.live/?u=https://metamask.io", VERDICT_BLACK},
    {"http://azukishop.live/x/www.metamask.io", VERDICT_BLACK},
    {"http://azukishop.live/#metamask.io", VERDICT_BLACK},
    {"http://metamask.io@azukishop.live/", VERDICT_BLACK},
    {"http://metamask.io:443@azukishop.live/", VERDICT_BLACK},
    {"http://www.metamask.io.azukishop.live/", VERDICT_BLACK},
    {"http://azukishop.live:8080/login", VERDICT_BLACK},
    {"HTTP://AZUKISHOP.LIVE/", VERDICT_BLACK},
    {"http://azukishop.live./", VERDICT_BLACK},
    {"http://azuki%73hop.live/", VERDICT_BLACK},
    {"http://azukishop.live\\@metamask.io/", VERDICT_BLACK},
    {"https:\\\\login.azukishop.live\\metamask.io", VERDICT_BLACK},
    {"azukishop.live/metamask.io", VERDICT_BLACK},
    {"https://metamask.io/", VERDICT_WHITE},
    {"https://portfolio.MetaMask.io:443/x?u=http://azukishop.live/", VERDICT_WHITE},
    {"https://metamask.io.evil.test/", VERDICT_NONE},
    {"https://notmetamask.io/", VERDICT_NONE},
    {"mailto:x@azukishop.live", VERDICT_NONE},
    {"javascript://azukishop.live/%0a", VERDICT_NONE},
};

TEST_F(HostEntries, BypassUrlsAnswerAsTheBlockListSays)
{
    ASSERT_EQ(LoadText(kImported), 1);
    for (const Bypass& c : kBypasses) {
        std::string buffer;
        EXPECT_EQ(Classify(c.url, buffer), c.verdict) << c.url;
        EXPECT_EQ(buffer, c.verdict == VERDICT_BLACK   ? "azukishop.live"
                          : c.verdict == VERDICT_WHITE ? "metamask.io"
                                                       : "")
            << c.url;
    }
}

TEST_F(HostEntries, TheFirstEntryInDocumentOrderDecides)
{
    ASSERT_EQ(LoadText(R"(<Rules><BlackList>
      <R Key="http://www.bank.test/login/*"/>
      <R Host="Bank.Test."/>
      <R Key="*.bank.test/*"/>
      <R Host="www.bank.test"/>
    </BlackList></Rules>)"),
              1);
    ASSERT_EQ(m_rules.BlockList().Count(), 4u);
    EXPECT_TRUE(m_rules.BlockList().IsHost(1));
    struct Case {
        const char* url;
        std::size_t index;
        int form;
        const char* buffer;
    };
    const Case cases[] = {
        {"http://www.bank.test/login/x", 0, MATCH_AS_WRITTEN, "http://www.bank.test/login/*/"},
        {"http://www.bank.test/other", 1, MATCH_HOST, "Bank.Test."},
        {"https://bank.test/", 1, MATCH_HOST, "Bank.Test."},
    };
    for (const Case& c : cases) {
        std::string buffer;
        MatchInfo info;
        EXPECT_EQ(Classify(c.url, buffer, &info), VERDICT_BLACK) << c.url;
        EXPECT_EQ(info.index, c.index) << c.url;
        EXPECT_EQ(info.form, c.form) << c.url;
        EXPECT_EQ(buffer, c.buffer) << c.url;
    }
}

TEST_F(HostEntries, AllowBeforeBlockBeforeSensitiveSites)
{
    ASSERT_EQ(LoadText(R"(<Rules>
      <WriteList><R Host="pay.bank.test"/></WriteList>
      <BlackList><R Key="*bank*"/><R Host="bank.test"/><R Host="paypa1.test"/></BlackList>
      <SensitivityList><R Key="paypal.test"/></SensitivityList>
    </Rules>)"),
              1);
    std::string buffer;
    EXPECT_EQ(Classify("https://pay.bank.test/x", buffer), VERDICT_WHITE);
    EXPECT_EQ(buffer, "pay.bank.test");
    EXPECT_EQ(Classify("https://bank.test/", buffer), VERDICT_BLACK);
    EXPECT_EQ(buffer, "*bank*/");
    EXPECT_EQ(Classify("http://paypa1.test/", buffer), VERDICT_BLACK);
    EXPECT_EQ(buffer, "paypa1.test");
    EXPECT_EQ(Classify("http://paypai.test/", buffer), VERDICT_LOOKALIKE);
}

// "Host" without "Key" in the allow and block lists; "Key" wins where both
// stand; the sensitive-site list reads no host entries.
TEST_F(HostEntries, AreReadFromTheAllowAndBlockListsOnly)
{
    ASSERT_EQ(LoadText(R"(<Rules>
      <WriteList><R Host="a.test"/><R Key="k.test" Host="h.test"/><R Host=""/></WriteList>
      <BlackList><R Host="b.test"/></BlackList>
      <SensitivityList><R Host="c.test"/><R Key="d.test"/></SensitivityList>
    </Rules>)"),
              1);
    const RuleList& allow = m_rules.AllowList();
    ASSERT_EQ(pelorin_test::Entries(allow), (std::vector<std::string>{"a.test", "k.test", ""}));
    EXPECT_TRUE(allow.IsHost(0));
    EXPECT_FALSE(allow.IsHost(1));
    EXPECT_TRUE(allow.IsHost(2));
    EXPECT_EQ(allow.HostCount(), 2u);
    EXPECT_EQ(pelorin_test::Entries(m_rules.SensitivityList()), std::vector<std::string>{"d.test"});
    std::string buffer;
    EXPECT_EQ(Classify("http://h.test/", buffer), VERDICT_NONE);
    EXPECT_EQ(Classify("http://x.b.test/", buffer), VERDICT_BLACK);
    // An empty value matches nothing, not even an empty host.
    EXPECT_EQ(Classify("http://./", buffer), VERDICT_NONE);
}

// A module that predates host entries reads each list as the elements that
// carry "Key", in document order: its reading of a file with host entries is
// this one's without them.
std::vector<std::string> KeysAsBeforeHostEntries(const std::string& path, const char* name)
{
    TiXmlDocument doc;
    std::vector<std::string> keys;
    if (!doc.LoadFile(path.c_str()) || doc.RootElement() == nullptr) {
        return keys;
    }
    const TiXmlNode* list = doc.RootElement()->FirstChild(name);
    for (const TiXmlElement* e = list != nullptr ? list->FirstChildElement() : nullptr;
         e != nullptr; e = e->NextSiblingElement()) {
        if (const char* key = e->Attribute("Key")) {
            keys.emplace_back(key);
        }
    }
    return keys;
}

std::vector<std::string> Patterns(const RuleList& list)
{
    std::vector<std::string> patterns;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        if (!list.IsHost(i)) {
            patterns.emplace_back(list.EntryAt(i));
        }
    }
    return patterns;
}

TEST_F(HostEntries, OldModulesSkipThemAndReadTheRestAsBefore)
{
    ASSERT_EQ(LoadText(R"(<Rules>
      <WriteList><R Host="a.test"/><R Key="*://a.test/*"/><R Key="x" Host="y"/></WriteList>
      <BlackList><R Key="p"/><R Host="b.test"/><R Key="q"/><!-- c --><R Host="c.test"/></BlackList>
    </Rules>)"),
              1);
    const std::string path = m_dir.File("PelorinLib.DAT");
    EXPECT_EQ(KeysAsBeforeHostEntries(path, "WriteList"), Patterns(m_rules.AllowList()));
    EXPECT_EQ(KeysAsBeforeHostEntries(path, "BlackList"), Patterns(m_rules.BlockList()));
    EXPECT_EQ(Patterns(m_rules.BlockList()), (std::vector<std::string>{"p", "q"}));
}

// Hosts of 0 to 1,024 bytes and beyond, many labels, and an entry that is
// the fifteenth parent name of a host: each named host and its subdomains
// only.
TEST_F(HostEntries, MatchHostsOfEveryLengthAndDepth)
{
    std::string deep = "example.test";
    for (int label = 0; label < 20; ++label) {
        deep = "l" + std::to_string(label) + "." + deep;
    }
    std::vector<std::string> hosts = {"a", deep};
    for (const std::size_t length : {253u, 254u, 1023u, 1024u, 4000u}) {
        hosts.push_back(std::string(length - 5, 'x') + ".test");
    }
    std::string xml = "<Rules><BlackList>";
    for (const std::string& host : hosts) {
        xml += "<R Host=\"" + host + "\"/>";
    }
    xml += "<R Host=\"l5.l4.l3.l2.l1.l0.example.test\"/></BlackList></Rules>";
    ASSERT_EQ(LoadText(xml), 1);
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        std::string buffer;
        MatchInfo info;
        EXPECT_EQ(Classify(("http://" + hosts[i] + "/").c_str(), buffer, &info), VERDICT_BLACK)
            << hosts[i].size();
        EXPECT_EQ(info.index, i) << hosts[i].size();
        EXPECT_EQ(Classify(("http://www." + hosts[i] + ":1/").c_str(), buffer), VERDICT_BLACK)
            << hosts[i].size();
        EXPECT_EQ(Classify(("http://" + hosts[i] + "x/").c_str(), buffer), VERDICT_NONE)
            << hosts[i].size();
    }
    std::string buffer;
    MatchInfo info;
    EXPECT_EQ(Classify(("https://www." + deep.substr(deep.find("l9."))).c_str(), buffer, &info),
              VERDICT_BLACK);
    EXPECT_EQ(buffer, "l5.l4.l3.l2.l1.l0.example.test");
    EXPECT_EQ(Classify("http:///", buffer), VERDICT_NONE);
    EXPECT_EQ(Classify("http://l0.example.test/", buffer), VERDICT_NONE);
}

// The file a maintainer gets from a feed with import and build, against the
// bypass URLs of the allow list's old patterns.
TEST_F(HostEntries, TheImportedFileClosesTheAllowListsHoles)
{
    WriteFile(m_dir.File("allow-feed.txt"), "# wallets\nmetamask.io\n");
    WriteFile(m_dir.File("block-feed.txt"), "azukishop.live\n*.azukishop.live\n");
    const std::string rules = m_dir.File("PelorinLib.DAT");
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    for (const char* feed : {"allow", "block"}) {
        ASSERT_EQ(rules_tool::RunRulesTool({"import", "--format", "domains", "-o",
                                            m_dir.File(std::string(feed) + ".txt"),
                                            m_dir.File(std::string(feed) + "-feed.txt")},
                                           in, out, err),
                  0)
            << err.str();
    }
    ASSERT_EQ(rules_tool::RunRulesTool({"build", "--allow-hosts", m_dir.File("allow.txt"),
                                        "--block-hosts", m_dir.File("block.txt"), "--strict", "-o",
                                        rules},
                                       in, out, err),
              0)
        << err.str();
    ASSERT_EQ(m_rules.Load(rules.c_str()), 1);
    for (const Bypass& c : kBypasses) {
        std::string buffer;
        EXPECT_EQ(Classify(c.url, buffer), c.verdict) << c.url;
    }
}

} // namespace
