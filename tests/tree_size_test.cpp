// What a rules text's tree takes, build by build: the arithmetic of the
// blocks that TinyXML's strings and nodes come in. That the count covers
// what TinyXML allocates is the fuzz target nesting's to check.
#include <gtest/gtest.h>

#include <cstdint>

#include "nesting.h"
#include "tree_size.h"

namespace {

using pelorin::BUILD_DLL_32;
using pelorin::BUILD_DLL_64;
using pelorin::BUILD_NATIVE;
using pelorin::TreeMeter;

struct StringCase {
    const char* name;
    void (TreeMeter::*add)(std::uint64_t);
    std::uint64_t length;
    std::uint64_t dll;    // blocks of 16 bytes, both DLLs
    std::uint64_t native; // glibc's: an 8-byte header, 16-byte steps, 32 at least
};

TEST(TreeSize, StringsTakeTheBlocksTheirBuffersGrowIn)
{
    const StringCase cases[] = {
        {"grown, inline", &TreeMeter::Grown, 15, 0, 0},
        {"grown past inline", &TreeMeter::Grown, 16, 32, 48},
        {"grown to the first buffer", &TreeMeter::Grown, 30, 32, 48},
        {"grown once more", &TreeMeter::Grown, 31, 32 + 64, 48 + 80},
        {"grown to 100", &TreeMeter::Grown, 100, 32 + 64 + 128, 48 + 80 + 144},
        {"assigned, inline", &TreeMeter::Assigned, 15, 0, 0},
        {"assigned, short", &TreeMeter::Assigned, 16, 32, 48},
        {"assigned, long", &TreeMeter::Assigned, 100, 112, 112},
        {"reassigned", &TreeMeter::Reassigned, 20, 48, 64},
    };
    for (const StringCase& c : cases) {
        TreeMeter meter;
        (meter.*c.add)(c.length);
        EXPECT_EQ(meter.Size().blocks[BUILD_DLL_32], c.dll) << c.name;
        EXPECT_EQ(meter.Size().blocks[BUILD_DLL_64], c.dll) << c.name;
        EXPECT_EQ(meter.Size().blocks[BUILD_NATIVE], c.native) << c.name;
    }
}

TEST(TreeSize, AnEntryTakesItsElementAttributeAndValue)
{
    const char text[] = "<Rule Key=\"http://phish.example/account/login\"/>";
    const pelorin::TreeSize tree = pelorin::MeasureRulesText(text, sizeof(text) - 1, 256, 64).tree;
    // The element and its attribute (the names fit their strings), and the
    // value's buffers of 31 and 61 bytes.
    EXPECT_EQ(tree.blocks[BUILD_DLL_32], 144U + 80 + 32 + 64);
    EXPECT_EQ(tree.blocks[BUILD_DLL_64], 224U + 112 + 32 + 64);
    EXPECT_EQ(tree.blocks[BUILD_NATIVE], 224U + 128 + 48 + 80);
    EXPECT_EQ(tree.largest[BUILD_DLL_64], 224U);
    // The arena adds a margin, an error's blocks and a largest block for
    // each of its pieces.
    EXPECT_GT(pelorin::ArenaBytes(tree, BUILD_DLL_64), tree.blocks[BUILD_DLL_64]);
}

} // namespace
