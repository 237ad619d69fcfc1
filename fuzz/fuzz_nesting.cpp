// Fuzz target: RulesNesting against TinyXML itself. TinyXML links every
// node it has parsed into the tree, failed parses included, so the depth of
// the tree it leaves is the depth its recursion reached; RulesNesting must
// never answer less, or a file could overflow the stack it guards. With
// PELORIN_FUZZ_LOCALE set, the process takes that locale first (Turkish, or
// msvcrt's code page 1252), as a host may: neither reading may follow it.
#include <tinyxml.h>

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "nesting.h"
#include "rules_file.h"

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
    const std::size_t counted = RulesNesting(text.Data(), text.Size(), unbounded);
    // A file refused as one that TinyXML would read past its end is not
    // given to TinyXML.
    if (counted <= unbounded) {
        TiXmlDocument doc;
        doc.Parse(text.Data(), nullptr, TIXML_DEFAULT_ENCODING);
        fuzz::Expect(counted >= TreeDepth(&doc), "RulesNesting counts less than TinyXML nests");
    }
    return 0;
}
