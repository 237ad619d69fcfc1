// CRules: reading the rules file, reloads, and the stages of Classify.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "internal/rules_document.h"
#include "rules.h"
#include "scan_result.h"
#include "test_support.h"
#include "text.h"

using namespace pelorin;

namespace {

using pelorin_test::RulesXml;
using pelorin_test::TempDir;
using pelorin_test::WriteFile;

using pelorin_test::Entries;

// Checks what a rules store holds after a load and what it answers for URLs. Tests on the fixture
// write XML to a temporary file and load it, then read the three lists or call Classify. The store
// lives through the whole test, so a second LoadText is a reload over whatever the first one left.
// A failed load leaves the lists empty but still sets the loaded flag, and several tests rest on
// that difference between the return value and IsLoaded.
class RulesFile : public ::testing::Test {
  protected:
    // Writes content as the rules file and loads it into a new store.
    int LoadText(const std::string& content)
    {
        WriteFile(m_dir.File("PelorinLib.DAT"), content);
        // The path string is gone when this statement ends, yet a later Load(nullptr) has to find
        // the file again, so the store cannot merely keep the pointer.
        return m_rules.Load(m_dir.File("PelorinLib.DAT").c_str());
    }

    TempDir m_dir;
    CRules m_rules;
};

TEST_F(RulesFile, ReadsTheDocumentedExample)
{
    const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<AnyRoot version="7">
  <WriteList>
    <Site Key="*.bank.test/*"/>
    <Other Key="bank.test"/>
  </WriteList>
  <BlackList>
    <!-- a comment -->
    <E Key="phish.test"/>
    <E Name="no key"/>
    some text
    <E Key="phish.test"/>
    <E Key=""/>
  </BlackList>
  <SensitivityList>
    <E Key="login.bank.test"><Nested Key="not.read"/></E>
  </SensitivityList>
  <WhiteList><E Key="never.read"/></WhiteList>
</AnyRoot>
<Second><BlackList><E Key="after.root"/></BlackList></Second>
)";
    // The names of the root and of the entry elements are free; the list nodes and Key are looked
    // up by name. WhiteList and the second root add nothing.
    ASSERT_EQ(LoadText(xml), 1);
    EXPECT_TRUE(m_rules.IsLoaded());
    EXPECT_EQ(Entries(m_rules.AllowList()),
              (std::vector<std::string>{"*.bank.test/*", "bank.test"}));
    // A missing Key skips the element, an empty one is kept, and so is a repeat: three entries
    // from four elements.
    EXPECT_EQ(Entries(m_rules.BlockList()),
              (std::vector<std::string>{"phish.test", "phish.test", ""}));
    EXPECT_EQ(Entries(m_rules.SensitivityList()), (std::vector<std::string>{"login.bank.test"}));
}

TEST_F(RulesFile, NamesAndKeyAreMatchedInExactLetterCase)
{
    const char* xml = R"(<R>
  <blacklist><E Key="a"/></blacklist>
  <Blacklist><E Key="b"/></Blacklist>
  <BlackList><E key="c"/><E KEY="d"/><E Key="e"/></BlackList>
  <writelist><E Key="f"/></writelist>
</R>)";
    ASSERT_EQ(LoadText(xml), 1);
    EXPECT_EQ(Entries(m_rules.BlockList()), (std::vector<std::string>{"e"}));
    EXPECT_EQ(m_rules.AllowList().Count(), 0U);
}

TEST_F(RulesFile, TakesOnlyTheFirstListNodeDirectlyUnderTheRoot)
{
    // The lookup takes the first child node whose value fits, and a comment's value is its text.
    // So the comment WriteList is found in place of the element behind it, and the allow list ends
    // up empty.
    const char* xml = R"(<R>
  <Group><BlackList><E Key="grandchild"/></BlackList></Group>
  <BlackList><E Key="first"/></BlackList>
  <BlackList><E Key="second"/></BlackList>
  <!--WriteList-->
  <WriteList><E Key="lost behind the comment"/></WriteList>
</R>)";
    ASSERT_EQ(LoadText(xml), 1);
    EXPECT_EQ(Entries(m_rules.BlockList()), (std::vector<std::string>{"first"}));
    EXPECT_EQ(m_rules.AllowList().Count(), 0U);
}

