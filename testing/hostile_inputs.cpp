#include "hostile_inputs.h"

#include <filesystem>

#include "PelorinLib.h"
#include "nesting.h"
#include "rules_file.h"
#include "test_support.h"

namespace pelorin_test {

using pelorin::kMaxRulesAttributes;
using pelorin::kMaxRulesFileBytes;
using pelorin::kMaxRulesNesting;

std::string Repeat(const std::string& text, std::size_t times)
{
    std::string repeated;
    repeated.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        repeated += text;
    }
    return repeated;
}

namespace {

const std::string kList = "<R><BlackList><E Key=\"phish.test\"/></BlackList></R>";
const std::string kLevels = Repeat("<a>", 100000);

// The large files below are sparse: each is refused by its size before a
// byte is read, so what would follow its head never matters.

// 1. The declaration's "VERSION" in upper case: read in ASCII, by TinyXML
// and by the nesting count alike, it is "version", and the levels lie in
// its quoted value. Under Turkish rules 'I' folded to a dotless i.
void WriteUpperCaseVersion(const std::string& path)
{
    WriteFile(path, "<?xml VERSION=\">" + kLevels + "\"?>" + kList);
}

void WriteUpperCaseVersionCutUtf8(const std::string& path)
{
    WriteFile(path, "<?xml VERSION=\">" + Repeat("<a>", 300) + "\"?><R>\xF0");
}

// 1. Byte 0xA0 after the root: text at the top ends TinyXML's parse, as it
// ends the count; msvcrt's code page 1252 calls it white space.
void WriteNbspThenLevels(const std::string& path)
{
    WriteFile(path, kList + "\xA0" + kLevels);
}

// 2. What a guard that read the file a second time would have missed: the
// levels, and after them more of the file than the size limit.
void WriteLevelsThenTooMuch(const std::string& path)
{
    WriteSparse(path, kLevels + "<R/>", std::uintmax_t{300} << 20);
}

// 4. One element with 100,000 attributes: 32 s to load in TinyXML.
void WriteManyAttributes(const std::string& path)
{
    std::string element = "<R";
    for (int i = 0; i < 100000; ++i) {
        element += " a" + std::to_string(i) + "=''";
    }
    WriteFile(path, element + "/>");
}

void WriteAttributesAtTheBound(const std::string& path)
{
    std::string element = "<E Key=\"phish.test\"";
    for (std::size_t i = 1; i < kMaxRulesAttributes; ++i) {
        element += " a" + std::to_string(i) + "=''";
    }
    WriteFile(path, "<R><BlackList>" + element + "/></BlackList></R>");
}

// 6. 540,000,000 tabs before a valid file: TinyXML's column count (an int,
// 4 per tab) overflowed into an assert.
void WriteTabs(const std::string& path)
{
    WriteSparse(path, std::string(1 << 20, '\t'), 540000000);
}

// 7. Files the size of 5,000,000 and of 8,000,000 entries (385 MB and
// 616 MB; written out whole by scripts/hostile-rules.sh), and the 40 GB
// file that read for 83 s natively.
void WriteFiveMillionEntries(const std::string& path)
{
    WriteSparse(path, "<R><BlackList>", std::uintmax_t{5000000} * 77);
}

void WriteEightMillionEntries(const std::string& path)
{
    WriteSparse(path, "<R><BlackList>", std::uintmax_t{8000000} * 77);
}

void WriteFortyGigabytes(const std::string& path)
{
    WriteSparse(path, kList, std::uintmax_t{40} << 30);
}

// Read whole, then cut at its first zero byte, as TinyXML's text ends there.
void WriteAtTheSizeLimit(const std::string& path)
{
    WriteSparse(path, "<R><BlackList><E Key=\"phish.test\"/></BlackList></R>", kMaxRulesFileBytes);
}

void WriteOnePastTheSizeLimit(const std::string& path)
{
    WriteSparse(path, kList, kMaxRulesFileBytes + 1);
}

// The nesting bound itself.
void WriteNestingAtTheBound(const std::string& path)
{
    WriteFile(path, "<R><BlackList><E Key=\"phish.test\"/></BlackList>" +
                        Repeat("<n>", kMaxRulesNesting - 1) + Repeat("</n>", kMaxRulesNesting - 1) +
                        "</R>");
}

void WriteNestingPastTheBound(const std::string& path)
{
    WriteFile(path, "<R><BlackList><E Key=\"phish.test\"/></BlackList>" +
                        Repeat("<n>", kMaxRulesNesting) + Repeat("</n>", kMaxRulesNesting) +
                        "</R>");
}

#ifndef _WIN32
// 3. A regular file that never ends: 256 GB of zeros.
void WritePagemapLink(const std::string& path)
{
    std::filesystem::create_symlink("/proc/self/pagemap", path);
}
#endif

} // namespace

