// A load that finds no arena: in a 32-bit host whose address space
// something else has already taken, or takes right after the arena for the
// parse was had, and in either DLL when the arena cannot be had: the scan
// answers SCAN_NO_RULES, the host keeps running, and later objects work.
// The parse draws its tree from its arena in both DLLs.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PelorinLib.h"
#include "internal/rules_document.h"
#include "module_host.h"
#include "pelorin_impl.h"
#include "platform_win32_calls.h"
#include "test_support.h"

namespace {

using pelorin::g_win32Calls;
using pelorin::Win32Calls;

// Reserving a 64-bit address space would cost Wine a byte of its own for
// every page reserved (about 13 GB), and a 64-bit host does not run out of
// it.
constexpr bool kAddressSpaceCanBeTaken = sizeof(void*) < 8;
using pelorin_test::ModuleHost;
using pelorin_test::TempDir;

// Reserves every free range of the address space but spare bytes, in
// blocks as large as fit, and gives them back when it goes.
class AddressSpaceTaken {
  public:
    explicit AddressSpaceTaken(std::size_t spare)
    {
        m_blocks.reserve(1 << 16); // nothing may grow once the space is taken
        void* kept = VirtualAlloc(nullptr, spare, MEM_RESERVE, PAGE_NOACCESS);
        for (std::size_t size = std::size_t{1} << 30; size >= 65536; size /= 2) {
            void* block = nullptr;
            while (m_blocks.size() < m_blocks.capacity() &&
                   (block = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS)) != nullptr) {
                m_blocks.push_back(block);
            }
        }
        if (kept != nullptr) {
            VirtualFree(kept, 0, MEM_RELEASE);
        }
    }
    ~AddressSpaceTaken()
    {
        for (void* block : m_blocks) {
            VirtualFree(block, 0, MEM_RELEASE);
        }
    }
    AddressSpaceTaken(const AddressSpaceTaken&) = delete;
    AddressSpaceTaken& operator=(const AddressSpaceTaken&) = delete;

  private:
    std::vector<void*> m_blocks;
};

std::string ManyEntries(std::size_t count)
{
    std::string text = "<R><BlackList><E Key=\"phish.test\"/>";
    for (std::size_t i = 0; i < count; ++i) {
        text += "<E Key=\"http://phish.example/" + std::to_string(i) + "\"/>\n";
    }
    return text + "</BlackList></R>";
}

// A domain's entries as the importer writes them, for count domains.
std::string ManyDomains(std::size_t count)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Rules>\n<BlackList>\n";
    for (std::size_t i = 0; i < count; ++i) {
        const std::string host = "login-" + std::to_string(i) + ".phish-domain.example";
        for (const char* form : {"*://", "*://", "*://", "*.", "*.", "*."}) {
            text += "  <Rule Key=\"" + std::string(form) + host + "\"/>\n";
        }
    }
    return text + "</BlackList>\n</Rules>\n";
}

// The bytes that a parse drew from its arena.
std::size_t Drawn(const pelorin::PlatformArena& arena)
{
    std::size_t drawn = 0;
    for (int i = 0; i < arena.count; ++i) {
        drawn += arena.used[i];
    }
    return drawn;
}

TEST(MemoryExhaustion, ALoadOutOfAddressSpaceFailsAndLaterObjectsWork)
{
    if (!kAddressSpaceCanBeTaken) {
        GTEST_SKIP() << "a 64-bit address space is not taken";
    }
    ModuleHost host;
    for (std::size_t spare : {std::size_t{0}, std::size_t{4} << 20, std::size_t{16} << 20}) {
        // Bytes of their own each time, so that the starved object cannot
        // take the form the module holds from the round before.
        host.WriteRules(ManyEntries(100000) + "<!-- " + std::to_string(spare) + " -->");
        IPelorin* starved = host.Create();
        ASSERT_NE(starved, nullptr);
        {
            AddressSpaceTaken taken(spare);
            EXPECT_EQ(starved->Scan("http://phish.test"), SCAN_NO_RULES) << spare;
            EXPECT_EQ(starved->Scan("http://phish.test"), SCAN_SAFE) << spare;
        }
        starved->Release();
        IPelorin* later = host.Create();
        ASSERT_NE(later, nullptr);
        EXPECT_EQ(later->Scan("http://phish.test"), SCAN_PHISHING) << spare;
        later->Release();
    }
}

// This program's platform layer takes its module to be at name.
class ModuleNamed {
  public:
    explicit ModuleNamed(std::string name) : m_name(std::move(name))
    {
        s_name = &m_name;
        g_win32Calls.getModuleFileNameA = Name;
    }
    ~ModuleNamed() { g_win32Calls.getModuleFileNameA = m_saved; }
    ModuleNamed(const ModuleNamed&) = delete;
    ModuleNamed& operator=(const ModuleNamed&) = delete;

