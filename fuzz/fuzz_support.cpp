#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "matching/text.h"

namespace fuzz {

namespace {

// A rules file whose name no other process uses, removed at exit.
class PrivateFile {
  public:
    PrivateFile()
    {
        std::random_device random;
        const std::string name =
            "pelorin-fuzz-" + std::to_string(random()) + "-" + std::to_string(random()) + ".DAT";
        m_path = (std::filesystem::temp_directory_path() / name).string();
    }
    ~PrivateFile()
    {
        std::error_code error;
        std::filesystem::remove(m_path, error);
    }
    PrivateFile(const PrivateFile&) = delete;
    PrivateFile& operator=(const PrivateFile&) = delete;

    const std::string& Path() const { return m_path; }

  private:
    std::string m_path;
};

std::vector<std::string> Entries(const RuleList& list)
{
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        entries.emplace_back(list.At(i), list.LengthAt(i));
    }
    return entries;
}

} // namespace

const char* WriteRulesFile(const char* bytes, std::size_t size)
{
    static PrivateFile file;
    std::ofstream out(file.Path(), std::ios::binary | std::ios::trunc);
    out.write(bytes, static_cast<std::streamsize>(size));
    Expect(static_cast<bool>(out), "cannot write the rules file");
    return file.Path().c_str();
}

int LoadRulesBytes(CRules& rules, const char* bytes, std::size_t size)
{
    return rules.Load(WriteRulesFile(bytes, size));
}

std::string XmlEscape(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

oracle::Lists ListsOf(const CRules& rules)
{
    return {Entries(rules.WhiteList()), Entries(rules.BlackList()),
            Entries(rules.SensitivityList())};
}

void Expect(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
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
    int verdict = -1;
    const int result = rules.Classify(url, verdict, buffer, &info);
    Expect(result == expected.result, "Classify's answer");
    Expect(verdict == expected.verdict, "the verdict");
    Expect(BufferHolds(buffer, expected.buffer), "the matched-rule buffer");
    if (expected.verdict == 0 || expected.verdict == 1) {
        Expect(info.index == expected.index && info.form == expected.form,
               "the deciding entry and its form");
    } else if (expected.verdict == 2) {
        Expect(info.index == expected.index && info.distance == expected.distance &&
                   info.score == expected.score,
               "the lookalike entry, distance and score");
    }
}

} // namespace fuzz
