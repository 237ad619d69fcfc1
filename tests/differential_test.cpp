// The prepared matchers against the straight algorithms: random rule lists
// and URLs built to nearly match, and every small case over a tiny alphabet.
// PELORIN_DIFFERENTIAL_CASES sets how many random cases to run.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "flood_lists.h"
#include "list_index.h"
#include "lookalike.h"
#include "oracle.h"
#include "reference.h"
#include "rules.h"
#include "test_random.h"
#include "test_support.h"
#include "text.h"
#include "wildcard.h"

using namespace pelorin;

namespace {

using pelorin_test::AllStrings;
using pelorin_test::ListEntry;
using pelorin_test::Random;
using pelorin_test::RulesXml;
using pelorin_test::RulesXmlWithHosts;
using pelorin_test::TempDir;
using pelorin_test::WriteFile;

// Wildcards, separators, confusable characters and schemes, so that random joins often hit special
// cases. 0xC9 and 0xE9 differ by the same 0x20 as the two cases of an ASCII letter, which shows a
// difference if one side folds bytes beyond ASCII and the other does not.
const char* const kPieces[] = {"*",    "?",    "/",    "\\",   ".",       ":",       "0",
                               "O",    "o",    "1",    "I",    "l",       "L",       "|",
                               "a",    "A",    "b",    "B",    "http://", "HTTP://", "//",
                               "\x80", "\xE9", "\xC9", "\xFF", "site",    "SITE",    "x.test"};

const char kSingles[] = "*?/\\.:0Oo1IlL|aAbB";

char AnyByte(Random& random)
{
    // One byte in eight lies from 0x80 to 0xFF. The minus 1 leaves out the terminator of kSingles:
    // a NUL inside a text would cut it short wherever it is passed as a C string.
    return random.OneIn(8) ? static_cast<char>(0x80 + random.Below(0x80))
                           : kSingles[random.Below(sizeof(kSingles) - 1)];
}

// Joins 0 to pieces random pieces, so the result may be empty.
std::string Text(Random& random, std::size_t pieces)
{
    std::string text;
    for (std::size_t i = random.Below(pieces + 1); i > 0; --i) {
        text += kPieces[random.Below(sizeof(kPieces) / sizeof(kPieces[0]))];
    }
    // About one text in forty gets a run of 1 to 3000 copies of a single byte, which makes it far
    // longer than the pieces alone would.
    if (random.OneIn(40)) {
        text.insert(random.Below(text.size() + 1),
                    std::string(1 + random.Below(3000), AnyByte(random)));
    }
    return text;
}

// Changes ASCII letters and nothing else, whatever the locale. Other bytes come back as they are,
// so a flip may change nothing.
char FlipCase(char c)
{
    if (c >= 'a' && c <= 'z') {
        return static_cast<char>(c - 'a' + 'A');
    }
    if (c >= 'A' && c <= 'Z') {
        return static_cast<char>(c - 'A' + 'a');
    }
    return c;
}

// One small edit, or a letter-case change, somewhere in text.
void Mutate(Random& random, std::string& text)
{
    // at may equal the size, which suits an insertion at the end. The other edits have no byte
    // there and do nothing, so an empty text can grow but is otherwise left alone.
    const std::size_t at = random.Below(text.size() + 1);
    switch (random.Below(5)) {
    case 0:
        text.insert(at, 1, AnyByte(random));
        break;
    case 1:
        if (at < text.size()) {
            text.erase(at, 1);
        }
        break;
    case 2:
        if (at < text.size()) {
            text[at] = AnyByte(random);
        }
        break;
    // Takes both 3 and 4 of Below(5), so a change of letter case is twice as likely as any one of
    // the other edits.
    default:
        if (at < text.size()) {
            text[at] = FlipCase(text[at]);
        }
        break;
    }
}

// A URL that an entry matches, or nearly: wildcards filled in, letter case
// changed, "http://" and "/" added or not, now and then an edit more.
std::string NearEntry(Random& random, const std::string& entry)
{
    std::string url;
    for (char c : entry) {
        if (c == '*') {
            // Text may return nothing, so a "*" is also tried against the empty string.
            url += Text(random, 2);
        } else if (c == '?') {
            url += AnyByte(random);
        } else {
            url += random.OneIn(3) ? FlipCase(c) : c;
        }
    }
    if (random.OneIn(2)) {
        url.insert(0, random.OneIn(2) ? "http://" : "HTTP://");
    }
    if (random.OneIn(3)) {
        url += '/';
    }
    // Three URLs in four are left as built; the rest get one or two edits, which turn many matches
    // into near misses.
    for (std::size_t edits = random.Below(4) == 0 ? 1 + random.Below(2) : 0; edits > 0; --edits) {
        Mutate(random, url);
    }
    return url;
}

// The last start puts the entry after a second "//", where by URL syntax it belongs to the path
// and the host is "x".
const char* const kHostStarts[] = {"http://", "https://", "//", "", "HTTP://x//"};
const char* const kHostEnds[] = {"", "/", "/login", "\\x", "\\x/y", ":80/", "?q=1"};

// A URL whose host is a sensitive entry with up to four edits.
std::string NearHost(Random& random, const std::string& entry)
{
    std::string host = entry;
    for (std::size_t edits = random.Below(5); edits > 0; --edits) {
        // The empty() test must stay: an edit may have removed the last byte, and the code below
        // indexes into host. Mutate copes with an empty text and may put a byte back.
        if (random.OneIn(3) || host.empty()) {
            Mutate(random, host);
            continue;
        }
        // Mostly a swap within a confusable class, which a reader misses.
        char& c = host[random.Below(host.size())];
        const char* classes[] = {"0Oo", "1IiLl|"};
        // The two classes share no character, so a byte replaced from the first is not replaced
        // again from the second. A byte of neither class stays, and a member may be replaced by
        // itself, so the number of real changes can be lower than edits.
        for (const char* members : classes) {
            if (std::strchr(members, c) != nullptr) {
                c = members[random.Below(std::strlen(members))];
            }
        }
    }
    return kHostStarts[random.Below(sizeof(kHostStarts) / sizeof(kHostStarts[0]))] + host +
           kHostEnds[random.Below(sizeof(kHostEnds) / sizeof(kHostEnds[0]))];
}

// TinyXML reads a byte from 0x80 up as the start of a sequence of up to
// four, which must not swallow the closing quote of the attribute.
void KeepQuote(std::string& entry)
{
    // Three bytes are enough to look at. A lead byte third from the end takes itself, the two
    // bytes after it and then the quote as its fourth; one byte earlier, all four lie inside the
    // entry. With "end" added, even a lead byte in last place finds its three followers before the
    // quote.
    const std::size_t tail = entry.size() < 3 ? 0 : entry.size() - 3;
    for (std::size_t i = tail; i < entry.size(); ++i) {
        if (static_cast<unsigned char>(entry[i]) >= 0x80) {
            entry += "end";
            return;
        }
    }
}

std::vector<std::string> Entries(Random& random, std::size_t most, std::size_t pieces)
{
    // Anything from no entries to most, and an entry may be empty, so empty lists and empty
    // patterns get tested too.
    std::vector<std::string> entries(random.Below(most + 1));
    for (std::string& entry : entries) {
        entry = Text(random, pieces);
        KeepQuote(entry);
    }
    return entries;
}

// A host-like sensitive entry: letters, confusables, dots, now and then a
// byte from 0x80 up or another piece.
std::string HostEntry(Random& random)
{
    const char bytes[] = "0Oo1IlL|aAbBsSiItT.-";
    std::string host;
    for (std::size_t i = 1 + random.Below(16); i > 0; --i) {
        host += random.OneIn(30) ? kPieces[random.Below(sizeof(kPieces) / sizeof(kPieces[0]))]
                                 : std::string(1, bytes[random.Below(sizeof(bytes) - 1)]);
    }
    if (random.OneIn(50)) {
        host += "\xE9";
    }
    // Comes last, so that it sees the final bytes, including the one that may just have been
    // added.
    KeepQuote(host);
    return host;
}

std::vector<std::string> HostEntries(Random& random, std::size_t most)
{
    std::vector<std::string> entries(random.Below(most + 1));
    for (std::string& entry : entries) {
        entry = HostEntry(random);
    }
    return entries;
}

// The entries as plain text, from which the XML is written, the URLs are made and a failure
// message is printed.
struct RuleSet {
    std::vector<std::string> allow;
    std::vector<std::string> block;
    std::vector<std::string> sensitive;
};

std::string AnyUrl(Random& random, const RuleSet& rules)
{
    const std::vector<std::string>* lists[] = {&rules.allow, &rules.block};
    const std::vector<std::string>& list = *lists[random.Below(2)];
    // One URL in five is free text, two are near a sensitive entry and two near an allow or block
    // entry. An empty list falls back to free text, as there is no entry to pick from it.
    switch (random.Below(5)) {
    case 0:
        return Text(random, 8);
    case 1:
    case 2:
        return rules.sensitive.empty()
                   ? Text(random, 4)
                   : NearHost(random, rules.sensitive[random.Below(rules.sensitive.size())]);
    default:
        return list.empty() ? Text(random, 6) : NearEntry(random, list[random.Below(list.size())]);
    }
}

// Both sides start from the same odd filler values. If one side writes a field that the other
// leaves alone, the two differ, even where nothing matched.
struct Outcome {
    Verdict verdict = VERDICT_NONE;
    MatchInfo info{777, -7, -7, -7, {}};
    std::vector<char> buffer = std::vector<char>(kMatchedRuleSize, 'u');
};

// Compares the whole buffer, not just the string in it, so a byte written past the terminator by
// one side shows up as a difference.
bool operator==(const Outcome& a, const Outcome& b)
{
    return a.verdict == b.verdict && a.info.index == b.info.index && a.info.form == b.info.form &&
           a.info.distance == b.info.distance && a.info.score == b.info.score &&
           a.buffer == b.buffer;
}

// url classified by the store and by the straight algorithms over its lists.
void ClassifyBoth(CRules& store, const std::string& url, Outcome& fast, Outcome& straight)
{
    // Both sides read the lists that the store loaded, so what is compared is the matching and not
    // how the XML was read.
    fast.verdict = store.Classify(url.c_str(), fast.buffer.data(), &fast.info);
    straight.verdict =
        reference::Classify(store.AllowList(), store.BlockList(), store.SensitivityList(),
                            url.c_str(), straight.buffer.data(), &straight.info);
}

std::size_t RandomCases()
{
    const char* cases = std::getenv("PELORIN_DIFFERENTIAL_CASES");
    // Text that is not a number gives 0 and so no random cases. Two tests divide this count into
    // rounds: the default 200000 makes 200 rounds for domain lists and 400 for host entries, and a
    // value below 500 makes none in either.
    return cases != nullptr ? std::strtoul(cases, nullptr, 10) : 200000;
}

TEST(Differential, ClassifyAnswersAsTheStraightAlgorithms)
{
    TempDir dir;
    const std::string path = dir.File("PelorinLib.DAT");
    Random random(20240601);
    const std::size_t total = RandomCases();
    const std::size_t perRuleSet = 500;
    std::size_t failures = 0;
    std::size_t verdicts[4] = {};
    std::size_t withHttp = 0;
    // done advances in the inner loop, 500 URLs to a rule file, so the default makes 400 files.
    // The limit on failures is tested between files, so the last file can take the count past 10.
    for (std::size_t done = 0; done < total && failures < 10;) {
        // Now and then a longer block list, so that runs are shared.
        RuleSet rules{Entries(random, 6, 4), Entries(random, random.OneIn(10) ? 200 : 12, 5),
                      HostEntries(random, 8)};
        WriteFile(path, RulesXml(rules.allow, rules.block, rules.sensitive));
        CRules store;
        ASSERT_EQ(store.Load(path.c_str()), 1)
            << RulesXml(rules.allow, rules.block, rules.sensitive);
        for (std::size_t i = 0; i < perRuleSet && done < total; ++i, ++done) {
            const std::string url = AnyUrl(random, rules);
            Outcome fast;
            Outcome straight;
            ClassifyBoth(store, url, fast, straight);
            ++verdicts[straight.verdict];
            // Up to VERDICT_BLACK the answer came from the allow or block list, where form tells
            // how the entry matched.
            if (straight.verdict <= VERDICT_BLACK && straight.info.form == MATCH_WITH_HTTP) {
                ++withHttp;
            }
            if (!(fast == straight)) {
                ++failures;
                ADD_FAILURE() << "url \"" << url << "\" with rules\n"
                              << RulesXml(rules.allow, rules.block, rules.sensitive) << "\nfast "
                              << fast.verdict << " " << fast.info.index << " \""
                              << fast.buffer.data() << "\"\nstraight " << straight.verdict << " "
                              << straight.info.index << " \"" << straight.buffer.data() << "\"";
            }
        }
    }
    // The totals show whether the random URLs still reach all the verdicts. A run in which nearly
    // everything came out as none would pass while testing little.
    std::printf("differential cases: %zu: allowed %zu, blocked %zu (with http:// %zu), "
                "lookalike %zu, none %zu\n",
                total, verdicts[VERDICT_WHITE], verdicts[VERDICT_BLACK], withHttp,
                verdicts[VERDICT_LOOKALIKE], verdicts[VERDICT_NONE]);
}

// The answer of WildcardMatchSlashed, given the pattern with the bytes it
// may read past its NUL (padded), against WildcardMatch on a copy of the
// text made to end with "/" (slashed).
void ExpectSlashedAgrees(const std::string& text, const std::string& slashed,
                         const std::string& pattern, const std::string& padded)
{
    // ASSERT leaves this helper and not the test, so the caller's loop goes on with its next pair.
    ASSERT_EQ(WildcardMatchSlashed(text.c_str(), text.size(), padded.c_str()),
              WildcardMatch(slashed.c_str(), pattern.c_str()))
        << text << " " << pattern;
}

// "a" becomes "a/", "a/" stays as it is, and the empty text becomes "/".
std::string Slashed(const std::string& text)
{
    return !text.empty() && text.back() == '/' ? text : text + "/";
}

std::string Padded(const std::string& pattern)
{
    // A std::string promises one NUL after its characters. The added zeros keep longer reads
    // inside the string's own storage.
    return pattern + std::string(kPatternReadPast, '\0');
}

TEST(Differential, WildcardMatchSlashedAgreesOnEverySmallCase)
{
    // The strings of full length alone number 3125, which makes nearly ten million pairs. That is
    // why the slashed and padded copies are made outside the inner loop.
    const std::vector<std::string> strings = AllStrings("aA*?/", 5);
    std::vector<std::string> slashed;
    slashed.reserve(strings.size());
    for (const std::string& text : strings) {
        slashed.push_back(Slashed(text));
    }
    for (const std::string& pattern : strings) {
        const std::string padded = Padded(pattern);
        for (std::size_t t = 0; t < strings.size(); ++t) {
            ExpectSlashedAgrees(strings[t], slashed[t], pattern, padded);
        }
    }
}

// Texts long enough to be compared eight bytes at a time, of a few bytes
// that fold or nearly do, against patterns of the same bytes and wildcards,
// and against patterns made from the text itself.
TEST(Differential, WildcardMatchSlashedAgreesOnLongTexts)
{
    Random random(20261221);
    // The order matters: Below(2) picks from the first two bytes, so about two bytes in three are
    // "a" or "A" and long stretches compare equal. "@", "[", "`" and "{" stand just outside the
    // ASCII letter ranges, and "[" and "{" differ by 0x20 as letter cases do, which catches
    // folding with a range one too wide.
    const char bytes[] = "aAb*?/.\x80\xE1{[zZ@`";
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        std::string pattern;
        for (std::size_t k = random.Below(40); k > 0; --k) {
            text += bytes[random.OneIn(3) ? random.Below(sizeof(bytes) - 1) : random.Below(2)];
        }
        if (random.OneIn(2)) {
            for (std::size_t k = random.Below(30); k > 0; --k) {
                pattern += bytes[random.Below(sizeof(bytes) - 1)];
            }
        } else {
            // Up to three edits. Any "*" or "?" already in the text now acts as a wildcard, so
            // these patterns are more than plain copies.
            pattern = text;
            for (std::size_t k = random.Below(4); k > 0; --k) {
                Mutate(random, pattern);
            }
        }
        ExpectSlashedAgrees(text, Slashed(text), pattern, Padded(pattern));
    }
}

