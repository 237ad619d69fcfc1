// The module as a host sees it: loaded at run time from a directory of its
// own, driven only through the public header.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "PelorinLib.h"
#include "module_host.h"
#include "test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using pelorin_test::ModuleHost;
using pelorin_test::RulesXml;

// The first list allows, the second blocks, and the third holds names whose lookalikes are
// blocked: g1obal.example is caught by global.example. both.test stands in the first two lists on
// purpose, to show that allowing wins.
const std::string kRules =
    RulesXml({"*.bank.test/*", "both.test"}, {"phish.test", "both.test"}, {"global.example"});

// Runs a scan and returns the matched rule, with the result in *code.
std::string ScanRule(IPelorin* scanner, const char* url, int* code)
{
    *code = scanner->Scan(url);
    // The return type copies the text out of the object's buffer, so the result stays valid when
    // the next scan writes over that buffer.
    return scanner->GetMatchedRule();
}

TEST(Module, ScansThroughEveryOutcome)
{
    ModuleHost host;
    host.WriteRules(kRules);
    IPelorin* scanner = host.Create();
    ASSERT_NE(scanner, nullptr);
    struct Case {
        const char* url;
        int code;
        const char* rule;
    } const cases[] = {
        {"http://www.bank.test/login", SCAN_SAFE, "*.bank.test/*/"},
        {"http://phish.test", SCAN_PHISHING, "http://phish.test/"},
        {"http://unknown.test/", SCAN_SAFE, ""},
        {"both.test", SCAN_SAFE, "both.test/"},
        {"http://phish.test/", SCAN_PHISHING, "http://phish.test/"},
        {"http://g1obal.example/", SCAN_PHISHING, "global.example"},
        {nullptr, SCAN_PHISHING, ""},
        {"http://unknown.test/", SCAN_SAFE, ""},
    };
    for (const auto& c : cases) {
        int code = -1;
        // The scan runs inside this check and fills code, so the check of code has to come after
        // it.
        EXPECT_EQ(ScanRule(scanner, c.url, &code), c.rule) << (c.url != nullptr ? c.url : "(null)");
        EXPECT_EQ(code, c.code) << (c.url != nullptr ? c.url : "(null)");
    }
    scanner->Release();
}

TEST(Module, BufferIsOneZeroedAddressForTheObjectsLife)
{
    ModuleHost host;
    host.WriteRules(kRules);
    IPelorin* scanner = host.Create();
    ASSERT_NE(scanner, nullptr);
    // Taken before the first scan, so that the loop below can show that a host may fetch this
    // pointer once and keep it. The length given to std::string makes the comparison cover every
    // byte and not stop at the first NUL.
    const char* before = scanner->GetMatchedRule();
    // Zeroed when the object is made, before any scan.
    EXPECT_EQ(std::string(before, PELORIN_MATCHED_RULE_SIZE),
              std::string(PELORIN_MATCHED_RULE_SIZE, '\0'));
    // One blocked URL, one unlisted and one allowed: none of them may move the buffer.
    for (const char* url : {"http://phish.test", "x", "http://www.bank.test/a"}) {
        scanner->Scan(url);
        EXPECT_EQ(scanner->GetMatchedRule(), before);
    }
    scanner->Release();
}

TEST(Module, NoRulesFileGivesNoRulesOnceThenSafe)
{
    // No WriteRules call here, so the module finds no rules file in its fresh directory.
    ModuleHost host;
    IPelorin* scanner = host.Create();
    ASSERT_NE(scanner, nullptr);
    int code = -1;
    EXPECT_EQ(ScanRule(scanner, "http://phish.test", &code), "");
    EXPECT_EQ(code, SCAN_NO_RULES);
    EXPECT_EQ(ScanRule(scanner, "http://phish.test", &code), "");
    EXPECT_EQ(code, SCAN_SAFE);
    // A null URL is answered as phishing even when there are no rules to consult.
    EXPECT_EQ(scanner->Scan(nullptr), SCAN_PHISHING);
    // The failed attempt has already been reported by the first scan, so the object counts as
    // loaded and LoadRules does not try again.
    EXPECT_TRUE(scanner->LoadRules());
    // The file appearing later changes nothing for this object.
    host.WriteRules(kRules);
    EXPECT_EQ(scanner->Scan("http://phish.test"), SCAN_SAFE);
    scanner->Release();
}

