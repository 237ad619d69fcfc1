// A rules file as it is written, for the people who maintain it: each entry
// with its line, and every place where the module reads other than what is
// written. Builds strings and may throw what their allocations throw: for
// tools, never for the scan object.
#ifndef PELORIN_RULES_FINDINGS_H
#define PELORIN_RULES_FINDINGS_H

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "rules_file.h"
#include "tree_size.h"

namespace pelorin {

enum Severity {
    SEVERITY_WARNING = 0,    // read, but likely not what was meant
    SEVERITY_LOST = 1,       // written in the file, but not read by the module
    SEVERITY_UNREADABLE = 2, // the module cannot read the file at all
    SEVERITY_ERROR = 3,      // read as written, but it defeats the lists' purpose
    SEVERITY_NOTE = 4        // read as meant, and worth knowing: a cost, a spare entry
};
constexpr int kSeverityCount = 5;

const char* SeverityName(Severity severity);

struct Finding {
    Severity severity = SEVERITY_WARNING;
    std::string code; // a stable name for scripts, such as "key-case"
    int line = 0;     // 1-based; 0 when the finding has no place
    int column = 0;
    std::string message; // names and values in it are the file's bytes, unescaped
};

struct WrittenEntry {
    std::string value;
    int line = 0;
    int column = 0;    // of the entry's element
    bool host = false; // a host entry: "Host" without "Key"
};
using WrittenLists = std::array<std::vector<WrittenEntry>, kListCount>;

struct RulesInspection {
    RulesFileStatus status = RULES_FILE_CANNOT_OPEN; // errno tells why, right after
    std::string parseError;                          // RULES_FILE_NOT_PARSED: the parser's words
    int errorRow = 0;
    int errorColumn = 0;
    std::vector<Finding> findings; // in line order, those without a place first
    WrittenLists entries;          // each list as the rule store reads it
    bool measured = false;         // the text passed the limits that its count needs
    TreeSize tree;                 // and what its parse takes, build by build
};

// Reads the file at path the way the rule store does and inspects it.
RulesInspection InspectRulesFile(const char* path);

// "1 entry", "2 entries".
std::string Counted(std::size_t count, const char* one, const char* many);

// Why a host entry's value is no host a URL can have, in words; empty when
// it is one.
std::string HostValueProblemText(const std::string& value);

} // namespace pelorin

#endif // PELORIN_RULES_FINDINGS_H
