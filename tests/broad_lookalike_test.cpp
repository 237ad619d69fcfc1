// The broad lookalike test: each kind and its evidence, own sites, bad names, and the prepared
// index against the straight reading.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "broad_index.h"
#include "broad_lookalike.h"
#include "broad_reference.h"
#include "public_suffix.h"
#include "rule_list.h"
#include "test_random.h"
#include "text.h"

namespace {

using namespace pelorin;
using pelorin_reference::BroadFile;

// Keeps the lists beside the index built over them. Build() hands the index pointers to own and
// keywords, so they share one lifetime, and the heap object keeps those addresses unchanged when
// the unique_ptr is returned.
struct Built {
    RuleList list;
    RuleList own;
    RuleList keywords;
    BroadLookalikeIndex index;
};

// Turns the plain description that the reference reading takes directly into the lists the index
// needs, so both sides answer over the same file. Failures are recorded with EXPECT because a
// function that returns a value cannot use ASSERT; the object comes back even after one.
std::unique_ptr<Built> Build(const BroadFile& file)
{
    auto built = std::make_unique<Built>();
    for (const std::string& entry : file.entries) {
        EXPECT_TRUE(built->list.Append(entry.c_str()));
    }
    // Appended in entry order, since own suffixes belong to entries by position: in Sites() the
    // ninth string, "de fr", goes with the ninth entry and makes its .de and .fr sites its own.
    for (const std::string& own : file.ownSuffixes) {
        EXPECT_TRUE(built->own.Append(own.c_str()));
    }
    for (const std::string& word : file.keywords) {
        EXPECT_TRUE(built->keywords.Append(word.c_str()));
    }
    BroadLookalikeIndex::FileOptions options;
    options.ownSuffixes = &built->own;
    options.keywords = &built->keywords;
    options.otherSuffix = file.otherSuffix;
    // The last argument is the same constant in all builds here, so two indexes differ by nothing
    // but their lists and options. DuplicatesFoldAtLoad relies on that when it compares memory
    // sizes.
    EXPECT_TRUE(built->index.Build(built->list, options, 0x1234567890ABCDEULL));
    return built;
}

// The static is made on first use and lives to the end of the program, so the reference stays
// valid in any test. A test that needs other options copies the result and changes the copy.
const BroadFile& Sites()
{
    // The braces fill entries, own suffixes, keywords and the other-suffix flag, in that order.
    // The first two lists pair up by position, so an entry added in the middle needs its suffix
    // string at the same place. "co.uk" is there on purpose: it is a public suffix with no
    // registrable label, and kKinds expects no find for it.
    static const BroadFile file = {{"paypal.com", "microsoft.com", "vodafone.com", "metamask.io",
                                    "venmo.com", "santanderbank.com", "fedex.com", "hsbc.co.uk",
                                    "amazon.com", "opensea.io", "co.uk", "xn--80ak6aa92e.com"},
                                   {"", "", "", "", "", "", "", "", "de fr", "", "", ""},
                                   {"claim"},
                                   true};
    return file;
}

// entry is compared with the text Match writes, so it must be spelt as in the list. An empty entry
// has to go with KIND_NONE: ExpectFound takes the expected answer from entry and checks kind
// against the straight reading separately.
struct KindCase {
    const char* url;
    const char* entry; // "" when no lookalike
    int kind;
};

// Several rows fix where one kind ends and the next begins. "rn" standing for "m" is
// KIND_CONFUSABLE by itself, but with one more "t" at the end the host becomes KIND_DOUBLED, so
// confusables are read away before the edit is judged. A keyword must be spelt whole: "online"
// counts, "pnline" does not. The file gives just "claim", so the rows with "online", "mail" and
// "app" also show that words from outside the file count.
const KindCase kKinds[] = {
    {"http://xn--mazon-3ve.com/", "amazon.com", KIND_CONFUSABLE},
    {"http://xn--ypal-43d9g.com/login", "paypal.com", KIND_CONFUSABLE},
    {"https://rnicrosoft.com/", "microsoft.com", KIND_CONFUSABLE},
    {"http://paypa1.com/", "paypal.com", KIND_CONFUSABLE},
    {"http://%D0%B0mazon.com/", "amazon.com", KIND_CONFUSABLE},
    {"http://microsoftpnline.com/", "", KIND_NONE},
    {"http://microsoftonline.com/", "microsoft.com", KIND_KEYWORD},
    {"http://rnicrosoftt.com/", "microsoft.com", KIND_DOUBLED},
    {"http://vadafone.com/", "vodafone.com", KIND_REPLACED},
    {"http://paypla.com/", "paypal.com", KIND_SWAPPED},
    {"http://pay-pal.com/", "paypal.com", KIND_HYPHEN},
    {"http://paypall.com/", "paypal.com", KIND_DOUBLED},
    {"http://paypals.com/", "paypal.com", KIND_INSERTED},
    {"http://paypl.com/", "paypal.com", KIND_DROPPED},
    {"http://mail-venmo.com/", "venmo.com", KIND_KEYWORD},
    {"http://metamaskapp.io/", "metamask.io", KIND_KEYWORD},
    {"http://claim-santanderbank.com/", "santanderbank.com", KIND_KEYWORD},
    {"http://fedexcom.com/", "fedex.com", KIND_FOLDED},
    {"http://fedex-com.com/", "fedex.com", KIND_FOLDED},
    {"http://fedexcom.net/", "fedex.com", KIND_FOLDED},
    {"http://hsbc-couk.com/", "hsbc.co.uk", KIND_FOLDED},
    {"http://paypal.com.verify-login.net/", "paypal.com", KIND_EMBEDDED},
    {"http://hsbc.co.uk-secure.info/", "hsbc.co.uk", KIND_EMBEDDED},
    {"http://metamask.top/", "metamask.io", KIND_OTHER_SUFFIX},
    {"http://opensea.cc/", "opensea.io", KIND_OTHER_SUFFIX},
    {"http://hsbc.com/", "", KIND_NONE}, // "hsbc" is shorter than the other-suffix kind takes
    // Own sites: the entry, its subdomains, its own suffixes.
    {"https://www.paypal.com/", "", KIND_NONE},
    {"https://PayPal.COM./x", "", KIND_NONE},
    {"https://amazon.de/", "", KIND_NONE},
    {"https://www.amazon.fr/", "", KIND_NONE},
    {"https://login.hsbc.co.uk/", "", KIND_NONE},
    {"http://xn--80ak6aa92e.com/", "", KIND_NONE},
    // Everyday names and bad names.
    {"http://example.com/", "", KIND_NONE},
    {"http://co.uk/", "", KIND_NONE},
    {"http://xn--zz/", "", KIND_NONE},
    {"http://xn--mazon-3ve9999999999999999999999.com/", "", KIND_NONE},
    {"http://%C3%28mazon.com/", "", KIND_NONE},
    {"http://\xED\xA0\x80mazon.com/", "", KIND_NONE},
    {"http://192.168.0.1/", "", KIND_NONE},
};

// The index and the straight reading both find entry ("" for none) by kind;
// the index's evidence.
LookalikeEvidence ExpectFound(const Built& built, const BroadFile& file, const KindCase& c)
{
    // Zeroed so that the comparison with an empty entry holds whether Match clears the buffer on a
    // miss or leaves it alone.
    char buffer[kMatchedRuleSize] = {};
    MatchInfo info;
    const int found = built.index.Match(c.url, buffer, &info);
    EXPECT_EQ(found, c.entry[0] != '\0' ? 1 : 0);
    EXPECT_STREQ(buffer, c.entry);
    if (found != 0) {
        // Compared by name rather than number, so a failure prints the two kinds as words. The
        // std::string makes the comparison one of characters, not of pointers.
        EXPECT_EQ(LookalikeKindName(info.lookalike.kind), std::string(LookalikeKindName(c.kind)));
    }
    const pelorin_reference::BroadAnswer straight = pelorin_reference::MatchBroad(file, c.url);
    EXPECT_EQ(straight.found, found != 0);
    // Checked on a miss too: the straight reading must then report KIND_NONE, not a kind left over
    // from a candidate it rejected.
    EXPECT_EQ(straight.kind, c.kind);
    return info.lookalike;
}

TEST(BroadLookalike, EachKindAndOwnSites)
{
    const auto built = Build(Sites());
    for (const KindCase& c : kKinds) {
        // ExpectFound fails at the same source lines for all rows, so the trace is what tells
        // which URL was being probed.
        SCOPED_TRACE(c.url);
        ExpectFound(*built, Sites(), c);
    }
}

// One edit is a character's, whatever its bytes: a character of three bytes
// replaced, added, dropped or swapped, and an ASCII letter replaced by one of
// two bytes, in each of the forms a host takes.
TEST(BroadLookalike, OneEditOfACharacterOfManyBytes)
{
    // No own suffixes, no keywords from the file and the other-suffix kind switched off, which
    // leaves the edit kinds to explain a find. The second entry's label is five characters of
    // three bytes, 15 bytes in all.
    const BroadFile file = {{"paypal.com", "中国银行网.com"}, {}, {}, false};
    const auto built = Build(file);
    // Positions count bytes, not characters. The fifth character starts at byte 12, so replacing
    // it gives 12, and a character added after it gives 15. A doubled character is reported at its
    // second copy: the third one starts at 6, its repeat at 9. A dropped character is reported
    // where it should have stood.
    const struct {
        KindCase found;
        std::size_t position; // in the host's registrable label's skeleton
    } cases[] = {
        {{"http://中国银行局.com/", "中国银行网.com", KIND_REPLACED}, 12},
        {{"http://xn--fiqs8sqpexq7cein.com/", "中国银行网.com", KIND_REPLACED}, 12},
        {{"http://%E4%B8%AD%E5%9B%BD%E9%93%B6%E8%A1%8C%E5%B1%80.com/", "中国银行网.com",
          KIND_REPLACED},
         12},
        {{"http://中国银行网站.com/", "中国银行网.com", KIND_INSERTED}, 15},
        {{"http://中国银银行网.com/", "中国银行网.com", KIND_DOUBLED}, 9},
        {{"http://中国-银行网.com/", "中国银行网.com", KIND_HYPHEN}, 6},
        {{"http://中国银网.com/", "中国银行网.com", KIND_DROPPED}, 9},
        {{"http://国中银行网.com/", "中国银行网.com", KIND_SWAPPED}, 0},
        {{"http://中国行银网.com/", "中国银行网.com", KIND_SWAPPED}, 6},
        {{"http://paypaл.com/", "paypal.com", KIND_REPLACED}, 5},
        {{"http://pay网pal.com/", "paypal.com", KIND_INSERTED}, 3},
        {{"http://中国银.com/", "", KIND_NONE}, 0},   // two dropped
        {{"http://中国局网.com/", "", KIND_NONE}, 0}, // one dropped, one replaced
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.found.url);
        const LookalikeEvidence evidence = ExpectFound(*built, file, c.found);
        // Without a find there is no evidence to place, so the 0 in the KIND_NONE rows is a filler
        // and is not compared.
        if (c.found.kind != KIND_NONE) {
            EXPECT_EQ(evidence.position, c.position);
        }
    }
}

