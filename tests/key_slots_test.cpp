// KeySlots: every value filed under a key is found, whatever the runs of
// slots look like, and keys that were never filed find nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "key_slots.h"
#include "test_random.h"

namespace {

using pelorin::KeySlots;

std::set<std::uint32_t> Found(const KeySlots& slots, std::uint64_t key)
{
    std::set<std::uint32_t> values;
    slots.Find(key, [&](std::uint32_t value) {
        values.insert(value);
        return true;
    });
    return values;
}

// Many values under one key make a run longer than the slots after its
// home, which spills past the last home; the keys filed after it must still
// be found behind it.
TEST(KeySlots, ARunOfOneKeyAndTheKeysAroundIt)
{
    pelorin_test::Random random(7);
    for (int round = 0; round < 20; ++round) {
        std::vector<KeySlots::Keyed> pairs;
        const std::uint64_t crowded = random.Next();
        for (std::uint32_t i = 0; i < 300; ++i) {
            pairs.push_back({crowded, i});
        }
        for (std::uint32_t i = 0; i < 100; ++i) {
            pairs.push_back({random.Next(), 1000 + i});
        }
        KeySlots slots;
        ASSERT_TRUE(slots.Build(pairs.data(), pairs.size()));
        EXPECT_EQ(Found(slots, crowded).size(), 300u);
        for (std::size_t i = 300; i < pairs.size(); ++i) {
            EXPECT_EQ(Found(slots, pairs[i].key), std::set<std::uint32_t>{pairs[i].value});
        }
        EXPECT_TRUE(Found(slots, random.Next()).empty());
    }
}

TEST(KeySlots, ManyKeysFoundAndAbsentOnesNot)
{
    pelorin_test::Random random(11);
    std::vector<KeySlots::Keyed> pairs;
    for (std::uint32_t i = 0; i < 20000; ++i) {
        pairs.push_back({random.Next(), i});
    }
    KeySlots slots;
    ASSERT_TRUE(slots.Build(pairs.data(), pairs.size()));
    std::size_t strays = 0;
    for (const KeySlots::Keyed& pair : pairs) {
        ASSERT_EQ(Found(slots, pair.key).count(pair.value), 1u);
        strays += Found(slots, random.Next()).size();
    }
    EXPECT_EQ(strays, 0u);
    // One slot a key and one in eight more, and a few that runs spill into.
    EXPECT_LE(slots.MemoryBytes(), 8 * (pairs.size() + pairs.size() / 8 + 65));
    KeySlots none;
    ASSERT_TRUE(none.Build(nullptr, 0));
    EXPECT_TRUE(Found(none, pairs[0].key).empty());
}

} // namespace