  private:
    static DWORD WINAPI Name(HMODULE /*module*/, LPSTR buffer, DWORD size)
    {
        if (s_name->size() >= size) {
            return 0;
        }
        s_name->copy(buffer, s_name->size());
        buffer[s_name->size()] = '\0';
        return static_cast<DWORD>(s_name->size());
    }

    static const std::string* s_name;
    const decltype(Win32Calls::getModuleFileNameA) m_saved = g_win32Calls.getModuleFileNameA;
    std::string m_name;
};

const std::string* ModuleNamed::s_name = nullptr;

// This program's platform layer as another host thread would leave it: arena
// asked for comes from a range held back for it, and the first request takes
// every other free range at once, so that nothing is left but the arena.
class NothingButTheArena {
  public:
    NothingButTheArena()
        : m_pool(static_cast<char*>(VirtualAlloc(nullptr, kPoolBytes, MEM_RESERVE, PAGE_NOACCESS)))
    {
        s_self = this;
        g_win32Calls.virtualAlloc = Take;
        g_win32Calls.virtualFree = Give;
    }
    ~NothingButTheArena()
    {
        g_win32Calls.virtualAlloc = m_saved.virtualAlloc;
        g_win32Calls.virtualFree = m_saved.virtualFree;
        m_taken.reset();
        VirtualFree(m_pool, 0, MEM_RELEASE);
        s_self = nullptr;
    }
    NothingButTheArena(const NothingButTheArena&) = delete;
    NothingButTheArena& operator=(const NothingButTheArena&) = delete;

    bool Took() const { return m_taken != nullptr; }

  private:
    static constexpr std::size_t kPoolBytes = std::size_t{256} << 20;

    static LPVOID WINAPI Take(LPVOID /*address*/, SIZE_T size, DWORD /*type*/, DWORD /*protect*/)
    {
        NothingButTheArena& self = *s_self;
        if (self.m_taken == nullptr) {
            self.m_taken = std::make_unique<AddressSpaceTaken>(0);
        }
        const std::size_t rounded = (size + 0xFFFF) & ~std::size_t{0xFFFF};
        if (self.m_pool == nullptr || kPoolBytes - self.m_used < rounded) {
            return nullptr;
        }
        void* range = VirtualAlloc(self.m_pool + self.m_used, size, MEM_COMMIT, PAGE_READWRITE);
        self.m_used += rounded;
        return range;
    }
    // The pool goes whole at the end.
    static BOOL WINAPI Give(LPVOID /*range*/, SIZE_T /*size*/, DWORD /*type*/) { return TRUE; }

    static NothingButTheArena* s_self;
    const Win32Calls m_saved = g_win32Calls;
    char* m_pool;
    std::size_t m_used = 0;
    std::unique_ptr<AddressSpaceTaken> m_taken;
};

NothingButTheArena* NothingButTheArena::s_self = nullptr;

// On a thread of its own, whose first throw would need heap: the parse has
// the arena it was promised, so nothing in it fails or throws.
TEST(MemoryExhaustion, ALoadWhoseArenaIsAllThatIsLeftFailsAndLaterObjectsWork)
{
    if (!kAddressSpaceCanBeTaken) {
        GTEST_SKIP() << "a 64-bit address space is not taken";
    }
    const TempDir dir;
    pelorin_test::WriteFile(dir.File("PelorinLib.DAT"), ManyEntries(100000));
    const ModuleNamed name(dir.File("PelorinLib.dll"));
    std::thread host([] {
        IPelorin* starved = pelorin::CreatePelorin();
        ASSERT_NE(starved, nullptr);
        {
            const NothingButTheArena arena;
            EXPECT_EQ(starved->Scan("http://phish.test"), SCAN_NO_RULES);
            EXPECT_TRUE(arena.Took());
        }
        EXPECT_EQ(starved->Scan("http://phish.test"), SCAN_SAFE);
        starved->Release();
    });
    host.join();
    IPelorin* later = pelorin::CreatePelorin();
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->Scan("http://phish.test"), SCAN_PHISHING);
    later->Release();
}

// This program's platform layer as it is when the system has no arena left
// to give a parse.
class NoArena {
  public:
    NoArena() { g_win32Calls.virtualAlloc = Refuse; }
    ~NoArena() { g_win32Calls.virtualAlloc = m_saved; }
    NoArena(const NoArena&) = delete;
    NoArena& operator=(const NoArena&) = delete;

