// The rules file "PelorinLib.DAT": its names, and the steps of reading it
// that the rule store and the rules tool share, so that both see one file
// the same way.
#ifndef PELORIN_RULES_FILE_H
#define PELORIN_RULES_FILE_H

#include <tinyxml.h>

#include <cstddef>

#include "platform/platform.h"

constexpr char kAllowListName[] = "WriteList"; // intended spelling: not "WhiteList"
constexpr char kBlockListName[] = "BlackList";
constexpr char kSensitiveListName[] = "SensitivityList";
constexpr char kKeyAttribute[] = "Key";

// The heap that TinyXML's tree takes per byte of file, at most: measured at
// its worst (an empty element "<a/>", or "<>", every few bytes) as 40 bytes
// in the 32-bit DLL and 57 natively, with room to spare.
constexpr std::size_t kParseBytesPerByte = sizeof(void*) < 8 ? 48 : 64;

// What one parse may take at most: in a 32-bit process, half of its 2 GB.
constexpr std::size_t kParseBudget = (std::size_t{1} << 30) * (sizeof(void*) < 8 ? 1 : 4);

// The largest rules file read, whatever it holds: a larger one is refused
// unread. A million real entries take about 35 MB; the 32-bit DLL takes
// about a fifth of that size.
constexpr std::size_t kMaxRulesFileBytes = kParseBudget / kParseBytesPerByte;

enum RulesFileStatus {
    RULES_FILE_PARSED = 0,
    RULES_FILE_CANNOT_OPEN = 1, // missing, not allowed, or not an ordinary file; errno may tell
    RULES_FILE_CANNOT_READ = 2, // opened, but a read failed
    RULES_FILE_EMPTY = 3,
    RULES_FILE_NOT_PARSED = 4, // doc's ErrorDesc, ErrorRow and ErrorCol tell why
    // Refused before parsing, as TinyXML could not parse them safely:
    RULES_FILE_TOO_DEEP = 5,            // nested deeper than kMaxRulesNesting
    RULES_FILE_TOO_LARGE = 6,           // more than kMaxRulesFileBytes: refused unread
    RULES_FILE_TOO_MANY_ATTRIBUTES = 7, // an element with more than kMaxRulesAttributes
    RULES_FILE_READS_PAST_END = 8,      // see RulesTextShape
    // Not enough memory to read the file, or the room its parse would take.
    RULES_FILE_NO_MEMORY = 9
};

// A rules file read whole, once, as TinyXML parses it: its line ends made LF
// (CR LF and a lone CR, as TinyXML's LoadFile does), and cut at its first
// NUL, where TinyXML's text ends. Two files with the same text parse alike.
class RulesText {
  public:
    RulesText() = default;
    ~RulesText() { Clear(); }
    RulesText(const RulesText&) = delete;
    RulesText& operator=(const RulesText&) = delete;

    // Size() bytes, then a NUL; "" while nothing is held.
    const char* Data() const { return m_bytes.data != nullptr ? m_bytes.data : ""; }
    std::size_t Size() const { return m_bytes.size; }
    bool SameAs(const RulesText& other) const;
    void Clear();

    // Reads the file at path into this text, replacing what it held:
    // RULES_FILE_PARSED once read (parsing is ParseRulesText's), and on
    // failure the text holds nothing.
    RulesFileStatus Read(const char* path);

  private:
    PlatformFileBytes m_bytes{};
};

// Parses text into doc, unless a limit that TinyXML needs is passed (see
// rules/nesting.h) or the room for its tree (kParseBytesPerByte for each
// byte of text) is not free now: running out of memory inside TinyXML can
// only be told by a throw, and the first throw on a thread of the static
// 32-bit DLL itself needs heap. May still throw what TinyXML's allocations
// throw, should another thread take the room meanwhile; the rule store
// catches it.
RulesFileStatus ParseRulesText(const RulesText& text, TiXmlDocument& doc);

// Reads the file at path and parses it into doc, as the rule store does.
RulesFileStatus LoadRulesDocument(const char* path, TiXmlDocument& doc);

// The list node of name: the first child of the root, of any kind, whose
// value is name, so a comment whose text is the name is found before a later
// element of that name. Null when there is no root or no such child.
const TiXmlNode* FindListNode(const TiXmlDocument& doc, const char* name);

// The entry that an element child of a list node gives: its "Key" value, or
// null when it has none.
inline const char* EntryKey(const TiXmlElement& element)
{
    return element.Attribute(kKeyAttribute);
}

#endif // PELORIN_RULES_FILE_H