TEST(Module, LoadRulesFirstAnswersFalseOnceAndTheFirstScanIsSafe)
{
    ModuleHost host;
    IPelorin* scanner = host.Create();
    ASSERT_NE(scanner, nullptr);
    // LoadRules uses up the single failure report here, which is why the scan below answers safe
    // and not SCAN_NO_RULES.
    EXPECT_FALSE(scanner->LoadRules());
    EXPECT_TRUE(scanner->LoadRules());
    EXPECT_EQ(scanner->Scan("http://phish.test"), SCAN_SAFE);
    scanner->Release();

    host.WriteRules(kRules);
    // A new object is needed to see the file, because the first one has settled on having no
    // rules.
    IPelorin* loaded = host.Create();
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->LoadRules());
    EXPECT_EQ(loaded->Scan("http://phish.test"), SCAN_PHISHING);
    loaded->Release();
}

TEST(Module, EachObjectReadsTheFileAtItsOwnFirstNeed)
{
    ModuleHost host;
    host.WriteRules(kRules);
    IPelorin* first = host.Create();
    // Created before the file is rewritten but not scanned until afterwards; it sees the new
    // rules, so creation alone does not read the file.
    IPelorin* waiting = host.Create();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(first->Scan("http://phish.test"), SCAN_PHISHING);

    host.WriteRules(RulesXml({}, {"other.test"}, {}));
    EXPECT_EQ(first->Scan("http://phish.test"), SCAN_PHISHING);
    EXPECT_EQ(first->Scan("http://other.test"), SCAN_SAFE);
    EXPECT_EQ(waiting->Scan("http://phish.test"), SCAN_SAFE);
    EXPECT_EQ(waiting->Scan("http://other.test"), SCAN_PHISHING);

    // With the file gone, only an object that has not loaded yet is affected; the others answer
    // from what they hold in memory.
    std::filesystem::remove(host.RulesPath());
    IPelorin* late = host.Create();
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->Scan("http://other.test"), SCAN_NO_RULES);
    EXPECT_EQ(first->Scan("http://phish.test"), SCAN_PHISHING);

    first->Release();
    // Releasing one object must leave the rules of another intact.
    EXPECT_EQ(waiting->Scan("http://other.test"), SCAN_PHISHING);
    waiting->Release();
    late->Release();
}

TEST(Module, CutsADecidingEntryAt4095Bytes)
{
    ModuleHost host;
    // 17 characters of prefix and 6000 of filler make 6017, well past the buffer.
    const std::string entry = "http://long.test/" + std::string(6000, 'p');
    host.WriteRules(RulesXml({}, {entry}, {}));
    IPelorin* scanner = host.Create();
    ASSERT_NE(scanner, nullptr);
    // Matching uses the whole entry; only the reported copy is cut, to the 17 prefix characters
    // and 4078 of the filler.
    EXPECT_EQ(scanner->Scan(entry.c_str()), SCAN_PHISHING);
    const char* rule = scanner->GetMatchedRule();
    EXPECT_EQ(std::strlen(rule), static_cast<std::size_t>(PELORIN_MATCHED_RULE_SIZE - 1));
    EXPECT_EQ(std::string(rule), entry.substr(0, PELORIN_MATCHED_RULE_SIZE - 1));
    scanner->Release();
}

