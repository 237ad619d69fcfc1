// What the fuzz targets share: a rules file of their own to load, and the
// check of one classification against the oracle.
#ifndef PELORIN_FUZZ_SUPPORT_H
#define PELORIN_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "oracle.h"
#include "rules.h"

namespace fuzz {

// Writes bytes to a rules file private to this process (removed at exit)
// and answers its path.
const char* WriteRulesFile(const char* bytes, std::size_t size);

// Writes bytes as that file and loads it into rules; CRules::Load's answer.
int LoadRulesBytes(pelorin::CRules& rules, const char* bytes, std::size_t size);

// The store's lists, as the oracle takes them.
oracle::Lists ListsOf(const pelorin::CRules& rules);

// Classifies url with rules and with the oracle over the store's own lists;
// any difference in the answer, the verdict, the buffer or the match
// information aborts with a description.
void CheckClassify(pelorin::CRules& rules, const char* url);

// The lines of a fuzz input, split at each "\n" (at least one); false, and
// lines untouched, when the input holds a NUL, which no C string can carry.
bool InputLines(const std::uint8_t* data, std::size_t size, std::vector<std::string>& lines);

// Aborts with what when ok is false: the fuzzer's and the replay's failure.
void Expect(bool ok, const char* what);

} // namespace fuzz

#endif // PELORIN_FUZZ_SUPPORT_H
