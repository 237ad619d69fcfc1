// What TinyXML's tree of a rules text takes, build by build, counted before
// the parse: the arena a parse reserves is sized from the text's own shape
// (its nodes and the bytes of their strings), not from its size alone, so
// that real files take about what their tree needs while the worst shapes
// are still covered. The count errs only towards too much.
#ifndef PELORIN_TREE_SIZE_H
#define PELORIN_TREE_SIZE_H

#include <cstddef>
#include <cstdint>

namespace pelorin {

// The builds of the module, whose trees differ in their node sizes and in
// how their allocator lays blocks out. A tool on any system can tell what
// each of them would take.
enum RulesBuild { BUILD_DLL_32 = 0, BUILD_DLL_64 = 1, BUILD_NATIVE = 2 };
constexpr std::size_t kRulesBuilds = 3;
constexpr RulesBuild kRulesBuildList[kRulesBuilds] = {BUILD_DLL_32, BUILD_DLL_64, BUILD_NATIVE};

// "32-bit DLL", "64-bit DLL", "Linux module".
const char* RulesBuildName(RulesBuild build);

// The build this code is compiled into.
constexpr RulesBuild ThisRulesBuild()
{
#ifdef _WIN32
    return sizeof(void*) < 8 ? BUILD_DLL_32 : BUILD_DLL_64;
#else
    return BUILD_NATIVE;
#endif
}

// The node kinds of TinyXML's tree, as a parse allocates them.
enum TreeNode {
    TREE_ELEMENT = 0,
    TREE_ATTRIBUTE = 1,
    TREE_TEXT = 2,
    TREE_COMMENT = 3,
    TREE_UNKNOWN = 4,
    TREE_DECLARATION = 5
};
constexpr std::size_t kTreeNodeKinds = 6;

// What one build's tree takes: each node kind's size, and the block the
// allocator hands out for a request (rounded up to align after overhead
// bytes of its own, and never smaller than least). Strings hold up to
// kTreeStringInline bytes inside their node, as the C++ library's strings do.
struct TreeCosts {
    std::size_t nodes[kTreeNodeKinds];
    std::size_t align;
    std::size_t overhead;
    std::size_t least;
    std::uint64_t budget; // the most a parse may take: its arena, or natively its heap
};
constexpr std::size_t kTreeStringInline = 15;

const TreeCosts& CostsOf(RulesBuild build);

// The arena that a parse of a counted text takes in each build: the blocks
// counted, and the largest of them, which must fit one piece of the arena.
struct TreeSize {
    std::uint64_t blocks[kRulesBuilds] = {};
    std::uint64_t largest[kRulesBuilds] = {};
};

// Counts what a parse allocates, as the reader of the text finds it.
class TreeMeter {
  public:
    void Node(TreeNode kind);
    // A string built a few bytes at a time up to length bytes, its buffer
    // doubled whenever it is full (the blocks it leaves behind count too).
    void Grown(std::uint64_t length);
    // A string given length bytes at once, or appended to one that held
    // fewer than kTreeStringInline.
    void Assigned(std::uint64_t length);
    // The same for a string that may have been given a shorter value
    // before: a buffer it outgrows doubles, to at most twice the length.
    void Reassigned(std::uint64_t length);
    const TreeSize& Size() const { return m_size; }

  private:
    void Add(RulesBuild build, std::uint64_t bytes);
    void Block(std::uint64_t bytes);
    TreeSize m_size;
};

// The arena that build reserves for a text of that size: the blocks with a
// margin, and room for the largest block in each piece should the arena
// come in pieces. Above CostsOf(build).budget, the build refuses the text.
std::uint64_t ArenaBytes(const TreeSize& size, RulesBuild build);

} // namespace pelorin

#endif // PELORIN_TREE_SIZE_H
