// A load that runs out of address space, in a 32-bit host whose address
// space something else has already taken: the scan answers SCAN_NO_RULES,
// the host keeps running, and later objects work.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PelorinLib.h"
#include "module_host.h"

namespace {

using pelorin_test::ModuleHost;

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

TEST(MemoryExhaustion, ALoadOutOfAddressSpaceFailsAndLaterObjectsWork)
{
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

} // namespace