const std::vector<HostileInput>& HostileInputs()
{
    static const std::vector<HostileInput> inputs = {
        {"nesting at the bound", nullptr, WriteNestingAtTheBound, SCAN_PHISHING, SCAN_PHISHING},
        {"nesting past the bound", nullptr, WriteNestingPastTheBound, SCAN_NO_RULES, SCAN_SAFE},
#ifdef _WIN32
        {"0xA0 then 100,000 levels, code page 1252", ".1252", WriteNbspThenLevels, SCAN_PHISHING,
         SCAN_PHISHING},
        {"0xA0 then 100,000 levels, code page 932", "Japanese_Japan.932", WriteNbspThenLevels,
         SCAN_PHISHING, SCAN_PHISHING},
        {"VERSION then 100,000 levels, Turkish", "Turkish", WriteUpperCaseVersion, SCAN_PHISHING,
         SCAN_PHISHING},
        {"VERSION then UTF-8 cut by the end, code page 1252", ".1252", WriteUpperCaseVersionCutUtf8,
         SCAN_NO_RULES, SCAN_SAFE},
#else
        {"VERSION then 100,000 levels, Turkish", "tr_TR.UTF-8", WriteUpperCaseVersion,
         SCAN_PHISHING, SCAN_PHISHING},
        {"VERSION then UTF-8 cut by the end, Turkish", "tr_TR.UTF-8", WriteUpperCaseVersionCutUtf8,
         SCAN_NO_RULES, SCAN_SAFE},
        {"0xA0 then 100,000 levels, Turkish", "tr_TR.UTF-8", WriteNbspThenLevels, SCAN_PHISHING,
         SCAN_PHISHING},
        {"/proc/self/pagemap, 256 GB of zeros", nullptr, WritePagemapLink, SCAN_NO_RULES,
         SCAN_SAFE},
#endif
        {"100,000 levels, then 300 MB", nullptr, WriteLevelsThenTooMuch, SCAN_NO_RULES, SCAN_SAFE},
        {"100,000 attributes on one element", nullptr, WriteManyAttributes, SCAN_NO_RULES,
         SCAN_SAFE},
        {"attributes at the bound", nullptr, WriteAttributesAtTheBound, SCAN_PHISHING,
         SCAN_PHISHING},
        {"540,000,000 tabs before the file", nullptr, WriteTabs, SCAN_NO_RULES, SCAN_SAFE},
        {"the size of 5,000,000 entries", nullptr, WriteFiveMillionEntries, SCAN_NO_RULES,
         SCAN_SAFE},
        {"the size of 8,000,000 entries", nullptr, WriteEightMillionEntries, SCAN_NO_RULES,
         SCAN_SAFE},
        {"40 GB", nullptr, WriteFortyGigabytes, SCAN_NO_RULES, SCAN_SAFE},
        {"at the size limit", nullptr, WriteAtTheSizeLimit, SCAN_PHISHING, SCAN_PHISHING},
        {"one byte past the size limit", nullptr, WriteOnePastTheSizeLimit, SCAN_NO_RULES,
         SCAN_SAFE},
    };
    return inputs;
}

} // namespace pelorin_test
