// The rules file "PelorinLib.DAT": the names it uses and the ways reading
// it can end, for the rule store and for tools that report on the file.
#ifndef PELORIN_RULES_FILE_H
#define PELORIN_RULES_FILE_H

#include <cstddef>

#include "platform.h"

namespace pelorin {

constexpr char kAllowListName[] = "WriteList"; // intended spelling: not "WhiteList"
constexpr char kBlockListName[] = "BlackList";
constexpr char kSensitiveListName[] = "SensitivityList";
constexpr char kKeyAttribute[] = "Key";
// A host entry of the allow or the block list: an element with "Host" and
// no "Key" (one with both is a "Key" entry, as modules that predate host
// entries read it, and they skip one without "Key").
constexpr char kHostAttribute[] = "Host";

// Whether the list of name reads host entries: the allow and the block list.
bool ListReadsHosts(const char* name);

// The sensitive-site list's choice of lookalike test: absent, "exact" or a
// value the module does not know all give the default same-length test, so a
// file that chooses "extended" or "broad" still loads, unchanged in meaning,
// in a module that predates the attribute.
constexpr char kLookalikeAttribute[] = "Lookalike";
constexpr char kLookalikeExact[] = "exact";
constexpr char kLookalikeExtended[] = "extended";
constexpr char kLookalikeBroad[] = "broad";

enum LookalikeMode {
    LOOKALIKE_MODE_EXACT = 0,
    LOOKALIKE_MODE_EXTENDED = 1,
    LOOKALIKE_MODE_BROAD = 2
};

// What the broad test reads besides the entries, all of which older modules
// ignore: the list's OtherSuffix="on" turns on the other-suffix kind; an
// entry's Suffixes="de co.uk" names public suffixes under which its name is
// its own site; an element <Keyword Word="claim"/> of the list (it has no
// "Key", so it is no entry) adds a keyword.
constexpr char kOtherSuffixAttribute[] = "OtherSuffix";
constexpr char kOtherSuffixOn[] = "on";
constexpr char kSuffixesAttribute[] = "Suffixes";
constexpr char kKeywordElement[] = "Keyword";
constexpr char kKeywordAttribute[] = "Word";

// The mode a value of the attribute (null when absent) chooses. Values are
// case-sensitive, as names are.
LookalikeMode LookalikeModeOf(const char* value);

// Whether the module knows value: "exact", "extended" or "broad".
bool IsLookalikeValue(const char* value);

// The largest rules file read, in every build, whatever it holds: a larger
// one is refused unread. TinyXML counts a line's columns in an int, four for
// a tab, which a larger file could overflow. What a file's tree takes is
// counted before the parse, against each build's budget (tree_size.h).
constexpr std::size_t kMaxRulesFileBytes = (std::size_t{1} << 29) - 1;

enum RulesFileStatus {
    RULES_FILE_PARSED = 0,
    RULES_FILE_CANNOT_OPEN = 1, // missing, not allowed, or not an ordinary file; errno may tell
    RULES_FILE_CANNOT_READ = 2, // opened, but a read failed
    RULES_FILE_EMPTY = 3,
    RULES_FILE_NOT_PARSED = 4, // the parser's error tells why
    // Refused before parsing, as TinyXML could not parse them safely:
    RULES_FILE_TOO_DEEP = 5,            // nested deeper than kMaxRulesNesting
    RULES_FILE_TOO_LARGE = 6,           // more than kMaxRulesFileBytes: refused unread
    RULES_FILE_TOO_MANY_ATTRIBUTES = 7, // an element with more than kMaxRulesAttributes
    RULES_FILE_READS_PAST_END = 8,      // see RulesTextShape
    // Not enough memory to read the file, or the arena its parse would take.
    RULES_FILE_NO_MEMORY = 9,
    // Its tree would take more than the build's budget: refused unparsed.
    RULES_FILE_OVER_BUDGET = 10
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

// The three lists, in the order the tools report them.
enum ListKind { LIST_ALLOW = 0, LIST_BLOCK = 1, LIST_SENSITIVE = 2 };
constexpr std::size_t kListCount = 3;
constexpr ListKind kListKinds[kListCount] = {LIST_ALLOW, LIST_BLOCK, LIST_SENSITIVE};

const char* ListElementName(ListKind kind); // "WriteList", ...
const char* ListRole(ListKind kind);        // "allow list", ...

} // namespace pelorin

#endif // PELORIN_RULES_FILE_H