// Each entry alone in a list (a host entry when hosts), against every URL:
// the prepared list as the straight walk.
void ExpectListIndexAgreesOnEach(const std::vector<std::string>& entries,
                                 const std::vector<std::string>& urls, bool hosts)
{
    for (const std::string& entry : entries) {
        RuleList list;
        // AppendHost files the value as a host, Append as a pattern. Both return false when they
        // refuse it, which ends this helper at once.
        ASSERT_TRUE(hosts ? list.AppendHost(entry.c_str()) : list.Append(entry.c_str()));
        ListIndex index;
        ASSERT_TRUE(index.Build(list, pelorin_test::RandomKey()));
        for (const std::string& url : urls) {
            char fast[kMatchedRuleSize] = {};
            char straight[kMatchedRuleSize] = {};
            MatchInfo fastInfo;
            MatchInfo straightInfo;
            ASSERT_EQ(index.Match(url.c_str(), fast, &fastInfo),
                      reference::MatchList(list, url.c_str(), straight, &straightInfo))
                << entry << " " << url;
            ASSERT_STREQ(fast, straight) << entry << " " << url;
            // Checked on a miss too, where both sides must leave form alike. The index needs no
            // check, as the list holds a single entry.
            ASSERT_EQ(fastInfo.form, straightInfo.form) << entry << " " << url;
        }
    }
}

