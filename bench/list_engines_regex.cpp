// Hyperscan and RE2::Set given the allow and block entries as anchored
// regexes of the same meaning: each entry twice, as written and with
// "http://" in front, numbered so that the smallest number that matches is
// the module's answer.
#include <hs/hs.h>
#include <re2/re2.h>
#include <re2/set.h>

#include <cstdio>

#include "list_engines.h"

namespace pelorin_bench {

namespace {

// The entry made to end with "/": "*" any bytes, "?" one byte, letters in
// either case (ASCII only, as the module folds), every other byte itself.
std::string EntryRegex(const std::string& entry, bool withHttp)
{
    std::string text = withHttp ? "http://" + entry : entry;
    if (text.empty() || text.back() != '/') {
        text += '/';
    }
    std::string regex;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '*') {
            regex += ".*";
        } else if (c == '?') {
            regex += ".";
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            // ASCII letters differ between cases only in bit 0x20: 'K' is 0x4B, setting the bit
            // gives 'k', and the result is "[kK]".
            const char lower = static_cast<char>(c | 0x20);
            regex += std::string("[") + lower + static_cast<char>(lower - 0x20) + "]";
        } else if ((c >= '0' && c <= '9') || c == '/' || c == '-' || c == '_' || c == ':' ||
                   c == '~' || c == '&' || c == '=' || c == '%' || c == ',' || c == ';' ||
                   c == '@' || c == '!' || c == '\'' || c == '#') {
            regex += c;
        } else {
            // Catches what regex syntax could claim, such as "." or "+", and the bytes above 0x7F.
            // The value has to be unsigned: a negative char would widen to an int and print as
            // eight hex digits instead of two.
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
            regex += escaped;
        }
    }
    return regex;
}

// Every entry of both lists, allow first: number 2k + form for the k-th.
std::vector<std::string> AllRegexes(const std::vector<std::string>& allow,
                                    const std::vector<std::string>& block)
{
    std::vector<std::string> regexes;
    // The order of this loop is the numbering: a smaller number means the allow list before the
    // block list, then the earlier entry, then the form as written. Decode relies on it.
    for (const std::vector<std::string>* list : {&allow, &block}) {
        for (const std::string& entry : *list) {
            regexes.push_back(EntryRegex(entry, false));
            regexes.push_back(EntryRegex(entry, true));
        }
    }
    return regexes;
}

ListAnswer Decode(std::size_t number, std::size_t allowCount)
{
    ListAnswer answer;
    const std::size_t entry = number / 2;
    answer.form = static_cast<int>(number % 2);
    answer.list = entry < allowCount ? 0 : 1;
    answer.index = entry < allowCount ? entry : entry - allowCount;
    return answer;
}

// Owns the compiled database and the scratch space that hs_scan works in. Both stay null until
// Prepare fills them, and the free functions accept null.
class Hyperscan : public ListEngine {
  public:
    ~Hyperscan() override
    {
        hs_free_scratch(m_scratch);
        hs_free_database(m_database);
    }
    const char* Name() const override { return "Hyperscan"; }

    bool Prepare(const std::vector<std::string>& allow, const std::vector<std::string>& block,
                 std::string& error) override
    {
        m_allowCount = allow.size();
        std::vector<std::string> regexes = AllRegexes(allow, block);
        std::vector<const char*> expressions;
        std::vector<unsigned> flags;
        std::vector<unsigned> ids;
        for (std::size_t i = 0; i < regexes.size(); ++i) {
            // "\z" matches only at the very end, whereas "$" would also match before a final
            // newline. The pointer is taken after the rewrite, and regexes does not change size
            // afterwards, so it holds until the compile.
            regexes[i] = "^" + regexes[i] + "\\z";
            expressions.push_back(regexes[i].c_str());
            // DOTALL lets "." match a newline too. SINGLEMATCH reports each number at most once
            // per scan, which is enough to find the smallest.
            flags.push_back(HS_FLAG_DOTALL | HS_FLAG_SINGLEMATCH);
            ids.push_back(static_cast<unsigned>(i));
        }
        hs_compile_error_t* failure = nullptr;
        if (hs_compile_multi(expressions.data(), flags.data(), ids.data(),
                             static_cast<unsigned>(expressions.size()), HS_MODE_BLOCK, nullptr,
                             &m_database, &failure) != HS_SUCCESS) {
            // The message is copied into error before the structure that holds it is freed.
            error = failure != nullptr ? failure->message : "compile failed";
            hs_free_compile_error(failure);
            return false;
        }
        return hs_alloc_scratch(m_database, &m_scratch) == HS_SUCCESS;
    }

