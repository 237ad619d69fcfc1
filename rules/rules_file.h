// The rules file "PelorinLib.DAT": its names, and the steps of reading it
// that the rule store and the rules tool share, so that both see one file
// the same way.
#ifndef PELORIN_RULES_FILE_H
#define PELORIN_RULES_FILE_H

#include <tinyxml.h>

#include <cstdio>

constexpr char kAllowListName[] = "WriteList"; // intended spelling: not "WhiteList"
constexpr char kBlockListName[] = "BlackList";
constexpr char kSensitiveListName[] = "SensitivityList";
constexpr char kKeyAttribute[] = "Key";

enum RulesFileStatus {
    RULES_FILE_PARSED = 0,
    RULES_FILE_CANNOT_OPEN = 1, // errno tells why
    RULES_FILE_CANNOT_READ = 2, // opened, but the first byte could not be read
    RULES_FILE_EMPTY = 3,
    RULES_FILE_NOT_PARSED = 4, // doc's ErrorDesc, ErrorRow and ErrorCol tell why
    RULES_FILE_TOO_DEEP = 5    // refused before parsing: see rules/nesting.h
};

// Parses the file at path into doc. May throw what TinyXML's allocations
// throw; the rule store catches it.
RulesFileStatus LoadRulesDocument(const char* path, TiXmlDocument& doc);

// Parses the open file, read from its start, into doc, as LoadRulesDocument.
RulesFileStatus LoadRulesFile(std::FILE* file, TiXmlDocument& doc);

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