// Every entry of up to five bytes over alphabet alone in a list, against
// every URL of up to four and those with "http://" in front.
void ExpectListIndexAgreesOnEverySmallEntry(const char* alphabet)
{
    std::vector<std::string> urls = AllStrings(alphabet, 4);
    // count is taken before the loop because the body makes urls grow; testing urls.size() would
    // never end. The joined string is a temporary made before push_back, so a reallocation cannot
    // pull urls[i] from under it.
    for (std::size_t i = 0, count = urls.size(); i < count; ++i) {
        urls.push_back("http://" + urls[i]);
    }
    ExpectListIndexAgreesOnEach(AllStrings(alphabet, 5), urls, false);
}

TEST(Differential, ListIndexAgreesOnEverySmallEntry)
{
    ExpectListIndexAgreesOnEverySmallEntry("aA*?/");
}

// Entries filed by a key from a "." or "/" to the next "/".
TEST(Differential, ListIndexAgreesOnEverySmallDomainEntry)
{
    // Here "." takes the place of "?", so short entries such as "*.a/" arise, with a literal part
    // between separators.
    ExpectListIndexAgreesOnEverySmallEntry("aA.*/");
}

// Lists of domain patterns in the forms maintainers write, over hosts of a
// few bytes so that keys and runs are shared, against URLs near them.
TEST(Differential, DomainListsAnswerAsTheStraightWalk)
{
    // "%" marks where the host goes. Each form has exactly one, so the find below cannot fail.
    const char* const forms[] = {"%",           "%/*",          "*.%/*",         "http://%/*",
                                 "https://%/*", "http://*.%/*", "https://*.%/*", "*%/*",
                                 "*://%/*",     "*://*.%/*",    "*.%",           "http://?%/*"};
    const char* const pieces[] = {"a",    "B", ".", "-", "ab.", "?",    "x.test",
                                  "www.", "/", "*", "@", "`",   "\x80", "\xC0"};
    Random random(20261220);
    std::size_t failures = 0;
    // Each round builds one list and probes it with 100 URLs, so the default runs 20000 of them.
    for (std::size_t round = 0; round < RandomCases() / 1000 && failures < 10; ++round) {
        std::vector<std::string> entries;
        RuleList list;
        for (std::size_t i = 1 + random.Below(300); i > 0; --i) {
            std::string host;
            for (std::size_t k = 1 + random.Below(6); k > 0; --k) {
                host += pieces[random.Below(sizeof(pieces) / sizeof(pieces[0]))];
            }
            host += random.OneIn(2) ? ".test" : ".CO.uk";
            std::string entry = forms[random.Below(sizeof(forms) / sizeof(forms[0]))];
            entry.replace(entry.find('%'), 1, host);
            // Kept in step with list, so a URL can be built from an entry that is really in it.
            entries.push_back(entry);
            ASSERT_TRUE(list.Append(entry.c_str()));
        }
        ListIndex index;
        ASSERT_TRUE(index.Build(list, pelorin_test::RandomKey()));
        for (std::size_t u = 0; u < 100; ++u) {
            const std::string url = random.OneIn(5)
                                        ? Text(random, 8)
                                        : NearEntry(random, entries[random.Below(entries.size())]);
            char fast[kMatchedRuleSize] = {};
            char straight[kMatchedRuleSize] = {};
            MatchInfo fastInfo;
            MatchInfo straightInfo;
            const bool matched = index.Match(url.c_str(), fast, &fastInfo);
            // MatchList has to stay the first operand: it fills straight and straightInfo, which
            // the later ones read. Index and form are compared on a match alone, while the buffers
            // must agree on a miss as well.
            if (matched != reference::MatchList(list, url.c_str(), straight, &straightInfo) ||
                std::strcmp(fast, straight) != 0 ||
                (matched &&
                 (fastInfo.index != straightInfo.index || fastInfo.form != straightInfo.form))) {
                ++failures;
                ADD_FAILURE() << "url \"" << url << "\" fast \"" << fast << "\" straight \""
                              << straight << "\"";
            }
        }
    }
}

