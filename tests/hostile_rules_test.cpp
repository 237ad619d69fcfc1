// Rules files made to break a parser or stall a host: whatever the file
// holds, the host gets a plain answer, and a file the module refuses is
// answered as one that cannot be parsed. Natively each load runs on a
// thread with a 1 MB stack; the Windows test program is linked with a 1 MB
// stack reserve, as Microsoft's linker gives.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "PelorinLib.h"
#include "hostile_inputs.h"
#include "module_host.h"
#include "rules.h"
#include "test_support.h"

#ifdef _WIN32
#include "platform_win32_calls.h"
#else
#include <pthread.h>

#include "platform_posix_calls.h"
#endif

using namespace pelorin;

namespace {

using pelorin_test::HostileInputs;
using pelorin_test::ModuleHost;
using pelorin_test::Repeat;
using pelorin_test::TempDir;
using pelorin_test::WriteFile;

template <typename Body> void OnHostStack(Body body)
{
#ifdef _WIN32
    body();
#else
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 1 << 20);
    pthread_t thread;
    const auto run = [](void* argument) -> void* {
        (*static_cast<Body*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, &body), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
#endif
}

struct Answers {
    int first;
    int later;
};

Answers ScanTwice(ModuleHost& host)
{
    Answers answers{-1, -1};
    IPelorin* scanner = host.Create();
    if (scanner != nullptr) {
        OnHostStack([&] {
            answers.first = scanner->Scan("http://phish.test");
            answers.later = scanner->Scan("http://phish.test");
        });
        scanner->Release();
    }
    return answers;
}

// Sets the C runtime's locale for one scope, as a host may.
class LocaleSet {
  public:
    explicit LocaleSet(const char* name) : m_set(name != nullptr)
    {
        if (m_set) {
            EXPECT_NE(std::setlocale(LC_ALL, name), nullptr) << name;
        }
    }
    ~LocaleSet()
    {
        if (m_set) {
            std::setlocale(LC_ALL, "C");
        }
    }
    LocaleSet(const LocaleSet&) = delete;
    LocaleSet& operator=(const LocaleSet&) = delete;

  private:
    bool m_set;
};

// One test per input: each is large, and runs alone under valgrind.
class HostileInput : public testing::TestWithParam<std::size_t> {};

TEST_P(HostileInput, GetsItsAnswer)
{
    const pelorin_test::HostileInput& input = HostileInputs()[GetParam()];
    ModuleHost host;
    input.write(host.RulesPath());
    const LocaleSet locale(input.locale);
    const Answers answers = ScanTwice(host);
    EXPECT_EQ(answers.first, input.firstCode) << input.name;
    EXPECT_EQ(answers.later, input.laterCode) << input.name;
}

INSTANTIATE_TEST_SUITE_P(HostileRules, HostileInput,
                         testing::Range(std::size_t{0}, HostileInputs().size()));

const std::string kUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const std::string kList = "<R><BlackList><E Key=\"phish.test\"/></BlackList></R>";

TEST(HostileRules, TextsTinyXmlMisreadsGetAPlainAnswer)
{
    struct Case {
        const char* what;
        std::string content;
        int firstCode;
    } const cases[] = {
        {"100,000 unclosed levels", Repeat("<a>", 100000), SCAN_NO_RULES},
        {"levels hidden from a naive count in a quoted value",
         "<R a=\"</R></R>\"><BlackList><E Key=\"phish.test\"/></BlackList></R>", SCAN_PHISHING},
        // TinyXML loops for ever on the lead byte 0xEF followed by a zero byte.
        {"0xEF then zero", "<R>\xEF" + std::string(1, '\0') + "</R>", SCAN_NO_RULES},
        {"0xEF then zero, UTF-8", kUtf8 + "<R>\xEF" + std::string(1, '\0') + "</R>", SCAN_NO_RULES},
        // TinyXML asserts on a declaration cut after white space; the module
        // reads it as a document without elements.
        {"declaration cut after white space", "<?xml \n\t ", SCAN_SAFE},
        // TinyXML reads a UTF-8 sequence whole, past the end of its text.
        {"UTF-8 sequence cut by the end", kUtf8 + "<R><BlackList>\xF0", SCAN_NO_RULES},
        {"UTF-8 text after the root", kUtf8 + kList + "\xF0", SCAN_PHISHING},
        {"a Latin-1 entry",
         kUtf8 + "<R><BlackList><E Key=\"phish.test\"/><E Key=\"\xE9t\xE9\"/>"
                 "</BlackList></R>",
         SCAN_PHISHING},
    };
    for (const Case& c : cases) {
        ModuleHost host;
        host.WriteRules(c.content);
        const Answers answers = ScanTwice(host);
        EXPECT_EQ(answers.first, c.firstCode) << c.what;
        EXPECT_EQ(answers.later, c.firstCode == SCAN_NO_RULES ? SCAN_SAFE : c.firstCode) << c.what;
    }
}

TEST(HostileRules, FilesThatCannotBeReadAreNoRulesFiles)
{
    TempDir dir;
    WriteFile(dir.File("plain"), "x");
    // A path through a file that is not a directory, and (on Linux) a file
    // that opens but fails on every read. A directory is refused too (see
    // Module.HostileRulesFilesNeverBreakTheHost).
    const std::string paths[] = {dir.File("plain/PelorinLib.DAT"), "/proc/self/mem"};
    for (const std::string& path : paths) {
        CRules rules;
        EXPECT_EQ(rules.Load(path.c_str()), 0) << path;
        EXPECT_TRUE(rules.IsLoaded()) << path;
    }
}

// The file is rewritten once its first read has returned: spaces that
// passed the check become 100,000 levels. Only what was read is parsed.
std::string g_rewrittenPath;

void RewriteAfterReading()
{
    WriteFile(g_rewrittenPath, Repeat("<a>", 100000) + "<R/>" + std::string(1000000, ' '));
}

#ifdef _WIN32
BOOL WINAPI ReadThenRewrite(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read,
                            LPOVERLAPPED overlapped)
{
    const BOOL result = ReadFile(file, buffer, size, read, overlapped);
    RewriteAfterReading();
    return result;
}
#else
ssize_t ReadThenRewrite(int fd, void* buffer, size_t size)
{
    const ssize_t result = read(fd, buffer, size);
    RewriteAfterReading();
    return result;
}
#endif

TEST(HostileRules, AFileRewrittenWhileReadIsParsedAsRead)
{
    TempDir dir;
    g_rewrittenPath = dir.File("PelorinLib.DAT");
    WriteFile(g_rewrittenPath, std::string(300000, ' ') + "<R/>" + std::string(1000000, ' '));
#ifdef _WIN32
    const Win32Calls saved = g_win32Calls;
    g_win32Calls.readFile = ReadThenRewrite;
#else
    const PosixCalls saved = g_posixCalls;
    g_posixCalls.read = ReadThenRewrite;
#endif
    int loaded = -1;
    OnHostStack([&] {
        CRules rules;
        loaded = rules.Load(g_rewrittenPath.c_str());
    });
#ifdef _WIN32
    g_win32Calls = saved;
#else
    g_posixCalls = saved;
#endif
    EXPECT_EQ(loaded, 1);
}

} // namespace
