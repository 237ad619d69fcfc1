// The steps of reading a rules file with TinyXML that the rule store and the
// inspection share, so that both see one file the same way. Private to the
// rules layer: TinyXML is on no other layer's include path.
#ifndef PELORIN_RULES_DOCUMENT_H
#define PELORIN_RULES_DOCUMENT_H

#include <tinyxml.h>

#include "platform.h"
#include "rule_list.h"
#include "rules_file.h"

namespace pelorin {

// The arena a parse draws from (PlatformArenaTake), given back when it goes.
struct ParseArena {
    ParseArena() = default;
    ~ParseArena() { PlatformArenaRelease(&arena); }
    ParseArena(const ParseArena&) = delete;
    ParseArena& operator=(const ParseArena&) = delete;

    PlatformArena arena{};
};

// A parsed rules file: TinyXML's tree and the arena it was parsed in, which
// goes after the tree, on the same thread.
struct RulesDocument {
    ParseArena arena;
    TiXmlDocument tree;
};

// Parses text into doc.tree (doc one not parsed before), unless a limit
// that TinyXML needs is passed (see nesting.h), or the thread's runtime
// state for a throw (PlatformPrepareThread) or the arena for the tree
// (kParseBytesPerByte for each byte of text) cannot be had: running out of
// memory inside TinyXML can only be told by a throw, and in the static
// Windows DLL a throw with the heap used up aborts the host. There TinyXML
// draws from that arena alone, so nothing it allocates can fail and nothing
// is thrown.
RulesFileStatus ParseRulesText(const RulesText& text, RulesDocument& doc);

// Reads the file at path and parses it into doc, as the rule store does.
RulesFileStatus LoadRulesDocument(const char* path, RulesDocument& doc);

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

// Fills list from the list node of name. 1 when that node was found, 0
// otherwise (list untouched then), -1 when memory ran out while filling it.
int ReadList(const char* name, RuleList& list, const TiXmlDocument* doc);

} // namespace pelorin

#endif // PELORIN_RULES_DOCUMENT_H
