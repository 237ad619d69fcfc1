// Scan objects that share a prepared form: each answers by the bytes it read
// itself, whole, whatever other objects read, whenever they are released and
// however the file changes, through the update step too; a store on the
// same bytes takes the same form.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "PelorinLib.h"
#include "module_host.h"
#include "rules.h"
#include "rules_tool/rules_install.h"
#include "test_support.h"

using pelorin::CRules;

namespace {

using pelorin_test::ModuleHost;
using pelorin_test::RulesXml;
using pelorin_test::TempDir;
using pelorin_test::WriteFile;

struct Answer {
    int code;
    std::string rule;
    bool operator==(const Answer& other) const { return code == other.code && rule == other.rule; }
};
using Answers = std::vector<Answer>;

// URLs that the two files below answer differently at every stage.
const char* const kUrls[] = {
    "http://www.bank.test/login", "http://bank.test/login",
    "http://phish.test",          "http://a.evil.test/x",
    "http://g1obal.example/",     "http://examp1ebank.com/",
    "http://unknown.test/",       nullptr,
};

const std::string kFirst =
    RulesXml({"*.bank.test/*"}, {"phish.test", "*evil*"}, {"global.example"});
const std::string kSecond =
    RulesXml({"*.evil.test/*"}, {"bank.test/login", "*phish*"}, {"examplebank.com"});
// kFirst's lists in other bytes.
const std::string kFirstRewritten = kFirst + "<!-- the same lists -->\n";
const std::string kFirstGrown =
    RulesXml({"*.bank.test/*"}, {"phish.test", "*evil*", "unknown.test"}, {"global.example"});
const std::string kFirstShrunk = RulesXml({}, {"phish.test"}, {});

Answers AnswersOf(IPelorin* scanner)
{
    Answers answers;
    for (const char* url : kUrls) {
        const int code = scanner->Scan(url);
        answers.push_back({code, scanner->GetMatchedRule()});
    }
    return answers;
}

// The answers of the first object of a module of its own, after its
// LoadRules; content null: no rules file at all.
Answers FreshAnswers(const std::string* content)
{
    ModuleHost host;
    if (content != nullptr) {
        host.WriteRules(*content);
    }
    IPelorin* scanner = host.Create();
    EXPECT_EQ(scanner->LoadRules(), content != nullptr);
    Answers answers = AnswersOf(scanner);
    scanner->Release();
    return answers;
}

// Replaces the rules file whole, as an update does: no reader sees part of
// it. False when the system refused (Windows refuses while a reader has the
// file open).
bool ReplaceRules(const ModuleHost& host, const std::string& content)
{
    const std::string next = host.RulesPath() + ".next";
    WriteFile(next, content);
    std::error_code error;
    std::filesystem::rename(next, host.RulesPath(), error);
    return !error;
}

TEST(Sharing, FreshSharingAndOtherFileObjectsAnswerAlike)
{
    const Answers expected = FreshAnswers(&kFirst);
    ASSERT_NE(expected, FreshAnswers(&kSecond));
    ModuleHost host;
    host.WriteRules(kFirst);
    IPelorin* fresh = host.Create();
    ASSERT_TRUE(fresh->LoadRules());
    IPelorin* sharing = host.Create();
    host.WriteRules(kFirstRewritten);
    IPelorin* otherFile = host.Create();
    EXPECT_EQ(AnswersOf(fresh), expected);
    EXPECT_EQ(AnswersOf(sharing), expected);
    EXPECT_EQ(AnswersOf(otherFile), expected);
    // Releasing one object changes no other's answers.
    fresh->Release();
    EXPECT_EQ(AnswersOf(sharing), expected);
    otherFile->Release();
    EXPECT_EQ(AnswersOf(sharing), expected);
    sharing->Release();
}

TEST(Sharing, AChangedFileIsSeenByNewObjectsOnly)
{
    const struct {
        const char* name;
        const std::string* after; // null: the file is deleted
        bool replaced;            // renamed over the old one rather than rewritten
    } cases[] = {
        {"grown", &kFirstGrown, false}, {"shrunk", &kFirstShrunk, false},
        {"rewritten", &kSecond, false}, {"replaced", &kSecond, true},
        {"deleted", nullptr, false},
    };
    const Answers before = FreshAnswers(&kFirst);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleHost host;
        host.WriteRules(kFirst);
        IPelorin* old = host.Create();
        ASSERT_TRUE(old->LoadRules());
        if (c.after == nullptr) {
            std::filesystem::remove(host.RulesPath());
        } else if (c.replaced) {
            ASSERT_TRUE(ReplaceRules(host, *c.after));
        } else {
            host.WriteRules(*c.after);
        }
        IPelorin* later = host.Create();
        EXPECT_EQ(later->LoadRules(), c.after != nullptr);
        EXPECT_EQ(AnswersOf(later), FreshAnswers(c.after));
        EXPECT_EQ(AnswersOf(old), before);
        later->Release();
        EXPECT_EQ(AnswersOf(old), before);
        old->Release();
    }
}

