/*
 * Gives the fuzz targets their shared steps: cutting an input into lines, loading bytes as a rules
 * file, and holding the scanner's answer against the plain model's. A target that checks
 * classification loads a CRules first, then passes it to CheckClassify, which rebuilds the model's
 * lists from the loaded rules, so both sides judge the same entries. A failed check ends the
 * process through Expect.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "scan_result.h"
#include "test_support.h"
#include "text.h"

using namespace pelorin;

namespace fuzz {

const char* WriteRulesFile(const char* bytes, std::size_t size)
{
    // A directory of this process's own, removed at exit.
    static const pelorin_test::TempDir dir;
    // Static, so the returned pointer outlives the call; each call overwrites the same file.
    static const std::string path = dir.File("PelorinLib.DAT");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes, static_cast<std::streamsize>(size));
    Expect(static_cast<bool>(out), "cannot write the rules file");
    return path.c_str();
}

int LoadRulesBytes(CRules& rules, const char* bytes, std::size_t size)
{
    return rules.Load(WriteRulesFile(bytes, size));
}

// Flag i belongs to entry i, the order in which the model pairs them.
std::vector<bool> HostEntriesOf(const RuleList& list)
{
    std::vector<bool> hosts;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        hosts.push_back(list.IsHost(i));
    }
    return hosts;
}

oracle::Lists ListsOf(const CRules& rules)
{
    using pelorin_test::Entries;
    return {Entries(rules.AllowList()), Entries(rules.BlockList()),
            Entries(rules.SensitivityList()), HostEntriesOf(rules.AllowList()),
            HostEntriesOf(rules.BlockList())};
}

void Expect(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        // Aborting makes the fuzzer report the input as a crash.
        std::abort();
    }
}

// The buffer holds expected, zero-padded to its last byte, as Scan's
// clearing and the matchers' strncpy-like copy leave it.
static bool BufferHolds(const char* buffer, const std::string& expected)
{
    if (std::memcmp(buffer, expected.data(), expected.size()) != 0) {
        return false;
    }
    // With a 5-byte expected text, bytes 5 to kMatchedRuleSize - 1 must all be zero.
    for (std::size_t i = expected.size(); i < kMatchedRuleSize; ++i) {
        if (buffer[i] != '\0') {
            return false;
        }
    }
    return true;
}

void CheckClassify(CRules& rules, const char* url)
{
    const oracle::Outcome expected = oracle::Classify(ListsOf(rules), url);
    char buffer[kMatchedRuleSize] = {};
    MatchInfo info;
    const Verdict verdict = rules.Classify(url, buffer, &info);
    Expect(ScanResultOf(url, verdict) == (expected.result == 1 ? SCAN_SAFE : SCAN_PHISHING),
           "the scan result");
    Expect(verdict == expected.verdict, "the verdict");
    Expect(BufferHolds(buffer, expected.buffer), "the matched-rule buffer");
    // Verdicts 0 and 1 are compared by entry and form, 2 by its scoring; for any other, info is
    // left unchecked.
    if (expected.verdict == 0 || expected.verdict == 1) {
        Expect(info.index == expected.index && info.form == expected.form,
               "the deciding entry and its form");
    } else if (expected.verdict == 2) {
        Expect(info.index == expected.index && info.distance == expected.distance &&
                   info.score == expected.score,
               "the lookalike entry, distance and score");
    }
}

bool InputLines(const std::uint8_t* data, std::size_t size, std::vector<std::string>& lines)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The targets pass lines on as C strings, which a NUL would cut short.
    if (input.find('\0') != std::string::npos) {
        return false;
    }
    std::size_t start = 0;
    // With <=, empty input still gives one empty line, so lines[0] exists on success; "a\n" gives
    // "a" and "".
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string::npos) {
            end = input.size();
        }
        lines.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

} // namespace fuzz
