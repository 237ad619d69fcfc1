// Fuzz target: the count that the rule store makes of a rules text before
// TinyXML parses it, against TinyXML itself. TinyXML links every node it has
// parsed into the tree, failed parses included, so the depth of the tree it
// leaves is the depth its recursion reached; RulesNesting must never answer
// less, or a file could overflow the stack it guards. Nor may the count of
// what the tree takes be less than the blocks TinyXML allocates, in this
// build's own way of laying them out: in the Windows builds they are drawn
// from an arena as the module draws them, and natively this program's
// operator new adds them up. With PELORIN_FUZZ_LOCALE set, the process takes
// that locale first (Turkish, or msvcrt's code page 1252), as a host may:
// neither reading may follow it.
#include <tinyxml.h>

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "fuzz_support.h"
#include "nesting.h"
#include "platform.h"
#include "rules_file.h"
#include "tree_size.h"

using namespace pelorin;

#ifndef _WIN32
namespace {
thread_local bool t_counting = false;
thread_local std::uint64_t t_blocks = 0;
} // namespace

// NOLINTBEGIN(cppcoreguidelines-no-malloc): this program's own allocator,
// every form of it, so that each block goes back the way it came. Never
// inlined, so that a tool that puts its own allocator in their place
// (valgrind) finds every call.
static void* Allocate(std::size_t size) noexcept
{
    if (t_counting) {
        const TreeCosts& costs = CostsOf(ThisRulesBuild());
        const std::uint64_t block =
            (size + costs.overhead + costs.align - 1) / costs.align * costs.align;
        t_blocks += block < costs.least ? costs.least : block;
    }
    return std::malloc(size != 0 ? size : 1);
}

__attribute__((noinline)) void* operator new(std::size_t size)
{
    void* block = Allocate(size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}
__attribute__((noinline)) void* operator new[](std::size_t size)
{
    return operator new(size);
}
__attribute__((noinline)) void* operator new(std::size_t size,
                                             const std::nothrow_t& /*tag*/) noexcept
{
    return Allocate(size);
}
__attribute__((noinline)) void* operator new[](std::size_t size,
                                               const std::nothrow_t& /*tag*/) noexcept
{
    return Allocate(size);
}
__attribute__((noinline)) void operator delete(void* block) noexcept
{
    std::free(block);
}
__attribute__((noinline)) void operator delete[](void* block) noexcept
{
    std::free(block);
}
__attribute__((noinline)) void operator delete(void* block, std::size_t /*size*/) noexcept
{
    std::free(block);
}
__attribute__((noinline)) void operator delete[](void* block, std::size_t /*size*/) noexcept
{
    std::free(block);
}
__attribute__((noinline)) void operator delete(void* block, const std::nothrow_t& /*tag*/) noexcept
{
    std::free(block);
}
__attribute__((noinline)) void operator delete[](void* block,
                                                 const std::nothrow_t& /*tag*/) noexcept
{
    std::free(block);
}
// NOLINTEND(cppcoreguidelines-no-malloc)
#endif

static std::size_t TreeDepth(const TiXmlNode* node)
{
    std::size_t deepest = 0;
    for (const TiXmlNode* child = node->FirstChild(); child != nullptr;
         child = child->NextSibling()) {
        const std::size_t depth = TreeDepth(child) + (child->ToElement() != nullptr ? 1 : 0);
        deepest = depth > deepest ? depth : deepest;
    }
    return deepest;
}

// What TinyXML makes of a text: how deep its tree goes, whether it failed,
// and the blocks it allocated.
struct Parsed {
    std::size_t depth;
    bool failed;
    std::uint64_t blocks;
};

static Parsed Parse(const RulesText& text)
{
#ifdef _WIN32
    PlatformArena arena{};
    fuzz::Expect(PlatformArenaTake(&arena, std::size_t{1} << 27), "no arena to parse in");
    Parsed parsed{};
    {
        // The document goes, strings and all, before the arena it drew from.
        TiXmlDocument doc;
        arena.drawing = true;
        doc.Parse(text.Data(), nullptr, TIXML_DEFAULT_ENCODING);
        arena.drawing = false;
        parsed = Parsed{TreeDepth(&doc), doc.Error(), 0};
    }
    fuzz::Expect(!arena.overflowed, "the parse passed the arena taken for it");
    for (int i = 0; i < arena.count; ++i) {
        parsed.blocks += arena.used[i];
    }
    PlatformArenaRelease(&arena);
    return parsed;
#else
    TiXmlDocument doc;
    t_blocks = 0;
    t_counting = true;
    doc.Parse(text.Data(), nullptr, TIXML_DEFAULT_ENCODING);
    t_counting = false;
    return Parsed{TreeDepth(&doc), doc.Error(), t_blocks};
#endif
}

static bool TakeLocale()
{
    const char* name = std::getenv("PELORIN_FUZZ_LOCALE");
    fuzz::Expect(name == nullptr || std::setlocale(LC_ALL, name) != nullptr,
                 "the locale in PELORIN_FUZZ_LOCALE cannot be set");
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool localeTaken = TakeLocale();
    (void)localeTaken;
    RulesText text;
    if (text.Read(fuzz::WriteRulesFile(reinterpret_cast<const char*>(data), size)) !=
        RULES_FILE_PARSED) {
        fuzz::Expect(size == 0, "cannot read the rules file");
        return 0;
    }
    const std::size_t unbounded = static_cast<std::size_t>(-2);
    const RulesTextShape shape = MeasureRulesText(text.Data(), text.Size(), unbounded, unbounded);
    // A file refused as one that TinyXML would read past its end is not
    // given to TinyXML.
    if (!shape.readsPastEnd) {
        const Parsed parsed = Parse(text);
        fuzz::Expect(shape.deepest >= parsed.depth, "RulesNesting counts less than TinyXML nests");
        // A parse that fails may have begun one more node than the count
        // saw; the arena has room for it.
        const TreeSize& tree = shape.tree;
        fuzz::Expect(parsed.blocks <= (parsed.failed ? ArenaBytes(tree, ThisRulesBuild())
                                                     : tree.blocks[ThisRulesBuild()]),
                     "the count of the tree is less than TinyXML allocates");
    }
    return 0;
}