  private:
    static LPVOID WINAPI Refuse(LPVOID /*address*/, SIZE_T /*size*/, DWORD /*type*/,
                                DWORD /*protect*/)
    {
        return nullptr;
    }

    const decltype(Win32Calls::virtualAlloc) m_saved = g_win32Calls.virtualAlloc;
};

TEST(MemoryExhaustion, ALoadWithoutArenaFailsAndLaterObjectsWork)
{
    const TempDir dir;
    pelorin_test::WriteFile(dir.File("PelorinLib.DAT"), ManyEntries(1000));
    const ModuleNamed name(dir.File("PelorinLib.dll"));
    IPelorin* starved = pelorin::CreatePelorin();
    ASSERT_NE(starved, nullptr);
    {
        const NoArena arena;
        EXPECT_EQ(starved->Scan("http://phish.test"), SCAN_NO_RULES);
    }
    EXPECT_EQ(starved->Scan("http://phish.test"), SCAN_SAFE);
    starved->Release();
    IPelorin* later = pelorin::CreatePelorin();
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->Scan("http://phish.test"), SCAN_PHISHING);
    later->Release();
}

// A parse that outgrows its arena, as one would were the count of its tree
// ever short, takes the rest from the heap and fails as for want of memory;
// the arena the count gives it is enough.
TEST(MemoryExhaustion, AParseThatOutgrowsItsArenaFailsCleanly)
{
    const TempDir dir;
    pelorin_test::WriteFile(dir.File("rules.xml"), ManyEntries(1000));
    pelorin::RulesText text;
    ASSERT_EQ(text.Read(dir.File("rules.xml").c_str()), pelorin::RULES_FILE_PARSED);
    {
        pelorin::RulesDocument doc;
        EXPECT_EQ(pelorin::ParseInArena(text, doc, 16384), pelorin::RULES_FILE_NO_MEMORY);
        EXPECT_TRUE(doc.arena.arena.overflowed);
    }
    pelorin::RulesDocument doc;
    EXPECT_EQ(pelorin::ParseRulesText(text, doc), pelorin::RULES_FILE_PARSED);
    EXPECT_FALSE(doc.arena.arena.overflowed);
}

// For the files that real lists make, the arena taken is close to what the
// parse draws from it: the count errs only towards too much, and by little.
TEST(MemoryExhaustion, TheArenaOfRealEntriesIsCloseToWhatTheParseDraws)
{
    const TempDir dir;
    for (const std::string& rules : {ManyEntries(20000), ManyDomains(5000)}) {
        pelorin_test::WriteFile(dir.File("rules.xml"), rules);
        pelorin::RulesDocument doc;
        pelorin::TreeSize tree;
        ASSERT_EQ(pelorin::LoadRulesDocument(dir.File("rules.xml").c_str(), doc, &tree),
                  pelorin::RULES_FILE_PARSED);
        const std::size_t drawn = Drawn(doc.arena.arena);
        const std::uint64_t taken = pelorin::ArenaBytes(tree, pelorin::ThisRulesBuild());
        EXPECT_LE(drawn, tree.blocks[pelorin::ThisRulesBuild()]);
        EXPECT_LE(static_cast<double>(taken), 1.5 * static_cast<double>(drawn));
    }
}

// Every node of the tree, and the text of an entry too long to be kept in
// its string, lie in the arena; what is allocated once the parse is done
// does not.
TEST(MemoryExhaustion, AParseDrawsItsTreeFromItsArena)
{
    const TempDir dir;
    pelorin_test::WriteFile(dir.File("rules.xml"), ManyEntries(1000));
    pelorin::RulesDocument doc;
    ASSERT_EQ(pelorin::LoadRulesDocument(dir.File("rules.xml").c_str(), doc),
              pelorin::RULES_FILE_PARSED);
    const pelorin::PlatformArena& arena = doc.arena.arena;
    const auto inArena = [&arena](const void* block) {
        for (int i = 0; i < arena.count; ++i) {
            const auto* start = static_cast<const char*>(arena.ranges[i]);
            if (block >= start && block < start + arena.sizes[i]) {
                return true;
            }
        }
        return false;
    };
    int nodes = 0;
    for (const TiXmlNode* node = doc.tree.RootElement()->FirstChild("BlackList")->FirstChild();
         node != nullptr; node = node->NextSibling()) {
        EXPECT_TRUE(inArena(node));
        EXPECT_TRUE(inArena(node->ToElement()->Attribute("Key")));
        ++nodes;
    }
    EXPECT_EQ(nodes, 1001);
    const std::unique_ptr<char[]> after(new char[64]);
    EXPECT_FALSE(inArena(after.get()));
}

} // namespace
