/*
 * Turns a rules file into a TinyXML document within set limits, then reads the lists and options
 * out of it. RulesText::Read normalises the line ends, ParseRulesText measures the text and
 * refuses what passes a limit, and ParseInArena parses it in memory reserved beforehand. The
 * parses of the process share one byte budget, g_parseBytesHeld, so a parse may wait for others to
 * end. ReadList and ReadBroadOptions work on the finished document and answer 1 for read, 0 for no
 * such list and -1 for short memory.
 */
#include "internal/rules_document.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "nesting.h"
#include "platform.h"

namespace pelorin {

// TinyXML counts columns in an int, 4 for a tab; the size limit keeps that
// count from overflowing.
static_assert(kMaxRulesFileBytes <= INT_MAX / 4, "TinyXML's column count could overflow");

namespace {

// The arena bytes that the parses of this process hold, at most the build's
// budget between them: 32-bit hosts have one address space for all of
// their objects' parses.
std::atomic<std::size_t> g_parseBytesHeld{0};

std::size_t ParseBudget()
{
    return static_cast<std::size_t>(CostsOf(ThisRulesBuild()).budget);
}

// How long a parse that would pass the budget waits before it looks again.
constexpr unsigned kBudgetWaitMilliseconds = 1;

// TinyXML's LoadFile hands its parser the file with CR LF and a lone CR
// made LF, up to the first NUL; answers the length left. Every object reads
// the file, so the bytes before the first CR are skipped at memchr's speed.
std::size_t NormalizeLineEnds(char* text, std::size_t size)
{
    const void* nul = std::memchr(text, '\0', size);
    const char* end = nul != nullptr ? static_cast<const char*>(nul) : text + size;
    void* cr = std::memchr(text, '\r', static_cast<std::size_t>(end - text));
    // Without a CR, write starts at the end, the loop does nothing and only the closing NUL is
    // stored, which needs one byte of room past size. Otherwise the text is rewritten in place:
    // write cannot pass read, as each step writes one byte and reads one or two. The 6 bytes "a CR
    // LF b CR c" become the 5 bytes "a LF b LF c".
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
    // The file has been read but not yet parsed; callers test for this value before they go on.
    return RULES_FILE_PARSED;
}

} // namespace

bool RulesText::SameAs(const RulesText& other) const
{
    // Both texts have had their line ends normalised, so files that differ only in CR LF against
    // LF count as the same.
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

ParseArena::~ParseArena()
{
    PlatformArenaRelease(&arena);
    // Given back after the arena is released, so that the count does not drop while the memory is
    // still held.
    g_parseBytesHeld.fetch_sub(budgeted, std::memory_order_acq_rel);
}

bool ParseArena::Take(std::size_t bytes)
{
    std::size_t held = g_parseBytesHeld.load(std::memory_order_acquire);
    // A failed exchange puts the current count into held, so the next round tests it afresh.
    for (;;) {
        // bytes must not exceed the budget, or the subtraction would wrap round; ParseRulesText
        // checks this first. With a budget of 100 and bytes of 30, a held count of 70 goes through
        // and 71 waits.
        if (held > ParseBudget() - bytes) {
            // Parses on other threads hold the rest: they end, and give it back.
            PlatformSleep(kBudgetWaitMilliseconds);
            held = g_parseBytesHeld.load(std::memory_order_acquire);
        } else if (g_parseBytesHeld.compare_exchange_weak(held, held + bytes,
                                                          std::memory_order_acq_rel)) {
            break;
        }
    }
    // Recorded before the arena is taken, so that the destructor gives the bytes back even when
    // taking it fails.
    budgeted = bytes;
    return PlatformArenaTake(&arena, bytes);
}

RulesFileStatus ParseRulesText(const RulesText& text, RulesDocument& doc, TreeSize* tree)
{
    const RulesTextShape shape =
        MeasureRulesText(text.Data(), text.Size(), kMaxRulesNesting, kMaxRulesAttributes);
    // Measuring stops once a limit is passed, so shape.tree can be relied on only after these
    // three checks.
    if (shape.readsPastEnd) {
        return RULES_FILE_READS_PAST_END;
    }
    if (shape.deepest > kMaxRulesNesting) {
        return RULES_FILE_TOO_DEEP;
    }
    if (shape.mostAttributes > kMaxRulesAttributes) {
        return RULES_FILE_TOO_MANY_ATTRIBUTES;
    }
    if (tree != nullptr) {
        *tree = shape.tree;
    }
    const std::uint64_t bytes = ArenaBytes(shape.tree, ThisRulesBuild());
    // Compared in 64 bits, before the cast that could cut the number short where size_t has 32.
    if (bytes > ParseBudget()) {
        return RULES_FILE_OVER_BUDGET;
    }
    return ParseInArena(text, doc, static_cast<std::size_t>(bytes));
}

RulesFileStatus ParseInArena(const RulesText& text, RulesDocument& doc, std::size_t bytes)
{
    PlatformArena& arena = doc.arena.arena;
    if (!PlatformPrepareThread() || !doc.arena.Take(bytes)) {
        return RULES_FILE_NO_MEMORY;
    }
    arena.drawing = true;
    doc.tree.Parse(text.Data(), nullptr, TIXML_DEFAULT_ENCODING);
    arena.drawing = false;
    // Tested before the document's own error, so that a parse that outgrew its arena is reported
    // as short memory, not as bad markup.
    if (arena.overflowed) {
        return RULES_FILE_NO_MEMORY;
    }
    return doc.tree.Error() ? RULES_FILE_NOT_PARSED : RULES_FILE_PARSED;
}

RulesFileStatus LoadRulesDocument(const char* path, RulesDocument& doc, TreeSize* tree)
{
    RulesText text;
    const RulesFileStatus status = text.Read(path);
    return status != RULES_FILE_PARSED ? status : ParseRulesText(text, doc, tree);
}

const TiXmlNode* FindListNode(const TiXmlDocument& doc, const char* name)
{
    const TiXmlElement* root = doc.RootElement();
    return root != nullptr ? root->FirstChild(name) : nullptr;
}

const char* LookalikeValue(const TiXmlDocument& doc)
{
    const TiXmlNode* node = FindListNode(doc, kSensitiveListName);
    // TinyXML finds children by value, and a comment's value is its text, so the node found need
    // not be an element.
    const TiXmlElement* list = node != nullptr ? node->ToElement() : nullptr;
    return list != nullptr ? list->Attribute(kLookalikeAttribute) : nullptr;
}

LookalikeMode LookalikeModeOf(const char* value)
{
    if (value != nullptr && std::strcmp(value, kLookalikeExtended) == 0) {
        return LOOKALIKE_MODE_EXTENDED;
    }
    // A missing or unknown value gives the exact test; case counts.
    return value != nullptr && std::strcmp(value, kLookalikeBroad) == 0 ? LOOKALIKE_MODE_BROAD
                                                                        : LOOKALIKE_MODE_EXACT;
}

bool ListReadsHosts(const char* name)
{
    return std::strcmp(name, kAllowListName) == 0 || std::strcmp(name, kBlockListName) == 0;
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
        // The same EntryKey test as in ReadList keeps value i beside entry i of the sensitive
        // list. If only the second of three entries has suffixes, the values are "", its own, "";
        // if none has, ownSuffixes stays empty.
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

int ReadList(const char* name, RuleList& list, const TiXmlDocument* doc, PodArray<int>* lines)
{
    if (doc == nullptr || name == nullptr) {
        return 0;
    }
    const TiXmlNode* listNode = FindListNode(*doc, name);
    if (listNode == nullptr) {
        // Here list keeps what it held before, whereas a list node without entries empties it.
        return 0;
    }
    list.Clear();
    if (lines != nullptr) {
        lines->Clear();
    }
    const bool hosts = ListReadsHosts(name);
    for (const TiXmlElement* entry = listNode->FirstChildElement(); entry != nullptr;
         entry = entry->NextSiblingElement()) {
        const char* key = EntryKey(*entry);
        const char* host = hosts ? EntryHost(*entry) : nullptr;
        // Memory short: a list cut short would silently drop rules, so the
        // whole load fails instead.
        if ((key != nullptr && !list.Append(key)) || (host != nullptr && !list.AppendHost(host))) {
            return -1;
        }
        const int line = entry->Row();
        // One row for each element that gave a key or a host, and just one when it gave both.
        if (lines != nullptr && (key != nullptr || host != nullptr) && !lines->Append(&line, 1)) {
            return -1;
        }
    }
    return 1;
}

} // namespace pelorin
