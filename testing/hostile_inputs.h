// Rules files made to hurt a host, each as a small generator with the
// answer the module gives: shared by the hostile-files tests, which check
// the answers, and the benchmark, which times them.
#ifndef PELORIN_HOSTILE_INPUTS_H
#define PELORIN_HOSTILE_INPUTS_H

#include <string>
#include <vector>

namespace pelorin_test {

struct HostileInput {
    const char* name;
    // The C runtime locale the host sets before loading, or null.
    const char* locale;
    // Writes the rules file at path, or makes path name it (a symbolic link).
    void (*write)(const std::string& path);
    // The first two answers to Scan("http://phish.test").
    int firstCode;
    int laterCode;
};

// Every input for this system; the largest are sparse files, refused by
// their size before a byte is read.
const std::vector<HostileInput>& HostileInputs();

// count copies of unit between head and tail.
std::string Repeat(const std::string& text, std::size_t times);

} // namespace pelorin_test

#endif // PELORIN_HOSTILE_INPUTS_H