TEST(BroadLookalike, EvidenceNamesTheScriptsAndThePair)
{
    const auto built = Build(Sites());
    char buffer[kMatchedRuleSize] = {};
    MatchInfo info;
    // ASSERT, since the evidence below describes a find; going on after a miss would just add
    // misleading failures.
    ASSERT_EQ(built->index.Match("http://xn--mazon-3ve.com/", buffer, &info), 1);
    EXPECT_EQ(info.lookalike.scripts, static_cast<unsigned>(SCRIPT_LATIN | SCRIPT_CYRILLIC));
    // pair holds the host's own bytes, a slash, then the letter they are read as.
    EXPECT_STREQ(info.lookalike.pair, "\xD0\xB0/a");
    ASSERT_EQ(built->index.Match("http://mail-venmo.com/", buffer, &info), 1);
    // For a keyword find, position and length cover the word alone: it starts at byte 0 and takes
    // 4 bytes, with the hyphen after it left out.
    EXPECT_EQ(info.lookalike.position, 0u);
    EXPECT_EQ(info.lookalike.length, 4u); // "mail" read as "mall"
}

TEST(BroadLookalike, OtherSuffixOnlyWhereTheFileAsks)
{
    // A copy, because Sites() is shared by the other tests and must keep its flag.
    BroadFile file = Sites();
    file.otherSuffix = false;
    const auto built = Build(file);
    char buffer[kMatchedRuleSize] = {};
    // The same URL is a KIND_OTHER_SUFFIX row in kKinds, so the flag alone makes the difference.
    EXPECT_EQ(built->index.Match("http://metamask.top/", buffer), 0);
    // The control: the same entry is still found by another kind, so the 0 above does not come
    // from an index that finds nothing.
    EXPECT_EQ(built->index.Match("http://metamask-app.io/", buffer), 1);
}