// 16 threads create objects on one file, scan and release them, while a 17th
// rewrites the file with one of two contents of different lengths, again and
// again, in place (so that it grows and shrinks under a reader) and by
// renaming a new file over it: every object answers as one of the two, in
// full. A reader that came upon the file cut short fails its load whole, as
// for any file that cannot be parsed; so does one that Windows refuses to
// open while the file is renamed over. Windows also refuses to rename over
// a file that is open, and the file is then rewritten in place instead.
TEST(Sharing, ObjectsCreatedWhileTheFileIsRewrittenTakeOneContentWhole)
{
    constexpr int kThreads = 16;
    constexpr int kObjectsPerThread = 40;
    constexpr int kRewrites = 8;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    ASSERT_NE(kFirst.size(), kSecond.size());
    const Answers first = FreshAnswers(&kFirst);
    const Answers second = FreshAnswers(&kSecond);
    ModuleHost host;
    host.WriteRules(kFirst);
    std::atomic<int> running{kThreads};
    std::atomic<int> rewritten{0};
    std::atomic<int> mixed{0};
    std::atomic<int> seen[2] = {{0}, {0}};
    std::thread writer([&] {
        for (int n = 0; running.load() > 0; ++n) {
            const std::string& content = n % 2 == 0 ? kSecond : kFirst;
            try {
                if (n % 4 < 2 || !ReplaceRules(host, content)) {
                    host.WriteRules(content);
                }
                ++rewritten;
            } catch (const std::exception&) {
                // Refused while a reader had the file: the next round tries again.
            }
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> readers;
    readers.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        readers.emplace_back([&] {
            for (int n = 0; n < kObjectsPerThread || (rewritten.load() < kRewrites &&
                                                      std::chrono::steady_clock::now() < deadline);
                 ++n) {
                IPelorin* scanner = host.Factory()();
                if (scanner->LoadRules()) {
                    const Answers answers = AnswersOf(scanner);
                    seen[0] += answers == first ? 1 : 0;
                    seen[1] += answers == second ? 1 : 0;
                    mixed += answers != first && answers != second ? 1 : 0;
                }
                scanner->Release();
            }
            running.fetch_sub(1);
        });
    }
    for (std::thread& reader : readers) {
        reader.join();
    }
    writer.join();
    EXPECT_EQ(mixed.load(), 0);
    EXPECT_GT(seen[0].load(), 0);
    EXPECT_GT(seen[1].load(), 0);
}

// 16 threads make the first scans of one object and go on scanning it while
// a 17th renames one of two files over the rules file again and again: the
// object answers every URL from one of the two, the same one all along.
TEST(Sharing, OneObjectAnswersFromOneFileWhileTheFileIsReplaced)
{
    constexpr int kThreads = 16;
    constexpr int kRounds = 200;
    const Answers first = FreshAnswers(&kFirst);
    const Answers second = FreshAnswers(&kSecond);
    ModuleHost host;
    host.WriteRules(kFirst);
    IPelorin* scanner = host.Create();
    std::atomic<int> running{kThreads};
    std::atomic<int> unlikeFirst{0};
    std::atomic<int> unlikeSecond{0};
    std::thread writer([&] {
        for (int n = 0; running.load() > 0; ++n) {
            ReplaceRules(host, n % 2 == 0 ? kSecond : kFirst); // Windows may refuse
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> readers;
    readers.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        readers.emplace_back([&] {
            for (int n = 0; n < kRounds; ++n) {
                for (std::size_t u = 0; u < sizeof(kUrls) / sizeof(kUrls[0]); ++u) {
                    // The buffer is the object's, not this thread's: codes only.
                    const int code = scanner->Scan(kUrls[u]);
                    unlikeFirst += code != first[u].code ? 1 : 0;
                    unlikeSecond += code != second[u].code ? 1 : 0;
                }
            }
            running.fetch_sub(1);
        });
    }
    for (std::thread& reader : readers) {
        reader.join();
    }
    writer.join();
    scanner->Release();
    EXPECT_TRUE(unlikeFirst.load() == 0 || unlikeSecond.load() == 0)
        << unlikeFirst.load() << " answers unlike the first file's, " << unlikeSecond.load()
        << " unlike the second's";
}

// The shipped update step, run again and again while 8 threads make, load,
// scan and release objects without pause, so that one is always reading the
// file: every update lands (without a rename with POSIX semantics, as under
// Wine, by moving the old file aside), no object is left without rules, and
// each answers from one file whole.
TEST(Sharing, UpdatesThroughTheInstallStepLandWhileObjectsAreMade)
{
    constexpr int kThreads = 8;
    constexpr int kUpdates = 40;
    const Answers answers[2] = {FreshAnswers(&kFirst), FreshAnswers(&kSecond)};
    ModuleHost host;
    host.WriteRules(kFirst);
    TempDir sources;
    const std::string source[2] = {sources.File("first.DAT"), sources.File("second.DAT")};
    WriteFile(source[0], kFirst);
    WriteFile(source[1], kSecond);
    std::atomic<bool> running{true};
    std::atomic<int> objects{0};
    std::atomic<int> noRules{0};
    std::atomic<int> mixed{0};
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            while (running.load()) {
                IPelorin* scanner = host.Factory()();
                noRules += scanner->LoadRules() ? 0 : 1;
                const Answers seen = AnswersOf(scanner);
                scanner->Release();
                mixed += seen == answers[0] || seen == answers[1] ? 0 : 1;
                ++objects;
            }
        });
    }
    int landed = 0;
    for (int n = 0; n < kUpdates; ++n) {
        std::ostringstream out;
        std::ostringstream err;
        const auto result =
            pelorin::rules_tool::InstallRules(source[(n + 1) % 2], host.RulesPath(), out, err);
        landed += result.status == 0 ? 1 : 0;
        EXPECT_EQ(result.status, 0) << err.str();
    }
    running.store(false);
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(landed, kUpdates);
    EXPECT_GT(objects.load(), 0);
    EXPECT_EQ(noRules.load(), 0);
    EXPECT_EQ(mixed.load(), 0);
}

TEST(Sharing, StoresOnTheSameBytesShareOneForm)
{
    TempDir dir;
    const std::string path = dir.File("PelorinLib.DAT");
    WriteFile(path, kFirst);
    CRules first;
    CRules same;
    ASSERT_EQ(first.Load(path.c_str()), 1);
    ASSERT_EQ(same.Load(path.c_str()), 1);
    EXPECT_EQ(&first.BlockList(), &same.BlockList());
    WriteFile(path, kFirstRewritten);
    CRules other;
    ASSERT_EQ(other.Load(path.c_str()), 1);
    EXPECT_NE(&other.BlockList(), &first.BlockList());
    EXPECT_EQ(other.BlockList().Count(), first.BlockList().Count());
    // The file's first bytes again: the form held now is other's.
    WriteFile(path, kFirst);
    CRules again;
    ASSERT_EQ(again.Load(path.c_str()), 1);
    EXPECT_NE(&again.BlockList(), &other.BlockList());
    EXPECT_EQ(first.BlockList().Count(), 2U);
}

} // namespace
