// The steps of reading a rules file with TinyXML that the rule store and the
// inspection share, so that both see one file the same way. Private to the
// rules layer: TinyXML is on no other layer's include path.
#ifndef PELORIN_RULES_DOCUMENT_H
#define PELORIN_RULES_DOCUMENT_H

#include <tinyxml.h>

#include "platform.h"
#include "pod_array.h"
#include "rule_list.h"
#include "rules_file.h"
#include "tree_size.h"

namespace pelorin {

// The arena a parse draws from (PlatformArenaTake), and its share of the
// process's budget for parses, both given back when it goes.
struct ParseArena {
    ParseArena() = default;
    ~ParseArena();
    ParseArena(const ParseArena&) = delete;
    ParseArena& operator=(const ParseArena&) = delete;

    // Takes bytes of the budget that this build's parses share in the
    // process, waiting while parses on other threads hold too much of it
    // to leave them, then the arena itself. False when the arena cannot
    // be had; bytes are at most the build's budget.
    bool Take(std::size_t bytes);

    PlatformArena arena{};
    std::size_t budgeted = 0;
};

// A parsed rules file: TinyXML's tree and the arena it was parsed in, which
// goes after the tree, on the same thread.
struct RulesDocument {
    ParseArena arena;
    TiXmlDocument tree;
};

// Parses text into doc.tree (doc one not parsed before), unless a limit
// that TinyXML needs is passed (see nesting.h), its tree would take more
// than the build's budget, or the thread's runtime state for a throw
// (PlatformPrepareThread) or the arena for the tree (ArenaBytes of what
// the text's count found) cannot be had: running out of memory inside
// TinyXML can only be told by a throw, and in the static Windows DLL a
// throw with the heap used up aborts the host. There TinyXML draws from that
// arena alone, so nothing it allocates can fail and nothing is thrown; were
// the count ever short, what passes the arena comes from the heap and the
// parse fails as for want of memory. When tree is given, it receives the
// count, once the text is within the limits that it needs.
RulesFileStatus ParseRulesText(const RulesText& text, RulesDocument& doc, TreeSize* tree = nullptr);

// The parse of ParseRulesText once the text is within its limits, in an
// arena of bytes (at most the build's budget), whatever the text needs.
RulesFileStatus ParseInArena(const RulesText& text, RulesDocument& doc, std::size_t bytes);

// Reads the file at path and parses it into doc, as the rule store does.
RulesFileStatus LoadRulesDocument(const char* path, RulesDocument& doc, TreeSize* tree = nullptr);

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

// The value of a host entry's "Host", or null when element is no host
// entry: it has "Key", or no "Host".
inline const char* EntryHost(const TiXmlElement& element)
{
    return EntryKey(element) == nullptr ? element.Attribute(kHostAttribute) : nullptr;
}

// The value of the sensitive-site list's "Lookalike" attribute; null when
// the list node is absent, not an element or has no such attribute.
const char* LookalikeValue(const TiXmlDocument& doc);

// Reads what the broad test takes from the sensitive-site list besides its
// entries: each entry's own suffixes, in list order ("" where it has none;
// the list stays empty when no entry has any), the file's keywords and
// whether the other-suffix kind is on. 1 when the list element was found, 0
// otherwise (all empty then), -1 when memory ran out.
int ReadBroadOptions(const TiXmlDocument& doc, RuleList& ownSuffixes, RuleList& keywords,
                     bool& otherSuffix);

// Fills list from the list node of name, with its host entries when it is
// the allow or the block list, and lines, when given, with the line of each
// entry's element. 1 when that node was found, 0 otherwise (list untouched
// then), -1 when memory ran out while filling them.
int ReadList(const char* name, RuleList& list, const TiXmlDocument* doc,
             PodArray<int>* lines = nullptr);

} // namespace pelorin

#endif // PELORIN_RULES_DOCUMENT_H
