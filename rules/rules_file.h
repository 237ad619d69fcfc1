// The rules file "PelorinLib.DAT": the names it uses and the ways reading
// it can end, for the rule store and for tools that report on the file.
#ifndef PELORIN_RULES_FILE_H
#define PELORIN_RULES_FILE_H

#include <cstddef>

namespace pelorin {

constexpr char kAllowListName[] = "WriteList"; // intended spelling: not "WhiteList"
constexpr char kBlockListName[] = "BlackList";
constexpr char kSensitiveListName[] = "SensitivityList";
constexpr char kKeyAttribute[] = "Key";

// The sensitive-site list's choice of lookalike test: absent, "exact" or a
// value the module does not know all give the default same-length test, so a
// file that chooses "extended" still loads, unchanged in meaning, in a module
// that predates the attribute.
constexpr char kLookalikeAttribute[] = "Lookalike";
constexpr char kLookalikeExact[] = "exact";
constexpr char kLookalikeExtended[] = "extended";

enum LookalikeMode { LOOKALIKE_MODE_EXACT = 0, LOOKALIKE_MODE_EXTENDED = 1 };

// The mode a value of the attribute (null when absent) chooses. Values are
// case-sensitive, as names are.
LookalikeMode LookalikeModeOf(const char* value);

// Whether the module knows value: "exact" or "extended".
bool IsLookalikeValue(const char* value);

enum RulesFileStatus {
    RULES_FILE_PARSED = 0,
    RULES_FILE_CANNOT_OPEN = 1, // errno tells why
    RULES_FILE_CANNOT_READ = 2, // opened, but the first byte could not be read
    RULES_FILE_EMPTY = 3,
    RULES_FILE_NOT_PARSED = 4, // the parser's error tells why
    RULES_FILE_TOO_DEEP = 5    // refused before parsing: see rules/nesting.h
};

// The three lists, in the order the tools report them.
enum ListKind { LIST_ALLOW = 0, LIST_BLOCK = 1, LIST_SENSITIVE = 2 };
constexpr std::size_t kListCount = 3;
constexpr ListKind kListKinds[kListCount] = {LIST_ALLOW, LIST_BLOCK, LIST_SENSITIVE};

const char* ListElementName(ListKind kind); // "WriteList", ...
const char* ListRole(ListKind kind);        // "allow list", ...

} // namespace pelorin

#endif // PELORIN_RULES_FILE_H