TEST(BroadLookalike, RegistrableLabelsByThePublicSuffixList)
{
    // The pairs cover the ways a suffix is decided: a plain rule of two labels, a wildcard rule,
    // its exceptions, a rule below a shared host, and a top-level name the list does not know.
    // Under the kawasaki.jp wildcard "b.kawasaki.jp" is itself a suffix, which leaves "a"; "city"
    // is an exception there, so it is the registrable label itself.
    const char* const names[][2] = {{"hsbc.co.uk", "hsbc"},   {"www.ck", "www"},
                                    {"a.b.kawasaki.jp", "a"}, {"city.kawasaki.jp", "city"},
                                    {"x.github.io", "x"},     {"example.unknowntld", "example"}};
    for (const auto& name : names) {
        BroadName read{};
        ASSERT_TRUE(ReadBroadName(name[0], std::strlen(name[0]), &read)) << name[0];
        ASSERT_TRUE(read.registered) << name[0];
        EXPECT_EQ(std::string(read.text + read.registrable, read.LabelLength()), name[1]);
    }
    BroadName suffix{};
    // A bare public suffix reads as a valid name, yet registered stays false. Callers must check
    // both answers before they use registrable.
    ASSERT_TRUE(ReadBroadName("co.uk", 5, &suffix));
    EXPECT_FALSE(suffix.registered);
    EXPECT_STRNE(PublicSuffixListVersion(), "");
}

