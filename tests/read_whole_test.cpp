// One read of a whole file: the loop both platforms share, fed by a fake
// read, and the real read of a file as the rule store makes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform.h"
#include "read_whole.h"
#include "rules_file.h"
#include "test_support.h"

using namespace pelorin;

namespace {

using pelorin_test::TempDir;
using pelorin_test::WriteFile;

// A file whose content may differ from the size it states, read in pieces of
// at most piece bytes, failing once failAt bytes are read.
struct FakeFile {
    std::string content;
    std::size_t piece;
    // Compared with the bytes already handed out, so 0 fails the first call and the largest size_t
    // never fails.
    std::size_t failAt;
    std::size_t at = 0;

    // Answers as POSIX read does: the number of bytes given, 0 at the end of the content, -1 on
    // failure.
    long long operator()(char* into, std::size_t most)
    {
        if (at >= failAt) {
            return -1;
        }
        // The smallest of what is left, the room offered and the piece size. With "hello", pieces
        // of 2 and room enough, the calls return 2, 2, 1 and then 0.
        std::size_t got = content.size() - at;
        got = got < most ? got : most;
        got = got < piece ? got : piece;
        content.copy(into, got, at);
        at += got;
        return static_cast<long long>(got);
    }
};

// The stated size is only a hint: content may be shorter or longer and is still taken whole. The
// limit is what binds: 10,000 bytes pass a limit of 10,000 and fail one of 9,999, and a stated 101
// over a limit of 100 is refused even though the content is empty.
TEST(ReadWhole, TakesTheFileAsFarAsItGoesWithinTheLimit)
{
    const std::size_t none = static_cast<std::size_t>(-1);
    const std::string big(10000, 'x');
    struct Case {
        const char* what;
        std::uint64_t stated;
        std::string content;
        std::size_t piece;
        std::size_t failAt;
        std::size_t limit;
        PlatformReadStatus status;
    } const cases[] = {
        {"as stated", 5, "hello", 2, none, 100, PLATFORM_READ_DONE},
        {"stating nothing, as /proc does", 0, big, 3000, none, 20000, PLATFORM_READ_DONE},
        {"longer than stated", 3, big, 4096, none, 20000, PLATFORM_READ_DONE},
        {"shorter than stated", 20, "short", 4096, none, 100, PLATFORM_READ_DONE},
        {"exactly at the limit", 0, big, 4096, none, big.size(), PLATFORM_READ_DONE},
        {"stating more than the limit", 101, "", 1, none, 100, PLATFORM_READ_TOO_LARGE},
        {"running past the limit", 0, big, 4096, none, big.size() - 1, PLATFORM_READ_TOO_LARGE},
        {"endless, stating nothing", 0, std::string(1 << 20, '\0'), 4096, none, 5000,
         PLATFORM_READ_TOO_LARGE},
        {"failing at once", 5, "hello", 2, 0, 100, PLATFORM_READ_CANNOT_READ},
        {"failing midway", 0, big, 1000, 5000, 20000, PLATFORM_READ_CANNOT_READ},
    };
    for (const Case& c : cases) {
        FakeFile file{c.content, c.piece, c.failAt};
        PlatformFileBytes bytes{nullptr, 0};
        EXPECT_EQ(PlatformReadWhole(c.stated, c.limit, file, &bytes), c.status) << c.what;
        // On success the caller owns the block and must free it; a NUL follows the content and is
        // not counted in size. On any other status data stays null, which free accepts, so one
        // call below serves both.
        if (c.status == PLATFORM_READ_DONE) {
            ASSERT_NE(bytes.data, nullptr) << c.what;
            EXPECT_EQ(std::string(bytes.data, bytes.size), c.content) << c.what;
            EXPECT_EQ(bytes.data[bytes.size], '\0') << c.what;
        } else {
            EXPECT_EQ(bytes.data, nullptr) << c.what;
        }
        std::free(bytes.data);
    }
}

// CR LF and a lone CR each become one LF, and the text ends at the first NUL. In the first row LF,
// CR, CR LF after the c give three line ends. Rows holding a NUL state their length, since a plain
// literal would be cut there.
TEST(ReadWhole, RulesTextIsWhatTinyXmlParses)
{
    struct Case {
        std::string content;
        std::string text;
    } const cases[] = {
        {"a\r\nb\rc\n\r\r\nd", "a\nb\nc\n\n\nd"},
        {std::string("<R/>\0<a>", 8), "<R/>"},
        {"\r", "\n"},
        {"no line ends", "no line ends"},
        {"ends with CR LF\r\n", "ends with CR LF\n"},
        {std::string("<R/>\0\r\n", 7), "<R/>"},
        {std::string("a\r\nb\0\r", 6), "a\nb"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        WriteFile(dir.File("PelorinLib.DAT"), c.content);
        RulesText text;
        ASSERT_EQ(text.Read(dir.File("PelorinLib.DAT").c_str()), RULES_FILE_PARSED);
        EXPECT_EQ(std::string(text.Data(), text.Size()), c.text);
        // A second, separate read of the unchanged file must compare equal to the first.
        RulesText again;
        ASSERT_EQ(again.Read(dir.File("PelorinLib.DAT").c_str()), RULES_FILE_PARSED);
        EXPECT_TRUE(text.SameAs(again));
    }
    WriteFile(dir.File("PelorinLib.DAT"), "");
    // An empty file has a status of its own, while a directory and a missing file both count as
    // files that cannot be opened.
    RulesText text;
    EXPECT_EQ(text.Read(dir.File("PelorinLib.DAT").c_str()), RULES_FILE_EMPTY);
    EXPECT_EQ(text.Read(dir.Path().string().c_str()), RULES_FILE_CANNOT_OPEN);
    EXPECT_EQ(text.Read(dir.File("missing").c_str()), RULES_FILE_CANNOT_OPEN);
    EXPECT_EQ(text.Size(), 0U);
}

} // namespace
