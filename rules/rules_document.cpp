#include "internal/rules_document.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "nesting.h"
#include "platform.h"

namespace pelorin {

// TinyXML counts columns in an int, 4 for a tab; the size limit keeps that
// count from overflowing.
static_assert(kMaxRulesFileBytes < INT_MAX / 4, "TinyXML's column count could overflow");

// Each piece of a parse's arena holds the largest block the parse asks for:
// a string of the text grown to less than twice its length.
static_assert(kParseBytesPerByte / kPlatformArenaPieces > 2, "a string may not fit a piece");

namespace {

// TinyXML's LoadFile hands its parser the file with CR LF and a lone CR
// made LF, up to the first NUL; answers the length left. Every object reads
// the file, so the bytes before the first CR are skipped at memchr's speed.
std::size_t NormalizeLineEnds(char* text, std::size_t size)
{
    const void* nul = std::memchr(text, '\0', size);
    const char* end = nul != nullptr ? static_cast<const char*>(nul) : text + size;
    void* cr = std::memchr(text, '\r', static_cast<std::size_t>(end - text));
    char* write = cr != nullptr ? static_cast<char*>(cr) : text + (end - text);
    const char* read = write;
    while (read != end) {
        if (*read == '\r') {
            *write++ = '\n';
            read += read + 1 != end && read[1] == '\n' ? 2 : 1;
        } else {
            *write++ = *read++;
        }
    }
    *write = '\0';
    return static_cast<std::size_t>(write - text);
}

RulesFileStatus FromPlatform(PlatformReadStatus status)
{
    switch (status) {
    case PLATFORM_READ_CANNOT_OPEN:
        return RULES_FILE_CANNOT_OPEN;
    case PLATFORM_READ_CANNOT_READ:
        return RULES_FILE_CANNOT_READ;
    case PLATFORM_READ_TOO_LARGE:
        return RULES_FILE_TOO_LARGE;
    case PLATFORM_READ_NO_MEMORY:
        return RULES_FILE_NO_MEMORY;
    case PLATFORM_READ_DONE:
        break;
    }
    return RULES_FILE_PARSED;
}

} // namespace

bool RulesText::SameAs(const RulesText& other) const
{
    return Size() == other.Size() && std::memcmp(Data(), other.Data(), Size()) == 0;
}

void RulesText::Clear()
{
    std::free(m_bytes.data);
    m_bytes = PlatformFileBytes{};
}

RulesFileStatus RulesText::Read(const char* path)
{
    Clear();
    const PlatformReadStatus status = PlatformReadPlainFile(path, kMaxRulesFileBytes, &m_bytes);
    if (status != PLATFORM_READ_DONE) {
        return FromPlatform(status);
    }
    if (m_bytes.size == 0) {
        Clear();
        return RULES_FILE_EMPTY;
    }
    m_bytes.size = NormalizeLineEnds(m_bytes.data, m_bytes.size);
    return RULES_FILE_PARSED;
}

RulesFileStatus ParseRulesText(const RulesText& text, RulesDocument& doc)
{
    const RulesTextShape shape =
        MeasureRulesText(text.Data(), text.Size(), kMaxRulesNesting, kMaxRulesAttributes);
    if (shape.readsPastEnd) {
        return RULES_FILE_READS_PAST_END;
    }
    if (shape.deepest > kMaxRulesNesting) {
        return RULES_FILE_TOO_DEEP;
    }
    if (shape.mostAttributes > kMaxRulesAttributes) {
        return RULES_FILE_TOO_MANY_ATTRIBUTES;
    }
    PlatformArena& arena = doc.arena.arena;
    if (!PlatformPrepareThread() || !PlatformArenaTake(&arena, text.Size() * kParseBytesPerByte)) {
        return RULES_FILE_NO_MEMORY;
    }
    arena.drawing = true;
    doc.tree.Parse(text.Data(), nullptr, TIXML_DEFAULT_ENCODING);
    arena.drawing = false;
    return doc.tree.Error() ? RULES_FILE_NOT_PARSED : RULES_FILE_PARSED;
}

RulesFileStatus LoadRulesDocument(const char* path, RulesDocument& doc)
{
    RulesText text;
    const RulesFileStatus status = text.Read(path);
    return status != RULES_FILE_PARSED ? status : ParseRulesText(text, doc);
}

const TiXmlNode* FindListNode(const TiXmlDocument& doc, const char* name)
{
    const TiXmlElement* root = doc.RootElement();
    return root != nullptr ? root->FirstChild(name) : nullptr;
}

const char* LookalikeValue(const TiXmlDocument& doc)
{
    const TiXmlNode* node = FindListNode(doc, kSensitiveListName);
    const TiXmlElement* list = node != nullptr ? node->ToElement() : nullptr;
    return list != nullptr ? list->Attribute(kLookalikeAttribute) : nullptr;
}

LookalikeMode LookalikeModeOf(const char* value)
{
    if (value != nullptr && std::strcmp(value, kLookalikeExtended) == 0) {
        return LOOKALIKE_MODE_EXTENDED;
    }
    return value != nullptr && std::strcmp(value, kLookalikeBroad) == 0 ? LOOKALIKE_MODE_BROAD
                                                                        : LOOKALIKE_MODE_EXACT;
}

bool IsLookalikeValue(const char* value)
{
    return value != nullptr && (std::strcmp(value, kLookalikeExact) == 0 ||
                                std::strcmp(value, kLookalikeExtended) == 0 ||
                                std::strcmp(value, kLookalikeBroad) == 0);
}

int ReadBroadOptions(const TiXmlDocument& doc, RuleList& ownSuffixes, RuleList& keywords,
                     bool& otherSuffix)
{
    ownSuffixes.Clear();
    keywords.Clear();
    otherSuffix = false;
    const TiXmlNode* node = FindListNode(doc, kSensitiveListName);
    const TiXmlElement* list = node != nullptr ? node->ToElement() : nullptr;
    if (list == nullptr) {
        return 0;
    }
    const char* other = list->Attribute(kOtherSuffixAttribute);
    otherSuffix = other != nullptr && std::strcmp(other, kOtherSuffixOn) == 0;
    bool anySuffixes = false;
    for (const TiXmlElement* e = list->FirstChildElement(); e != nullptr;
         e = e->NextSiblingElement()) {
        anySuffixes =
            anySuffixes || (EntryKey(*e) != nullptr && e->Attribute(kSuffixesAttribute) != nullptr);
    }
    for (const TiXmlElement* e = list->FirstChildElement(); e != nullptr;
         e = e->NextSiblingElement()) {
        const char* word = e->Attribute(kKeywordAttribute);
        if (std::strcmp(e->Value(), kKeywordElement) == 0 && word != nullptr &&
            !keywords.Append(word)) {
            return -1;
        }
        // One value for each entry, in list order, only when some entry has one.
        const char* suffixes = e->Attribute(kSuffixesAttribute);
        if (anySuffixes && EntryKey(*e) != nullptr &&
            !ownSuffixes.Append(suffixes != nullptr ? suffixes : "")) {
            return -1;
        }
    }
    return 1;
}

int ReadList(const char* name, RuleList& list, const TiXmlDocument* doc)
{
    if (doc == nullptr || name == nullptr) {
        return 0;
    }
    const TiXmlNode* listNode = FindListNode(*doc, name);
    if (listNode == nullptr) {
        return 0;
    }
    list.Clear();
    for (const TiXmlElement* entry = listNode->FirstChildElement(); entry != nullptr;
         entry = entry->NextSiblingElement()) {
        const char* key = EntryKey(*entry);
        if (key != nullptr && !list.Append(key)) {
            // Memory short: a list cut short would silently drop rules, so the
            // whole load fails instead.
            return -1;
        }
    }
    return 1;
}

} // namespace pelorin