TEST(BroadLookalike, LengthsDnsAllows)
{
    BroadName read{};
    const std::string label63(63, 'a');
    const std::string label64(64, 'a');
    EXPECT_TRUE(ReadBroadName((label63 + ".com").c_str(), 67, &read));
    EXPECT_FALSE(ReadBroadName((label64 + ".com").c_str(), 68, &read));
    // Three labels of 63 with their dots make 192 bytes, 57 more make 249, and ".com" brings the
    // name to exactly 253, the longest one accepted.
    std::string name253 =
        label63 + "." + label63 + "." + label63 + "." + std::string(57, 'b') + ".com";
    ASSERT_EQ(name253.size(), 253u);
    EXPECT_TRUE(ReadBroadName(name253.c_str(), name253.size(), &read));
    name253.insert(0, "c");
    EXPECT_FALSE(ReadBroadName(name253.c_str(), name253.size(), &read));
    EXPECT_FALSE(ReadBroadName("a..com", 6, &read));
    // A host mixing "xn--" labels and raw UTF-8 reads each label by its own form.
    const char* mixed = "xn--mazon-3ve.\xD0\xB0mazon.com";
    // Both spellings of the label come out as the same UTF-8 bytes, so code that compares text
    // need not know which form the host used.
    ASSERT_TRUE(ReadBroadName(mixed, std::strlen(mixed), &read));
    EXPECT_EQ(std::string(read.text, read.length), "\xD0\xB0mazon.\xD0\xB0mazon.com");
}