// A host for host entries: a few labels over a few bytes, so that parent
// names are shared, and now and then an address or a value no URL has.
std::string HostValue(Random& random)
{
    static const char* const labels[] = {"a", "B", "ab", "x-y", "0", "1", "0x1", "www", "\xE9"};
    static const char* const odd[] = {"",       ".",   "a..b",     "1.2.3.4", "0x7f.1",  "[::1]",
                                      "[0::1]", "a/b", "*.a.test", "a b",     "A.TEST.", "3.4"};
    if (random.OneIn(12)) {
        return odd[random.Below(sizeof(odd) / sizeof(odd[0]))];
    }
    std::string host;
    // None, one or two of nine labels before one of two endings make 182 combinations, so within a
    // list of some hundred entries names repeat and one is often the parent of another.
    for (std::size_t k = random.Below(3); k > 0; --k) {
        host += std::string(labels[random.Below(sizeof(labels) / sizeof(labels[0]))]) + ".";
    }
    return host + (random.OneIn(2) ? "test" : "CO.uk");
}

// A URL that names host where a browser connects to it, or only elsewhere.
std::string NearHostEntry(Random& random, const std::string& host)
{
    static const char* const forms[] = {"http://%/",
                                        "https://www.%:8080/x",
                                        "http://evil.test/?u=https://%",
                                        "http://evil.test/x/www.%",
                                        "http://%@evil.test/",
                                        "http://user@%/",
                                        "HTTP://%./",
                                        "http://%\\evil.test/",
                                        "http://evil.test#%",
                                        "http://sub.%../path",
                                        "ftp://%",
                                        "wss://%:99999/",
                                        "mailto:x@%",
                                        "%/login",
                                        "http://x%/",
                                        "http://%.evil.test/"};
    std::string url = forms[random.Below(sizeof(forms) / sizeof(forms[0]))];
    std::string named = host;
    // An empty value has no byte to change, and HostValue does return one now and then.
    if (!named.empty() && random.OneIn(4)) {
        // One byte percent-encoded, or its letter case changed.
        const std::size_t at = random.Below(named.size());
        char encoded[4];
        // "%", two hex digits and the terminator fill the four bytes exactly. The cast to unsigned
        // char matters: where char is signed, a byte such as 0xE9 would otherwise widen to
        // FFFFFFE9 and be cut to the wrong digits.
        std::snprintf(encoded, sizeof(encoded), "%%%02X", static_cast<unsigned char>(named[at]));
        named = random.OneIn(2) ? named.substr(0, at) + encoded + named.substr(at + 1)
                                : named.substr(0, at) + FlipCase(named[at]) + named.substr(at + 1);
    }
    // named may hold a "%" of its own by now. The search runs on the form before named goes in, so
    // it finds the placeholder.
    url.replace(url.find('%'), 1, named);
    return url;
}

