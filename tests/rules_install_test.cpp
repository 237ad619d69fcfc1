// pelorin-rules install, the update step: it replaces the file in place only
// with a copy the module has read, whole, and on every failure (a file that
// does not load, a destination that cannot be written, a full disk, a rename
// refused for good) says which step failed and leaves the file in place as
// it was, with nothing beside it. On Windows a rename refused while a reader
// holds the file is tried again, and the retries are counted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "file_replace.h"
#include "rules_tool/rules_install.h"
#include "rules_tool/tool_text.h"
#include "test_support.h"

#ifdef _WIN32
#include "platform_win32_calls.h"
#else
#include <fcntl.h>

#include <cerrno>

#include "platform_posix_calls.h"
#endif

namespace {

using pelorin::rules_tool::InstallResult;
using pelorin::rules_tool::InstallRules;
using pelorin::rules_tool::kExitLost;
using pelorin::rules_tool::kExitOk;
using pelorin::rules_tool::kExitUnreadable;
using pelorin_test::RulesXml;
using pelorin_test::TempDir;
using pelorin_test::WriteFile;

const std::string kOld = RulesXml({}, {"old.test"}, {});
const std::string kNew = RulesXml({"*.bank.test/*"}, {"new.test", "*evil*"}, {"bank.test"});
const std::string kUnparsed = "<R>";
const std::string kEmpty;

constexpr int kNoFault = -3;
constexpr int kReadOnly = -2;
constexpr int kDiskFull = -1;

std::string Content(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::set<std::string> Names(const TempDir& dir)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A system call that fails: a directory that refuses new files (as it does
// to any user but root), a full disk, or a rename refused for good; on
// Windows also a rename refused a few times while a reader holds the file.
#ifdef _WIN32
int g_refusals = 0;

BOOL WINAPI DiskFull(HANDLE /*file*/, LPCVOID /*buffer*/, DWORD /*size*/, LPDWORD written,
                     LPOVERLAPPED /*overlapped*/)
{
    *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

BOOL WINAPI NoPosixRename(HANDLE /*file*/, FILE_INFO_BY_HANDLE_CLASS /*type*/, LPVOID /*info*/,
                          DWORD /*size*/)
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// A reader that holds the file without sharing delete, where the system
// replaces no open file (Wine): replacing the file is refused, and so is
// moving it aside, g_refusals times.
BOOL WINAPI HeldByAReader(LPCSTR from, LPCSTR to, DWORD flags)
{
    const bool replacing = (flags & MOVEFILE_REPLACE_EXISTING) != 0 &&
                           GetFileAttributesA(to) != INVALID_FILE_ATTRIBUTES;
    const bool movingAside = std::string(to).find(".old-") != std::string::npos &&
                             std::string(from).find(".old-") == std::string::npos;
    if (replacing || (movingAside && g_refusals-- > 0)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return MoveFileExA(from, to, flags);
}

void WINAPI NoWait(DWORD /*milliseconds*/) {}

HANDLE WINAPI ReadOnly(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                       DWORD disposition, DWORD flags, HANDLE templateFile)
{
    if (disposition == CREATE_NEW) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileA(path, access, share, security, disposition, flags, templateFile);
}

class Fault {
  public:
    // refusals: how many renames a reader refuses; kReadOnly, kDiskFull,
    // or kNoFault.
    explicit Fault(int refusals)
    {
        if (refusals == kNoFault) {
            return;
        }
        g_refusals = refusals;
        pelorin::g_win32Calls.sleep = NoWait;
        pelorin::g_win32Calls.setFileInformationByHandle = NoPosixRename;
        if (refusals == kReadOnly) {
            pelorin::g_win32Calls.createFileA = ReadOnly;
        } else if (refusals == kDiskFull) {
            pelorin::g_win32Calls.writeFile = DiskFull;
        } else {
            pelorin::g_win32Calls.moveFileExA = HeldByAReader;
        }
    }
    ~Fault() { pelorin::g_win32Calls = m_saved; }
    Fault(const Fault&) = delete;
    Fault& operator=(const Fault&) = delete;

  private:
    const pelorin::Win32Calls m_saved = pelorin::g_win32Calls;
};
#else
int ReadOnly(const char* path, int flags, ...)
{
    if ((flags & O_CREAT) != 0) {
        errno = EACCES;
        return -1;
    }
    return open(path, flags); // the module's reads pass no mode
}

ssize_t DiskFull(int /*fd*/, const void* /*buffer*/, size_t /*size*/)
{
    errno = ENOSPC;
    return -1;
}

int RenameRefused(const char* /*from*/, const char* /*to*/)
{
    errno = EBUSY;
    return -1;
}

class Fault {
  public:
    // refusals: any number, a rename refused for good; kReadOnly, kDiskFull,
    // or kNoFault.
    explicit Fault(int refusals)
    {
        if (refusals == kNoFault) {
            return;
        }
        if (refusals == kReadOnly) {
            pelorin::g_posixCalls.open = ReadOnly;
        } else if (refusals == kDiskFull) {
            pelorin::g_posixCalls.write = DiskFull;
        } else {
            pelorin::g_posixCalls.rename = RenameRefused;
        }
    }
    ~Fault() { pelorin::g_posixCalls = m_saved; }
    Fault(const Fault&) = delete;
    Fault& operator=(const Fault&) = delete;

  private:
    const pelorin::PosixCalls m_saved = pelorin::g_posixCalls;
};
#endif

TEST(RulesInstall, ReplacesTheFileOnlyWithACopyTheModuleRead)
{
    const struct {
        const char* what;
        const char* source; // a name in the directory, or a path elsewhere
        const std::string* content;
        const char* destination;
        int fault;
        int status;
        const char* why; // what the failure's message names
    } cases[] = {
        {"a good file", "new.DAT", &kNew, "PelorinLib.DAT", kNoFault, kExitOk, ""},
        {"a missing file", "missing.DAT", nullptr, "PelorinLib.DAT", kNoFault, kExitUnreadable,
         "missing.DAT: "},
        {"a file that does not parse", "new.DAT", &kUnparsed, "PelorinLib.DAT", kNoFault, kExitLost,
         "the module cannot read this file"},
        {"an empty file", "new.DAT", &kEmpty, "PelorinLib.DAT", kNoFault, kExitLost,
         "the module cannot read this file"},
        {"a destination in no directory", "new.DAT", &kNew, "missing/PelorinLib.DAT", kNoFault,
         kExitUnreadable, "cannot write"},
        {"a directory that refuses new files", "new.DAT", &kNew, "PelorinLib.DAT", kReadOnly,
         kExitUnreadable, "cannot write"},
        {"a full disk", "new.DAT", &kNew, "PelorinLib.DAT", kDiskFull, kExitUnreadable,
         "cannot write"},
#ifdef _WIN32
        {"a rename refused for good", "new.DAT", &kNew, "PelorinLib.DAT",
         pelorin::kPlatformReplaceRetries + 1, kExitUnreadable, "cannot replace"},
#else
        {"a rename refused", "new.DAT", &kNew, "PelorinLib.DAT", 1, kExitUnreadable,
         "cannot replace"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string destination = dir.File(c.destination);
        WriteFile(dir.File("PelorinLib.DAT"), kOld);
        if (c.content != nullptr) {
            WriteFile(dir.File(c.source), *c.content);
        }
        const std::set<std::string> before = Names(dir);
        std::ostringstream out;
        std::ostringstream err;
        InstallResult result{};
        {
            const Fault fault(c.fault);
            result = InstallRules(dir.File(c.source), destination, out, err);
        }
        EXPECT_EQ(result.status, c.status) << err.str();
#ifdef _WIN32
        EXPECT_EQ(result.retries, c.fault > 0 ? pelorin::kPlatformReplaceRetries : 0);
#endif
        EXPECT_EQ(Names(dir), before) << "a copy left beside the file";
        EXPECT_EQ(Content(dir.File("PelorinLib.DAT")), c.status == kExitOk ? kNew : kOld);
        EXPECT_EQ(err.str().empty(), c.status == kExitOk) << err.str();
        if (c.status != kExitOk) {
            EXPECT_NE(err.str().find(c.why), std::string::npos) << err.str();
            EXPECT_NE(err.str().find("left as it was"), std::string::npos) << err.str();
        }
    }
}

#ifdef _WIN32
// Where the system has no rename with POSIX semantics and replaces no open
// file (Wine), the old file is moved aside while a reader that shares delete
// holds it, as the module does: that reader goes on reading the old bytes,
// and the old file goes once it is let go.
TEST(RulesInstall, AFileAReaderHoldsIsMovedAsideAndReplaced)
{
    TempDir dir;
    WriteFile(dir.File("PelorinLib.DAT"), kOld);
    WriteFile(dir.File("new.DAT"), kNew);
    const HANDLE reader = CreateFileA(dir.File("PelorinLib.DAT").c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    std::ostringstream out;
    std::ostringstream err;
    InstallResult result{};
    {
        const pelorin::Win32Calls saved = pelorin::g_win32Calls;
        pelorin::g_win32Calls.setFileInformationByHandle = NoPosixRename;
        result = InstallRules(dir.File("new.DAT"), dir.File("PelorinLib.DAT"), out, err);
        pelorin::g_win32Calls = saved;
    }
    EXPECT_EQ(result.status, kExitOk) << err.str();
    EXPECT_EQ(result.retries, 0);
    EXPECT_EQ(Content(dir.File("PelorinLib.DAT")), kNew);
    std::string held(kOld.size(), '\0');
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(reader, held.data(), static_cast<DWORD>(held.size()), &got, nullptr));
    EXPECT_EQ(held, kOld);
    CloseHandle(reader);
    EXPECT_EQ(Names(dir), (std::set<std::string>{"PelorinLib.DAT", "new.DAT"}));
}

// A reader that holds the file without sharing delete makes the rename
// wait: the retries are counted.
TEST(RulesInstall, ARenameRefusedWhileAReaderHoldsTheFileIsTriedAgain)
{
    TempDir dir;
    WriteFile(dir.File("PelorinLib.DAT"), kOld);
    WriteFile(dir.File("new.DAT"), kNew);
    std::ostringstream out;
    std::ostringstream err;
    InstallResult result{};
    {
        const Fault fault(3);
        result = InstallRules(dir.File("new.DAT"), dir.File("PelorinLib.DAT"), out, err);
    }
    EXPECT_EQ(result.status, kExitOk) << err.str();
    EXPECT_EQ(result.retries, 3);
    EXPECT_NE(out.str().find("3 retries"), std::string::npos) << out.str();
    EXPECT_EQ(Content(dir.File("PelorinLib.DAT")), kNew);
}
#endif

} // namespace