TEST(BroadLookalike, DuplicatesFoldAtLoad)
{
    BroadFile file;
    // The copies take places 0 to 99999, the subdomain 100000 and the last entry 100001. The
    // subdomain shares the copies' registrable domain, so two distinct domains remain.
    file.entries.assign(100000, "PayPal.com");
    file.entries.push_back("sub.paypal.com");
    file.entries.push_back("microsoft.com");
    const auto many = Build(file);
    const auto one = Build(BroadFile{{"PayPal.com", "microsoft.com"}, {}, {}, false});
    EXPECT_EQ(many->index.DistinctDomains(), 2u);
    EXPECT_EQ(many->index.MemoryBytes(), one->index.MemoryBytes());
    char buffer[kMatchedRuleSize] = {};
    MatchInfo info;
    ASSERT_EQ(many->index.Match("http://paypa1.com/", buffer, &info), 1);
    // Folding keeps the first copy's place, and the last entry is reported at its place in the
    // file, not its place among the distinct domains.
    EXPECT_EQ(info.index, 0u);
    ASSERT_EQ(many->index.Match("http://rnicrosoft.com/", buffer, &info), 1);
    EXPECT_EQ(info.index, 100001u);
}

TEST(BroadLookalike, ManyKeywords)
{
    BroadFile file = Sites();
    // Adds "w0" to "w99999". The second probe's "w100000" begins with the keyword "w10000" but has
    // a "0" left over, so it shows that the keyword must account for the whole remainder.
    for (int i = 0; i < 100000; ++i) {
        file.keywords.push_back("w" + std::to_string(i));
    }
    const auto built = Build(file);
    char buffer[kMatchedRuleSize] = {};
    EXPECT_EQ(built->index.Match("http://paypal-w99999.com/", buffer), 1);
    EXPECT_EQ(built->index.Match("http://paypal-w100000.com/", buffer), 0);
}

// The UTF-8 characters of text, each as its bytes.
std::vector<std::string> Characters(const std::string& text)
{
    std::vector<std::string> characters;
    for (const char c : text) {
        // UTF-8 continuation bytes have 10 as their top two bits, so they join the character
        // before them and any other byte starts a new one: E7 BD 91 becomes one character of three
        // bytes. The empty() test covers text that begins with a continuation byte, where back()
        // would have nothing to return.
        if (characters.empty() || (static_cast<unsigned char>(c) & 0xC0u) != 0x80u) {
            characters.emplace_back();
        }
        characters.back() += c;
    }
    return characters;
}

// One character, of one to three bytes, replaced, added, dropped or swapped with the next.
std::string EditCharacter(pelorin_test::Random& random, const std::string& label)
{
    static const char* const others[] = {"a",           "l", "\xD0\xB0", "\xD0\xBB", "\xE7\xBD\x91",
                                         "\xE5\xB1\x80"};
    std::vector<std::string> characters = Characters(label);
    // label must hold at least one character, since at indexes the vector; the caller passes an
    // entry of its own non-empty table.
    const std::size_t at = random.Below(characters.size());
    const char* other = others[random.Below(sizeof(others) / sizeof(others[0]))];
    switch (random.Below(4)) {
    case 0:
        characters[at] = other;
        break;
    case 1:
        characters.insert(characters.begin() + static_cast<std::ptrdiff_t>(at), other);
        break;
    case 2:
        characters.erase(characters.begin() + static_cast<std::ptrdiff_t>(at));
        break;
    default:
        // The last character has no next one to swap with, so the label then comes back unchanged,
        // which is a useful probe as well.
        if (at + 1 < characters.size()) {
            std::swap(characters[at], characters[at + 1]);
        }
        break;
    }
    std::string edited;
    for (const std::string& c : characters) {
        edited += c;
    }
    return edited;
}