std::vector<ListEntry> HostList(Random& random, std::size_t most)
{
    static const char* const patterns[] = {"*://%/*", "*.%/*", "http://%", "%", "*%*"};
    std::vector<ListEntry> entries(random.Below(most + 1));
    for (ListEntry& entry : entries) {
        entry.value = HostValue(random);
        entry.host = !random.OneIn(3);
        if (!entry.host) {
            std::string pattern = patterns[random.Below(sizeof(patterns) / sizeof(patterns[0]))];
            entry.value = pattern.replace(pattern.find('%'), 1, entry.value);
        }
        // Comes after the wrapping, because what counts is how the finished attribute value ends.
        KeepQuote(entry.value);
    }
    return entries;
}

// Compares three answers: the store's, the straight algorithms' over the lists the store loaded,
// and a plain model's over the entries as generated here. The model does not read the loaded
// lists, so it also covers what loading does with host entries. The sensitive list is empty.
TEST(Differential, HostEntriesAnswerAsTheStraightWalk)
{
    TempDir dir;
    const std::string path = dir.File("PelorinLib.DAT");
    Random random(20261231);
    std::size_t failures = 0;
    std::size_t verdicts[4] = {};
    std::size_t byHost = 0;
    for (std::size_t round = 0; round < RandomCases() / 500 && failures < 10; ++round) {
        const std::vector<ListEntry> allow = HostList(random, 8);
        const std::vector<ListEntry> block = HostList(random, random.OneIn(10) ? 300 : 20);
        const std::string xml = RulesXmlWithHosts(allow, block, {});
        WriteFile(path, xml);
        CRules store;
        ASSERT_EQ(store.Load(path.c_str()), 1) << xml;
        oracle::Lists lists;
        // std::tie makes tuples of references, so values and hosts refer to the vectors in lists
        // and the push_back calls fill those, although the binding is const auto&. The two vectors
        // must grow together, since hosts[i] says whether values[i] is a host entry.
        for (const auto& [entries, values, hosts] :
             {std::tie(allow, lists.allow, lists.allowHosts),
              std::tie(block, lists.block, lists.blockHosts)}) {
            for (const ListEntry& entry : entries) {
                values.push_back(entry.value);
                hosts.push_back(entry.host);
            }
        }
        for (std::size_t u = 0; u < 100; ++u) {
            // About one URL in three is made from the allow list, the others from the block list
            // unless that is empty. The choice can still be an empty allow list, hence the
            // fallback to free text.
            const std::vector<ListEntry>& list = random.OneIn(3) || block.empty() ? allow : block;
            const std::string url =
                list.empty() || random.OneIn(10)
                    ? Text(random, 6)
                    : NearHostEntry(random, list[random.Below(list.size())].value);
            Outcome fast;
            Outcome straight;
            ClassifyBoth(store, url, fast, straight);
            ++verdicts[straight.verdict];
            byHost += straight.verdict <= VERDICT_BLACK && straight.info.form == MATCH_HOST ? 1 : 0;
            const oracle::Outcome model = oracle::Classify(lists, url.c_str());
            // Index, form and buffer are compared for the two list verdicts alone, since with any
            // other verdict no list entry was named.
            if (model.verdict != straight.verdict ||
                (model.verdict <= VERDICT_BLACK &&
                 (model.index != straight.info.index || model.form != straight.info.form ||
                  model.buffer != straight.buffer.data()))) {
                ++failures;
                ADD_FAILURE() << "url \"" << url << "\": the plain model says " << model.verdict
                              << " " << model.index << " \"" << model.buffer << "\"\n"
                              << xml;
            }
            // A separate check, so the messages tell whether the model or the prepared index
            // parted from the straight answer. One URL can count as two failures.
            if (!(fast == straight)) {
                ++failures;
                ADD_FAILURE() << "url \"" << url << "\" with rules\n"
                              << xml << "\nfast " << fast.verdict << " " << fast.info.index << " \""
                              << fast.buffer.data() << "\"\nstraight " << straight.verdict << " "
                              << straight.info.index << " \"" << straight.buffer.data() << "\"";
            }
        }
    }
    std::printf("host entry cases: allowed %zu, blocked %zu (by a host entry %zu), none %zu\n",
                verdicts[VERDICT_WHITE], verdicts[VERDICT_BLACK], byHost, verdicts[VERDICT_NONE]);
}

