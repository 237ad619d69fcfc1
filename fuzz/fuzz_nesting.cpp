// Fuzz target: RulesNesting against TinyXML itself. TinyXML links every
// node it has parsed into the tree, failed parses included, so the depth of
// the tree it leaves is the depth its recursion reached; RulesNesting must
// never answer less, or a file could overflow the stack it guards.
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz_support.h"
#include "nesting.h"

using namespace pelorin;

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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* file =
        std::fopen(fuzz::WriteRulesFile(reinterpret_cast<const char*>(data), size), "rb");
    fuzz::Expect(file != nullptr, "cannot open the rules file");
    const std::size_t unbounded = static_cast<std::size_t>(-2);
    const std::size_t counted = RulesNesting(file, unbounded);
    // A file refused as one that TinyXML would read past its end is not
    // given to TinyXML.
    TiXmlDocument doc;
    if (counted <= unbounded && std::fseek(file, 0, SEEK_SET) == 0 && size != 0) {
        doc.LoadFile(file);
        fuzz::Expect(counted >= TreeDepth(&doc), "RulesNesting counts less than TinyXML nests");
    }
    std::fclose(file);
    return 0;
}