TEST(Module, HostileUrlsGetPlainAnswers)
{
    ModuleHost host;
    host.WriteRules(kRules);
    IPelorin* scanner = host.Create();
    ASSERT_NE(scanner, nullptr);
    std::string everyByte;
    // Starts at 1 because a zero byte would end the C string early.
    for (int b = 1; b <= 0xFF; ++b) {
        everyByte += static_cast<char>(b);
    }
    // The star is a wildcard in a rule, but a URL made of stars must not match anything by it.
    const std::string huge(std::size_t{100} * 1024, '*');
    const std::string hugeSlashes = "http://" + std::string(std::size_t{100} * 1024, '/');
    // The entry phish.test does not cover this URL: the run of slashes after the host makes it a
    // different address.
    const std::string hugePhish = "http://phish.test" + std::string(std::size_t{100} * 1024, '/');
    EXPECT_EQ(scanner->Scan(everyByte.c_str()), SCAN_SAFE);
    EXPECT_EQ(scanner->Scan(huge.c_str()), SCAN_SAFE);
    EXPECT_EQ(scanner->Scan(hugeSlashes.c_str()), SCAN_SAFE);
    EXPECT_EQ(scanner->Scan(hugePhish.c_str()), SCAN_SAFE);
    EXPECT_EQ(scanner->Scan(""), SCAN_SAFE);
    // The same object must still find an ordinary match after all the odd input.
    EXPECT_EQ(scanner->Scan("http://phish.test"), SCAN_PHISHING);
    scanner->Release();
}

TEST(Module, HostileRulesFilesNeverBreakTheHost)
{
    // The scan looks for site99999.test, the last entry written, so a load that stopped early
    // would be noticed.
    std::string manyEntries = "<R><BlackList>";
    for (int i = 0; i < 100000; ++i) {
        manyEntries += "<E Key=\"site" + std::to_string(i) + ".test\"/>";
    }
    manyEntries += "</BlackList></R>";
    const std::string longKey =
        "<R><BlackList><E Key=\"" + std::string(100000, 'k') + "\"/></BlackList></R>";

    // The two cut-off files already contain a complete key for site7.test, yet the expected code
    // is SCAN_NO_RULES: a broken file is refused whole, not used up to the break.
    struct Case {
        std::string content;
        std::string url;
        int firstCode;
    } const cases[] = {
        {"", "http://site7.test", SCAN_NO_RULES},
        {"plain text", "http://site7.test", SCAN_NO_RULES},
        {"<R><BlackList><E Key=\"site7.test\"", "http://site7.test", SCAN_NO_RULES},
        {"<R><BlackList><E Key=\"site7.test\"/></Black", "http://site7.test", SCAN_NO_RULES},
        {manyEntries, "http://site99999.test", SCAN_PHISHING},
        {longKey, std::string(100000, 'k'), SCAN_PHISHING},
    };
    for (const Case& c : cases) {
        ModuleHost host;
        host.WriteRules(c.content);
        IPelorin* scanner = host.Create();
        ASSERT_NE(scanner, nullptr);
        // Only the first 40 characters go into the message, since one of the files runs to
        // megabytes.
        EXPECT_EQ(scanner->Scan(c.url.c_str()), c.firstCode) << c.content.substr(0, 40);
        // The second answer depends on the case, safe or phishing, so only a repeated failure
        // report is ruled out.
        EXPECT_NE(scanner->Scan(c.url.c_str()), SCAN_NO_RULES);
        scanner->Release();
    }

    ModuleHost host;
    // A directory under the rules file's name exists but cannot be read as a file.
    std::filesystem::create_directory(host.RulesPath());
    IPelorin* scanner = host.Create();
    ASSERT_NE(scanner, nullptr);
    EXPECT_EQ(scanner->Scan("http://a.test"), SCAN_NO_RULES);
    EXPECT_EQ(scanner->Scan("http://a.test"), SCAN_SAFE);
    scanner->Release();
}