// Every host value of up to four bytes over a tiny alphabet alone in a list,
// against every URL whose host is such a value, and the same as a name's
// parent: the host table against the straight walk.
TEST(Differential, HostTableAgreesOnEverySmallValue)
{
    std::vector<std::string> urls;
    for (const std::string& host : AllStrings("a.1A", 4)) {
        urls.push_back("http://" + host + "/");
        // Puts an "a" in front of the value, so ".1" gives the host "a.1", a name below "1", while
        // "1" gives "a1", an unrelated name that merely ends the same way.
        urls.push_back("http://a" + host + "/");
    }
    // The entries lack the "A" that the URLs have, so letter case is tested from the URL's side.
    ExpectListIndexAgreesOnEach(AllStrings("a.1", 4), urls, true);
}

TEST(Differential, BoundedEditDistanceAgreesOnEverySmallCase)
{
    const std::vector<std::string> strings = AllStrings("ABC", 5);
    for (const std::string& a : strings) {
        for (const std::string& b : strings) {
            const int distance = EditDistance(a.c_str(), b.c_str());
            for (int cutoff = 0; cutoff <= 4; ++cutoff) {
                // The bounded form must be exact up to the cutoff and answer cutoff + 1 beyond it:
                // a distance of 3 with cutoff 1 gives 2, and with cutoff 3 it gives 3.
                ASSERT_EQ(BoundedEditDistance(a.c_str(), b.c_str(), cutoff),
                          distance <= cutoff ? distance : cutoff + 1)
                    << a << " " << b << " " << cutoff;
            }
        }
    }
    const std::string longer(40, 'A');
    // Forty equal letters against the same forty with two more: two insertions, so the distance is
    // 2. The lengths go well past the five letters tried above, and the cutoff is one more than
    // kMaxEditCutoff.
    EXPECT_EQ(BoundedEditDistance(longer.c_str(), (longer + "BB").c_str(), kMaxEditCutoff + 1), 2);
}

} // namespace
