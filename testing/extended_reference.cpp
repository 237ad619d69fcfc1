/*
 * Takes a URL down to the host a browser would use, then compares that host and its parent names
 * with each list entry to find a lookalike. BrowserHostOf cuts, decodes and upper-cases;
 * MatchExtended first lets real sites and their subdomains go, then asks KindOf about one name and
 * one entry at a time. Comparisons are case-sensitive, so both sides have to pass through Upper
 * before they meet.
 */
#include "extended_reference.h"

#include <algorithm>
#include <cctype>

#include "extended_lookalike.h"
#include "lookalike.h"

namespace pelorin_reference {

namespace {

std::string Upper(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

bool IsHex(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool Digits(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Decodes each escape once, from left to right: "%2541" gives "%41", not "A". "%00" stays as
// written, so decoding puts no NUL into the host, and a '%' without two hex digits after it is
// kept too.
std::string Decode(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2]) &&
            text.compare(i + 1, 2, "00") != 0) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::size_t Labels(const std::string& name)
{
    return 1 + static_cast<std::size_t>(std::count(name.begin(), name.end(), '.'));
}

// Expects upper case. Single characters are folded before pairs, so a pair can arise from the
// first step: "C1" becomes "CL", then "D". Pairs are taken from the left without overlap, so "VVV"
// gives "WV".
std::string SkeletonOf(const std::string& text)
{
    std::string single;
    for (char c : text) {
        single += c == '0' ? 'O' : (c == '1' || c == 'I' || c == '|') ? 'L' : c;
    }
    std::string out;
    for (std::size_t i = 0; i < single.size(); ++i) {
        const std::string two = single.substr(i, 2);
        if (two == "RN" || two == "VV" || two == "CL") {
            out += two == "RN" ? 'M' : two == "VV" ? 'W' : 'D';
            ++i;
        } else {
            out += single[i];
        }
    }
    return out;
}

// Positions of longer whose removal leaves shorter.
std::vector<std::size_t> Removals(const std::string& longer, const std::string& shorter)
{
    // More than one position means a run of equal letters: "AAB" against "AB" gives 0 and 1, since
    // either A can go.
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < longer.size(); ++i) {
        std::string rest = longer;
        rest.erase(i, 1);
        if (rest == shorter) {
            at.push_back(i);
        }
    }
    return at;
}

// The order of the tests decides the answer where several would fit. The first two hold for
// entries of any length; the later ones need a minimum of letters, as short names resemble each
// other by chance.
int KindOf(const std::string& name, const std::string& entry)
{
    if (entry.empty() || name == entry) {
        return pelorin::KIND_NONE;
    }
    if (name.size() == entry.size()) {
        const int distance = pelorin::EditDistance(name.c_str(), entry.c_str());
        if (distance >= 1 && distance <= 3 &&
            pelorin::ConfusableScore(name.c_str(), entry.c_str()) > 0) {
            return pelorin::KIND_SAME_LENGTH;
        }
    }
    if (SkeletonOf(name) == SkeletonOf(entry)) {
        return pelorin::KIND_CONFUSABLE;
    }
    const pelorin::LookalikeScoring scoring;
    const std::size_t lastDot = entry.rfind('.');
    // Counts what stands before the last dot, inner dots included: 7 for "EXAMPLE.COM", and also 7
    // for "BANK.CO.UK".
    const std::size_t editable = lastDot == std::string::npos ? entry.size() : lastDot;
    const bool kept = editable >= scoring.keptLetters;
    const bool changed = editable >= scoring.changedLetters;
    const std::vector<std::size_t> inserted =
        name.size() == entry.size() + 1 ? Removals(name, entry) : std::vector<std::size_t>();
    if (!inserted.empty()) {
        const int kind = name[inserted[0]] == '-' ? pelorin::KIND_HYPHEN
                         : inserted.size() > 1    ? pelorin::KIND_DOUBLED
                                                  : pelorin::KIND_INSERTED;
        // A plain insertion needs changedLetters, while a hyphen or a doubled letter needs
        // keptLetters. An entry that falls short is not refused here but goes on to the tests
        // below.
        if (kind == pelorin::KIND_INSERTED ? changed : kept) {
            return kind;
        }
    }
    if (changed && entry.size() == name.size() + 1 && !Removals(entry, name).empty()) {
        return pelorin::KIND_DROPPED;
    }
    if (!kept) {
        return pelorin::KIND_NONE;
    }
    if (name.size() > entry.size() && name.compare(0, entry.size(), entry) == 0 &&
        (name[entry.size()] == '.' || name[entry.size()] == '-')) {
        return pelorin::KIND_EMBEDDED;
    }
    return pelorin::KIND_NONE;
}

} // namespace

HostForm BrowserHostOf(const std::string& url)
{
    HostForm form;
    const std::string text = url.substr(0, std::min<std::size_t>(url.find('\0'), 1023));
    const std::size_t slashes = text.find("//");
    if (slashes == std::string::npos) {
        return form;
    }
    std::string authority = text.substr(slashes + 2);
    authority = authority.substr(0, authority.find_first_of("/\\?#"));
    const std::size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        authority = authority.substr(at + 1);
    }
    if (!authority.empty() && authority[0] == '[') {
        form.ipLiteral = true;
        return form;
    }
    const std::size_t colon = authority.find(':');
    if (colon != std::string::npos) {
        // An empty port passes, because Digits is true of an empty string: "a.test:" still has the
        // host "a.test".
        if (!Digits(authority.substr(colon + 1))) {
            return form;
        }
        authority = authority.substr(0, colon);
    }
    std::string host = Upper(Decode(authority));
    while (!host.empty() && host.back() == '.') {
        host.pop_back();
    }
    const std::size_t lastDot = host.rfind('.');
    const std::string last = lastDot == std::string::npos ? host : host.substr(lastDot + 1);
    const bool hexNumber = last.size() >= 2 && last.compare(0, 2, "0X") == 0 &&
                           std::all_of(last.begin() + 2, last.end(), IsHex);
    if (!host.empty() && ((!last.empty() && Digits(last)) || hexNumber)) {
        form.ipLiteral = true;
        return form;
    }
    form.ok = !host.empty();
    form.host = host;
    return form;
}

ExtendedAnswer MatchExtended(const std::vector<std::string>& entries, const std::string& url)
{
    ExtendedAnswer answer;
    const HostForm form = BrowserHostOf(url);
    if (!form.ok) {
        return answer;
    }
    const std::string& host = form.host;
    std::vector<std::size_t> starts = {0};
    for (std::size_t i = 0; i < host.size(); ++i) {
        if (host[i] == '.') {
            starts.push_back(i + 1);
        }
    }
    // This pass covers the whole list before any lookalike test, so a later entry that owns the
    // host wins over an earlier one it resembles.
    for (const std::string& raw : entries) {
        const std::string entry = Upper(raw);
        const std::string dotted = "." + entry;
        if (!entry.empty() && (host == entry || (host.size() >= dotted.size() &&
                                                 host.compare(host.size() - dotted.size(),
                                                              dotted.size(), dotted) == 0))) {
            return answer;
        }
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string entry = Upper(entries[i]);
        if (entry.size() > pelorin::kMaxHostLength) {
            continue;
        }
        for (std::size_t start : starts) {
            const std::string name = host.substr(start);
            if (Labels(name) < Labels(entry)) {
                break;
            }
            const int kind = KindOf(name, entry);
            if (kind != pelorin::KIND_NONE) {
                answer.found = true;
                answer.index = i;
                answer.kind = kind;
                answer.nameStart = start;
                return answer;
            }
        }
    }
    return answer;
}

} // namespace pelorin_reference