TEST_F(RulesFile, ResolvesReferencesAndKeepsBytes)
{
    // Long enough that a buffer of ordinary fixed size would cut it. The two high bytes in the
    // entry before it are not valid UTF-8 and must come back unchanged.
    const std::string longKey(100000, 'k');
    const std::string xml = "<R><BlackList><E Key=\"a&amp;b&lt;&quot;&#65;\"/><E Key='\xE9\xFF'/>"
                            "<E Key=\"" +
                            longKey + "\"/></BlackList></R>";
    ASSERT_EQ(LoadText(xml), 1);
    EXPECT_EQ(Entries(m_rules.BlockList()),
              (std::vector<std::string>{"a&b<\"A", "\xE9\xFF", longKey}));
}

TEST_F(RulesFile, DocumentsWithoutListsLoadEmpty)
{
    const char* documents[] = {
        "<R/>",
        "<?xml version=\"1.0\"?><R><Other/></R>",
        "<!-- only a comment -->",
    };
    for (const char* xml : documents) {
        EXPECT_EQ(LoadText(xml), 1) << xml;
        EXPECT_EQ(m_rules.AllowList().Count() + m_rules.BlockList().Count() +
                      m_rules.SensitivityList().Count(),
                  0U);
    }
}

TEST_F(RulesFile, UnreadableFilesFailAndLeaveEveryListEmpty)
{
    // Fills each list before every bad file, so the zero counts show that the failed load emptied
    // them and did not just add nothing.
    const std::string good = RulesXml({"a"}, {"b"}, {"c.test"});
    const char* bad[] = {"", "not xml at all", "<R><BlackList><E Key=\"x\"/>",
                         "<R><BlackList><E Ke", "\xEF"};
    for (const char* content : bad) {
        ASSERT_EQ(LoadText(good), 1);
        EXPECT_EQ(LoadText(content), 0) << content;
        EXPECT_TRUE(m_rules.IsLoaded());
        EXPECT_EQ(m_rules.AllowList().Count() + m_rules.BlockList().Count() +
                      m_rules.SensitivityList().Count(),
                  0U);
    }
}

TEST_F(RulesFile, MissingFilesAndDirectoriesFail)
{
    EXPECT_EQ(m_rules.Load(m_dir.File("absent.DAT").c_str()), 0);
    std::filesystem::create_directory(m_dir.Path() / "PelorinLib.DAT");
    EXPECT_EQ(m_rules.Load(m_dir.File("PelorinLib.DAT").c_str()), 0);
    EXPECT_TRUE(m_rules.IsLoaded());
}

TEST_F(RulesFile, ReloadsReplaceAndANullPathRereadsTheLastPath)
{
    CRules fresh;
    // With no earlier path to reread, null fails, but the attempt still sets the flag.
    EXPECT_EQ(fresh.Load(nullptr), 0);
    EXPECT_TRUE(fresh.IsLoaded());

    ASSERT_EQ(LoadText(RulesXml({}, {"one", "two"}, {})), 1);
    ASSERT_EQ(m_rules.Load(nullptr), 1);
    EXPECT_EQ(Entries(m_rules.BlockList()), (std::vector<std::string>{"one", "two"}));

    WriteFile(m_dir.File("PelorinLib.DAT"), RulesXml({}, {"three"}, {}));
    ASSERT_EQ(m_rules.Load(nullptr), 1);
    EXPECT_EQ(Entries(m_rules.BlockList()), (std::vector<std::string>{"three"}));
}

TEST_F(RulesFile, ClearKeepsTheLoadedFlag)
{
    ASSERT_EQ(LoadText(RulesXml({"a"}, {"b"}, {"c"})), 1);
    m_rules.Clear();
    EXPECT_TRUE(m_rules.IsLoaded());
    EXPECT_EQ(m_rules.BlockList().Count(), 0U);
}

