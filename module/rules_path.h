// Where a scan object looks for its rules file: beside the module's own file.
#ifndef PELORIN_RULES_PATH_H
#define PELORIN_RULES_PATH_H

#include <cstddef>

namespace pelorin {

constexpr char kRulesFileName[] = "PelorinLib.DAT";

// path holds the module's own file name in a buffer of size bytes. Ends it
// right after its last separator and appends kRulesFileName. False, with
// path left as it was, when there is no separator or the result would not
// fit whole: a cut path would name a file in another directory.
bool MakeRulesPath(char* path, std::size_t size);

// Builds the rules file's path for this module into path (size bytes).
// False when the module's name cannot be had or the path cannot be built.
bool BuildRulesPath(char* path, std::size_t size);

} // namespace pelorin

#endif // PELORIN_RULES_PATH_H