// Hosts made from the entries by every kind and at random, over lists
// with duplicates, own suffixes and entries that are public suffixes.
TEST(BroadLookalike, IndexAnswersAsTheStraightReading)
{
    pelorin_test::Random random(33);
    // Some labels read like others in the table, such as "rnail" and "mail", so a list can hold
    // entries that are lookalikes of one another and both sides must settle on the same one.
    const char* const labels[] = {"paypal",
                                  "paypa1",
                                  "rnail",
                                  "mail",
                                  "micro",
                                  "soft",
                                  "bank",
                                  "xn--80ak6aa92e",
                                  "\xD0\xB0pple",
                                  "ups",
                                  "fedex",
                                  "login",
                                  "\xE4\xB8\xAD\xE5\x9B\xBD\xE9\x93\xB6\xE8\xA1\x8C\xE7\xBD\x91",
                                  "paypa\xD0\xBB"};
    const char* const suffixes[] = {"com", "co.uk", "io", "de", "net", "kawasaki.jp"};
    // from stays a reference to an array, which is what makes the sizeof quotient the number of
    // elements; a pointer would give a wrong count.
    const auto pick = [&](const auto& from) {
        return std::string(from[random.Below(sizeof(from) / sizeof(from[0]))]);
    };
    for (int round = 0; round < 40; ++round) {
        BroadFile file;
        file.otherSuffix = random.Below(2) == 0;
        file.keywords = {"soft"};
        const std::size_t count = 1 + random.Below(12);
        for (std::size_t i = 0; i < count; ++i) {
            file.entries.push_back(random.Below(8) == 0 ? pick(suffixes)
                                                        : pick(labels) + "." + pick(suffixes));
            // Pushed in the same pass as the entry, so the two lists stay paired by position.
            file.ownSuffixes.push_back(random.Below(4) == 0 ? pick(suffixes) : "");
        }
        const auto built = Build(file);
        for (int probe = 0; probe < 300; ++probe) {
            std::string label = pick(labels);
            // The first three cases edit a single byte, not a character, so they can cut a UTF-8
            // sequence apart and produce a host that is no valid name; both sides must then give
            // the same answer. Case 7 falls to default and probes the label as it is.
            switch (random.Below(8)) {
            case 0:
                label.insert(random.Below(label.size() + 1), 1, "a-l1"[random.Below(4)]);
                break;
            case 1:
                label.erase(random.Below(label.size()), 1);
                break;
            case 2:
                label[random.Below(label.size())] = "aeilo0"[random.Below(6)];
                break;
            case 3:
                label = random.Below(2) == 0 ? label + pick(labels) : pick(labels) + "-" + label;
                break;
            case 4:
                label = pick(labels) + "." + pick(suffixes) + "." + label;
                break;
            case 5:
                label += random.Below(2) == 0 ? "-com" : "couk";
                break;
            case 6:
                label = EditCharacter(random, label);
                break;
            default:
                break;
            }
            const std::string url = "http://" + label + "." + pick(suffixes) + "/";
            char buffer[kMatchedRuleSize] = {};
            MatchInfo info;
            const int found = built->index.Match(url.c_str(), buffer, &info);
            const pelorin_reference::BroadAnswer straight =
                pelorin_reference::MatchBroad(file, url);
            ASSERT_EQ(found != 0, straight.found) << url;
            if (found != 0) {
                // The place is compared as well as the kind, so where an entry is repeated or
                // several fit, both sides must choose the same one.
                ASSERT_EQ(info.index, straight.index) << url;
                ASSERT_EQ(info.lookalike.kind, straight.kind) << url;
            }
        }
    }
}

} // namespace
