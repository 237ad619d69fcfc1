// The node sizes and allocators of each build, and the arithmetic of a
// parse's blocks.
#include "tree_size.h"

#include <tinyxml.h>

#include <cstddef>
#include <string>

#include "platform.h"

namespace pelorin {

namespace {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// Each build's TinyXML node sizes, as its compiler lays the classes out
// (checked below in the build itself). The DLLs draw blocks from their
// arena rounded to kPlatformArenaAlign; natively glibc's malloc adds
// its 8-byte header, rounds to 16 and hands out at least 32. The 32-bit
// DLL may take half of its 2 GB address space; the 64-bit builds what the
// densest file of 64 MiB takes, the largest they read before the tree was
// counted.
constexpr TreeCosts kCosts[kRulesBuilds] = {
    {{140, 76, 68, 64, 64, 136}, 16, 0, 0, 1 * kGiB},
    {{216, 112, 112, 104, 104, 200}, 16, 0, 0, 6 * kGiB},
    {{216, 112, 112, 104, 104, 200}, 16, 8, 32, 6 * kGiB},
};

constexpr const TreeCosts& kThisBuild = kCosts[ThisRulesBuild()];
static_assert(kThisBuild.nodes[TREE_ELEMENT] == sizeof(TiXmlElement) &&
                  kThisBuild.nodes[TREE_ATTRIBUTE] == sizeof(TiXmlAttribute) &&
                  kThisBuild.nodes[TREE_TEXT] == sizeof(TiXmlText) &&
                  kThisBuild.nodes[TREE_COMMENT] == sizeof(TiXmlComment) &&
                  kThisBuild.nodes[TREE_UNKNOWN] == sizeof(TiXmlUnknown) &&
                  kThisBuild.nodes[TREE_DECLARATION] == sizeof(TiXmlDeclaration),
              "this build's TinyXML nodes have the sizes the count uses");
#ifdef _WIN32
static_assert(kThisBuild.align == kPlatformArenaAlign, "the arena's blocks are so aligned");
#endif
static_assert(sizeof(std::string) > kTreeStringInline, "strings hold a few bytes inline");

// The share of the counted blocks added as a margin, and what an error
// allocates before it ends a parse: one more attribute, and its message.
constexpr std::uint64_t kMarginShare = 16;
constexpr std::uint64_t kErrorBytes = 4096;

// A string's first buffer of its own, once its inline bytes are full.
constexpr std::uint64_t kFirstBuffer = 2 * kTreeStringInline;

std::uint64_t BlockOf(const TreeCosts& costs, std::uint64_t bytes)
{
    const std::uint64_t rounded =
        (bytes + costs.overhead + costs.align - 1) / costs.align * costs.align;
    return rounded < costs.least ? costs.least : rounded;
}

} // namespace

const char* RulesBuildName(RulesBuild build)
{
    switch (build) {
    case BUILD_DLL_32:
        return "32-bit DLL";
    case BUILD_DLL_64:
        return "64-bit DLL";
    case BUILD_NATIVE:
        break;
    }
    return "Linux module";
}

const TreeCosts& CostsOf(RulesBuild build)
{
    return kCosts[build];
}

void TreeMeter::Add(RulesBuild build, std::uint64_t bytes)
{
    const std::uint64_t block = BlockOf(kCosts[build], bytes);
    m_size.blocks[build] += block;
    m_size.largest[build] = block > m_size.largest[build] ? block : m_size.largest[build];
}

void TreeMeter::Block(std::uint64_t bytes)
{
    for (RulesBuild build : kRulesBuildList) {
        Add(build, bytes);
    }
}

void TreeMeter::Node(TreeNode kind)
{
    for (RulesBuild build : kRulesBuildList) {
        Add(build, kCosts[build].nodes[kind]);
    }
}

void TreeMeter::Grown(std::uint64_t length)
{
    if (length <= kTreeStringInline) {
        return;
    }
    // The buffer doubles from the first one until it holds the string,
    // each with room for the NUL.
    for (std::uint64_t capacity = kFirstBuffer;; capacity *= 2) {
        Block(capacity + 1);
        if (capacity >= length) {
            return;
        }
    }
}

void TreeMeter::Assigned(std::uint64_t length)
{
    if (length > kTreeStringInline) {
        Block((length > kFirstBuffer ? length : kFirstBuffer) + 1);
    }
}

void TreeMeter::Reassigned(std::uint64_t length)
{
    Assigned(2 * length);
}

std::uint64_t ArenaBytes(const TreeSize& size, RulesBuild build)
{
    const std::uint64_t blocks = size.blocks[build];
    return blocks + blocks / kMarginShare + kErrorBytes +
           static_cast<std::uint64_t>(kPlatformArenaPieces) * size.largest[build];
}

} // namespace pelorin