    long long HeldBytes() const override
    {
        std::size_t database = 0;
        std::size_t scratch = 0;
        hs_database_size(m_database, &database);
        hs_scratch_size(m_scratch, &scratch);
        return static_cast<long long>(database + scratch);
    }

    ListAnswer Match(const std::string&, const std::string& slashed) override
    {
        // All bits set stands for no match; the numbers count up from 0 and stay below it.
        unsigned least = ~0u;
        hs_scan(m_database, slashed.data(), static_cast<unsigned>(slashed.size()), 0, m_scratch,
                OnMatch, &least);
        return least == ~0u ? ListAnswer{} : Decode(least, m_allowCount);
    }

  private:
    static int OnMatch(unsigned id, unsigned long long, unsigned long long, unsigned, void* context)
    {
        unsigned& least = *static_cast<unsigned*>(context);
        least = id < least ? id : least;
        // Zero lets the scan go on. Matches need not arrive in order of their number, so stopping
        // at the first could miss a smaller one.
        return 0;
    }

    hs_database_t* m_database = nullptr;
    hs_scratch_t* m_scratch = nullptr;
    std::size_t m_allowCount = 0;
};

// Does not override HeldBytes, so the benchmark reports the heap counted during Prepare.
class Re2Set : public ListEngine {
  public:
    Re2Set() : m_set(Options(), RE2::ANCHOR_BOTH) {}
    const char* Name() const override { return "RE2::Set"; }

    bool Prepare(const std::vector<std::string>& allow, const std::vector<std::string>& block,
                 std::string& error) override
    {
        m_allowCount = allow.size();
        // Add numbers the regexes from 0 in the order they are added, which makes each number the
        // position in AllRegexes that Decode expects.
        for (const std::string& regex : AllRegexes(allow, block)) {
            if (m_set.Add(regex, &error) < 0) {
                return false;
            }
        }
        // Compile has to come after the last Add and before the first Match.
        if (!m_set.Compile()) {
            error = "compile failed";
            return false;
        }
        return true;
    }

    ListAnswer Match(const std::string&, const std::string& slashed) override
    {
        m_matches.clear();
        RE2::Set::ErrorInfo info{};
        if (!m_set.Match(slashed, &m_matches, &info) || m_matches.empty()) {
            // Out of memory for its states answers as no match: counted
            // among the disagreements.
            return ListAnswer{};
        }
        // RE2 promises no order for the numbers, so all of them are looked at.
        int least = m_matches[0];
        for (int number : m_matches) {
            least = number < least ? number : least;
        }
        return Decode(static_cast<std::size_t>(least), m_allowCount);
    }

  private:
    static RE2::Options Options()
    {
        RE2::Options options;
        // Latin-1 makes every byte one character, so "?" takes exactly one byte and "\xE9" means
        // that byte. In UTF-8 it would mean a code point of two bytes.
        options.set_encoding(RE2::Options::EncodingLatin1);
        options.set_dot_nl(true);
        options.set_log_errors(false);
        // The budget is 4 GiB, shared by the compiled set and the states it builds while matching.
        options.set_max_mem(std::int64_t{4} << 30);
        return options;
    }

    RE2::Set m_set;
    std::vector<int> m_matches;
    std::size_t m_allowCount = 0;
};

} // namespace

std::vector<std::unique_ptr<ListEngine>> OtherEngines()
{
    std::vector<std::unique_ptr<ListEngine>> engines;
    engines.push_back(std::make_unique<Hyperscan>());
    engines.push_back(std::make_unique<Re2Set>());
    return engines;
}

} // namespace pelorin_bench