// The rules file spoiled between an object's creation and its first scan:
// that object says so once and then allows every URL; a later object, once
// the file is good again, reads it. On Windows a file held unshared past the
// module's half second of retries counts as unreadable.
TEST(ModuleFailures, AFileSpoiledBeforeTheFirstScanIsReportedOnceAndALaterObjectWorks)
{
    // This file blocks every URL, so a safe answer below can only come from an object without
    // rules.
    const std::string good = RulesXml({}, {"*"}, {});
    const struct {
        const char* what;
        void (*spoil)(const std::string& path);
    } cases[] = {
        {"deleted", [](const std::string& path) { std::filesystem::remove(path); }},
        {"truncated",
         [](const std::string& path) {
             // Half the file leaves the XML unclosed.
             std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
         }},
        {"replaced by a directory",
         [](const std::string& path) {
             std::filesystem::remove(path);
             std::filesystem::create_directory(path);
         }},
#ifndef _WIN32
        {"replaced by a FIFO",
         [](const std::string& path) {
             std::filesystem::remove(path);
             // Opening a FIFO for reading normally blocks until a writer comes, and none does
             // here, so a module that opened it that way would hang the test.
             mkfifo(path.c_str(), 0600);
         }},
        {"replaced by a symlink loop",
         [](const std::string& path) {
             std::filesystem::remove(path);
             // The link points to itself, so following it can never reach a file.
             std::filesystem::create_symlink(path, path);
         }},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModuleHost host;
        host.WriteRules(good);
        IPelorin* spoiled = host.Create();
        c.spoil(host.RulesPath());
        EXPECT_EQ(spoiled->Scan("http://a.test/"), SCAN_NO_RULES);
        EXPECT_EQ(spoiled->Scan("http://a.test/"), SCAN_SAFE);
        // Clears whatever the case left behind, be it a file, directory, FIFO or link, and accepts
        // that nothing is there. Writing without this would fail on the directory and block on the
        // FIFO.
        std::filesystem::remove_all(host.RulesPath());
        host.WriteRules(good);
        IPelorin* later = host.Create();
        EXPECT_EQ(later->Scan("http://a.test/"), SCAN_PHISHING);
        later->Release();
        // The good file is back and blocks this URL, but the object that failed does not look
        // again.
        EXPECT_EQ(spoiled->Scan("http://a.test/"), SCAN_SAFE);
        spoiled->Release();
    }
}

// Made unreadable: on POSIX by its permissions, which bind root only once
// the scanning thread's file-system user is another; on Windows by a handle
// that shares nothing, held past the module's retries.
TEST(ModuleFailures, AFileMadeUnreadableBeforeTheFirstScanIsReportedOnce)
{
    ModuleHost host;
    host.WriteRules(RulesXml({}, {"*"}, {}));
    IPelorin* scanner = host.Create();
#ifdef _WIN32
    // A share mode of 0 refuses every other open until the handle is closed, which must happen
    // before the later object scans.
    const HANDLE held = CreateFileA(host.RulesPath().c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(scanner->Scan("http://a.test/"), SCAN_NO_RULES);
    CloseHandle(held);
#else
    constexpr uid_t kNobody = 65534;
    const uid_t user = geteuid();
    chmod(host.RulesPath().c_str(), 0);
    // Root ignores permission bits, so mode 0 alone would not stop it. Changing the file-system
    // user takes that privilege from this thread only, and the scan runs on the same thread. For
    // any other user the call changes nothing.
    setfsuid(user == 0 ? kNobody : user);
    EXPECT_EQ(scanner->Scan("http://a.test/"), SCAN_NO_RULES);
    // The user goes back first, because another user does not own the file and could not change
    // its mode.
    setfsuid(user);
    chmod(host.RulesPath().c_str(), 0600);
#endif
    EXPECT_EQ(scanner->Scan("http://a.test/"), SCAN_SAFE);
    scanner->Release();
    IPelorin* later = host.Create();
    EXPECT_EQ(later->Scan("http://a.test/"), SCAN_PHISHING);
    later->Release();
}

} // namespace