TEST(ReadList, RefusesNullArgumentsAndLeavesTheListAlone)
{
    RuleList list;
    ASSERT_TRUE(list.Append("kept"));
    TiXmlDocument doc;
    doc.Parse("<R><BlackList><E Key=\"x\"/></BlackList></R>");
    EXPECT_EQ(ReadList(nullptr, list, &doc), 0);
    EXPECT_EQ(ReadList("BlackList", list, nullptr), 0);
    // A list that the document lacks gives 0 here, although Load treats such a document as a
    // success.
    EXPECT_EQ(ReadList("WriteList", list, &doc), 0);
    EXPECT_STREQ(list.At(0), "kept");
    EXPECT_EQ(ReadList("BlackList", list, &doc), 1);
    EXPECT_EQ(list.Count(), 1U);
    EXPECT_STREQ(list.At(0), "x");
}

// result follows from verdict through ScanResultOf. buffer holds the URL as matched for the two
// lists, the sensitive site for a look-alike, and nothing when no stage answers.
struct ClassifyCase {
    const char* url;
    int result; // of a scan
    Verdict verdict;
    const char* buffer;
};

TEST_F(RulesFile, ClassifiesInThreeStages)
{
    // both.test is on both lists and must come out white, so the allow list goes first.
    // g1obal.example also resembles the sensitive site and must come out black, so the block list
    // goes before the look-alike stage.
    ASSERT_EQ(LoadText(RulesXml({"good.test", "both.test"},
                                {"both.test", "bad.test", "g1obal.example"}, {"global.example"})),
              1);
    const ClassifyCase cases[] = {
        {"http://good.test", SCAN_SAFE, VERDICT_WHITE, "http://good.test/"},
        {"both.test", SCAN_SAFE, VERDICT_WHITE, "both.test/"},
        {"http://bad.test/", SCAN_PHISHING, VERDICT_BLACK, "http://bad.test/"},
        {"http://g1obal.example", SCAN_PHISHING, VERDICT_BLACK, "http://g1obal.example/"},
        {"http://gl0bal.example/", SCAN_PHISHING, VERDICT_LOOKALIKE, "global.example"},
        {"http://unknown.test/", SCAN_SAFE, VERDICT_NONE, ""},
    };
    for (const ClassifyCase& c : cases) {
        char buffer[kMatchedRuleSize] = {};
        const Verdict verdict = m_rules.Classify(c.url, buffer);
        EXPECT_EQ(ScanResultOf(c.url, verdict), c.result) << c.url;
        EXPECT_EQ(verdict, c.verdict) << c.url;
        EXPECT_STREQ(buffer, c.buffer) << c.url;
    }
}

TEST_F(RulesFile, NullUrlsAndEmptyStoresTouchNoBuffer)
{
    CRules fresh;
    char buffer[kMatchedRuleSize];
    // A known byte in place of a terminator shows a write at the start, checked once at the end
    // for all the calls.
    std::memset(buffer, 'z', sizeof(buffer));
    EXPECT_EQ(fresh.Classify("http://any.test/", buffer), VERDICT_NONE);
    EXPECT_EQ(fresh.Classify(nullptr, buffer), VERDICT_NONE);
    // A null URL has no verdict, yet its scan result is phishing, not safe.
    EXPECT_EQ(ScanResultOf(nullptr, VERDICT_NONE), SCAN_PHISHING);

    ASSERT_EQ(LoadText(RulesXml({"*"}, {"*"}, {})), 1);
    EXPECT_EQ(m_rules.Classify(nullptr, buffer), VERDICT_NONE);

    EXPECT_EQ(LoadText("broken"), 0);
    EXPECT_EQ(m_rules.Classify("anything", buffer), VERDICT_NONE);
    EXPECT_EQ(buffer[0], 'z');
}

} // namespace
