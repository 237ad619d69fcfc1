#include "rules_lint.h"

#include <algorithm>
#include <map>
#include <new>
#include <stdexcept>
#include <unordered_map>

#include "extended_index.h"
#include "lookalike.h"
#include "rules.h"
#include "rules_lookalike_pairs.h"
#include "sensitive_index.h"
#include "text.h"
#include "tool_text.h"
#include "url_host.h"
#include "wildcard.h"

namespace pelorin::rules_tool {

namespace {

// URLs of every shape an entry may meet. One that matches them all matches
// every URL; one that matches every URL of one scheme, nearly every one.
const char* const kShapes[] = {"",
                               "/",
                               "x",
                               "site.example",
                               "mailto:someone@mail.example",
                               "ftp://files.example/pub/file.txt",
                               "HTTP://UPPER.EXAMPLE",
                               "file:///C:/Users/x/page.html"};
// An entry that matches throughout under both schemes is put down to the first one here.
const char* const kSchemes[] = {"http://", "https://"};
// CommonBytes keeps only the bytes these all share, so a path added without, say, an "x" narrows
// the filter in MayMatchNearlyEvery as well as the matching test itself.
const char* const kPaths[] = {"a.example", "a.example/", "b.example/login",
                              "c.example:8080/x/y.html?q=1#top", "www.d.example/?"};

const char kPhishSite[] = "phish.example";   // names a listed host in its path
const char kEverydaySite[] = "news.example"; // links to a listed host

std::string Quoted(const std::string& text)
{
    return "\"" + Printable(text) + "\"";
}

bool HasWildcard(const std::string& text)
{
    return text.find_first_of("*?") != std::string::npos;
}

// Where the host part of an entry ends: at the first "/" after its first
// "//", or, without "//", at its first "/".
std::size_t HostPartEnd(const std::string& entry)
{
    const std::size_t slashes = entry.find("//");
    const std::size_t from = slashes == std::string::npos ? 0 : slashes + 2;
    const std::size_t end = entry.find('/', from);
    return end == std::string::npos ? entry.size() : end;
}

// The host an allow entry names, when it names one without wildcards:
// "https://www.bank.example/*" gives www.bank.example, "*.bank.example/*"
// bank.example. Empty otherwise.
std::string NamedHost(const std::string& entry)
{
    std::string host = entry;
    const std::size_t scheme = host.find("://");
    if (scheme != std::string::npos) {
        host.erase(0, scheme + 3);
    }
    if (host.compare(0, 2, "*.") == 0) {
        host.erase(0, 2);
    }
    host = host.substr(0, host.find_first_of("/:"));
    return HasWildcard(host) ? std::string() : host;
}

class Linter {
  public:
    explicit Linter(const RulesReport& report)
        : m_report(report), m_allow(report.Rules().AllowList()), m_block(report.Rules().BlockList())
    {
    }

    std::vector<Finding> Run();

  private:
    const RuleList& List(ListKind kind) const { return StoreList(m_report.Rules(), kind); }
    std::string Entry(ListKind kind, std::size_t i) const
    {
        return std::string(List(kind).At(i), List(kind).LengthAt(i));
    }
    ListMatcher& Matcher(ListKind kind) { return kind == LIST_ALLOW ? m_allow : m_block; }
    std::string Place(ListKind kind, std::size_t i) const
    {
        return ListElementName(kind) + std::string(" entry ") + std::to_string(i + 1) + " (line " +
               std::to_string(m_report.EntryLine(kind, i)) + ")";
    }
    // The entry as check shows it: a pattern quoted, a host entry as Host="...".
    std::string Shown(ListKind kind, std::size_t i) const
    {
        return List(kind).IsHost(i) ? "Host=" + Quoted(Entry(kind, i)) : Quoted(Entry(kind, i));
    }
    void Add(Severity severity, const char* code, ListKind kind, std::size_t i, std::string message)
    {
        m_findings.push_back(Finding{severity, code, m_report.EntryLine(kind, i),
                                     m_report.EntryColumn(kind, i), std::move(message)});
    }

    bool LintEverything(ListKind kind, std::size_t i, const std::string& entry);
    void LintNeverDecides(std::size_t i, const std::string& entry);
    void LintHostNeverDecides(std::size_t i, const std::string& entry);
    void LintSlashDuplicates(ListKind kind);
    void LintSubdomainsWithoutRoot(ListKind kind, std::size_t i, const std::string& entry);
    void LintStarBeforeHost(ListKind kind, std::size_t i, const std::string& entry);
    void LintAllowsOtherHosts(std::size_t i, const std::string& entry);
    void LintQuerySeparator(ListKind kind, std::size_t i, const std::string& entry);
    void LintSensitive();

    const RulesReport& m_report;
    ListMatcher m_allow;
    ListMatcher m_block;
    std::vector<Finding> m_findings;
    std::unordered_map<std::string, std::size_t> m_allowHosts; // by HostForm: the first entry
};

// A host entry's value as hosts are compared, its kind in front.
std::string HostForm(const std::string& value, HostKind* kind = nullptr)
{
    std::string form(value.size() + kHostValueSlack, '\0');
    const UrlHostForm read = HostValueForm(value.data(), value.size(), &form[0]);
    form.resize(read.length);
    if (kind != nullptr) {
        *kind = read.kind;
    }
    return std::to_string(read.kind) + " " + form;
}

std::vector<Finding> Linter::Run()
{
    for (std::size_t a = 0; a < List(LIST_ALLOW).Count(); ++a) {
        if (List(LIST_ALLOW).IsHost(a)) {
            m_allowHosts.emplace(HostForm(Entry(LIST_ALLOW, a)), a);
        }
    }
    for (ListKind kind : {LIST_ALLOW, LIST_BLOCK}) {
        for (std::size_t i = 0; i < List(kind).Count(); ++i) {
            const std::string entry = Entry(kind, i);
            if (kind == LIST_BLOCK && List(kind).IsHost(i)) {
                LintHostNeverDecides(i, entry);
            }
            // A host entry's value was checked with the entries' syntax.
            if (List(kind).IsHost(i) || LintEverything(kind, i, entry)) {
                continue;
            }
            if (kind == LIST_BLOCK) {
                LintNeverDecides(i, entry);
            }
            LintSubdomainsWithoutRoot(kind, i, entry);
            LintStarBeforeHost(kind, i, entry);
            if (kind == LIST_ALLOW) {
                LintAllowsOtherHosts(i, entry);
            }
            LintQuerySeparator(kind, i, entry);
        }
        LintSlashDuplicates(kind);
    }
    LintSensitive();
    return std::move(m_findings);
}

// The bytes, letters folded, that every URL tried with scheme holds.
std::string CommonBytes(const char* scheme)
{
    std::string common;
    for (int byte = 1; byte < 256; ++byte) {
        bool all = true;
        for (const char* path : kPaths) {
            all = all && MatchingForm(scheme + std::string(path)).find(static_cast<char>(byte)) !=
                             std::string::npos;
        }
        common += all ? std::string(1, static_cast<char>(byte)) : std::string();
    }
    return common;
}

// An entry with a byte outside its wildcards that some URL tried lacks
// cannot match them all: most entries are turned away here, unmatched.
bool MayMatchNearlyEvery(const std::string& entry)
{
    // Worked out on the first call and kept, as the sample URLs do not change.
    static const std::string common[] = {CommonBytes(kSchemes[0]), CommonBytes(kSchemes[1])};
    std::string literal = MatchingForm(entry);
    literal.erase(
        std::remove_if(literal.begin(), literal.end(), [](char c) { return c == '*' || c == '?'; }),
        literal.end());
    return std::any_of(std::begin(common), std::end(common), [&literal](const std::string& bytes) {
        return literal.find_first_not_of(bytes) == std::string::npos;
    });
}

// Returns true exactly when it has added a finding, which tells Run to skip the entry's other
// tests. The filter comes first because each EntryMatches below builds an index, up to 18 of them
// for one entry.
bool Linter::LintEverything(ListKind kind, std::size_t i, const std::string& entry)
{
    if (!MayMatchNearlyEvery(entry)) {
        return false;
    }
    bool every = true;
    // This result only picks the wording. An entry is reported only if it matches every path of at
    // least one scheme, whatever it does with these shapes.
    for (const char* shape : kShapes) {
        every = every && EntryMatches(entry, shape);
    }
    const char* scheme = nullptr;
    for (const char* candidate : kSchemes) {
        bool all = true;
        for (const char* path : kPaths) {
            all = all && EntryMatches(entry, std::string(candidate) + path);
        }
        scheme = all && scheme == nullptr ? candidate : scheme;
    }
    if (scheme == nullptr) {
        return false;
    }
    const std::string reach =
        every ? "matches every URL"
              : std::string("matches nearly every URL (every ") + scheme + " URL tried)";
    Add(SEVERITY_ERROR, "matches-everything", kind, i,
        "the entry " + Quoted(entry) + " " + reach +
            (kind == LIST_ALLOW
                 ? ": the allow list then silences the block list and the lookalike test"
                 : ": the block list then blocks what the allow list does not allow"));
    return true;
}

// A block entry never decides when the allow list matches every URL it
// matches. Proven by matching the entry's own text, and that text with
// "http://" in front, as URLs: the allow entry that matches a text holding
// "*" also matches whatever that "*" stands for, unless its "?" met the
// "*" (one byte only), so such a pair is left unreported.
void Linter::LintNeverDecides(std::size_t i, const std::string& entry)
{
    std::vector<std::size_t> covering;
    for (const std::string& text : {entry, "http://" + entry}) {
        const std::size_t allow = m_allow.First(text);
        if (allow == ListMatcher::kNoEntry) {
            return;
        }
        const std::string pattern = Entry(LIST_ALLOW, allow);
        if (entry.find('*') != std::string::npos && pattern.find('?') != std::string::npos) {
            return;
        }
        // A host entry matches by the URL's host, which a "*" or "?" of the
        // block entry may move: only an entry without them is proven.
        if (List(LIST_ALLOW).IsHost(allow) && HasWildcard(entry)) {
            return;
        }
        covering.push_back(allow);
    }
    std::string by = Place(LIST_ALLOW, covering[0]) + " " + Shown(LIST_ALLOW, covering[0]);
    if (covering[1] != covering[0]) {
        by += " and " + Place(LIST_ALLOW, covering[1]) + " " + Shown(LIST_ALLOW, covering[1]);
    }
    Add(SEVERITY_WARNING, "never-decides", LIST_BLOCK, i,
        "the block entry " + Quoted(entry) + " never decides: " + by +
            " matches every URL it matches, and the allow list is tried first");
}

// A block host entry never decides when an allow host entry holds its host
// or a parent name: that one matches every URL it matches, and first.
void Linter::LintHostNeverDecides(std::size_t i, const std::string& entry)
{
    HostKind kind = HOST_NONE;
    const std::string form = HostForm(entry, &kind);
    const std::size_t name = form.find(' ') + 1;
    for (std::size_t start = name; start != std::string::npos;) {
        const auto allow = m_allowHosts.find(form.substr(0, name) + form.substr(start));
        if (allow != m_allowHosts.end()) {
            Add(SEVERITY_WARNING, "never-decides", LIST_BLOCK, i,
                "the block host entry " + Quoted(entry) + " never decides: " +
                    Place(LIST_ALLOW, allow->second) + " " + Shown(LIST_ALLOW, allow->second) +
                    " allows its host and every subdomain, and the allow list is tried first");
            return;
        }
        // An address is only ever itself.
        const std::size_t dot = kind == HOST_DOMAIN ? form.find('.', start) : std::string::npos;
        start = dot == std::string::npos ? dot : dot + 1;
    }
}

void Linter::LintSlashDuplicates(ListKind kind)
{
    // Duplicates in letter case alone are reported with the entries' syntax.
    std::map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < List(kind).Count(); ++i) {
        const std::string entry = Entry(kind, i);
        // emplace leaves an existing form alone, so a third copy is compared with the first entry,
        // not the second.
        const auto [first, inserted] = seen.emplace(MatchingForm(entry), i);
        if (inserted) {
            continue;
        }
        // Equal once folded means the two differ at most in letter case, and nothing is added.
        // After "a.example", "A.EXAMPLE" is passed over, while "a.example/" is reported as
        // repeating entry 1.
        std::string earlier = Entry(kind, first->second);
        std::string folded = entry;
        UpperAscii(&earlier[0], earlier.size());
        UpperAscii(&folded[0], folded.size());
        if (earlier != folded) {
            Add(SEVERITY_WARNING, "duplicate-entry", kind, i,
                "the entry " + Quoted(entry) + " repeats " + Place(kind, first->second) + " " +
                    Quoted(Entry(kind, first->second)) +
                    " but for a trailing \"/\": both are made to end with one");
        }
    }
}

void Linter::LintSubdomainsWithoutRoot(ListKind kind, std::size_t i, const std::string& entry)
{
    const std::size_t star = entry.find("*.");
    const std::string scheme = entry.substr(0, star);
    const bool schemeOnly =
        star == 0 || (scheme.size() > 3 && scheme.compare(scheme.size() - 3, 3, "://") == 0 &&
                      !HasWildcard(scheme));
    if (star == std::string::npos || !schemeOnly || entry.size() < star + 5 ||
        entry.compare(entry.size() - 2, 2, "/*") != 0) {
        return;
    }
    const std::string host = entry.substr(star + 2, entry.size() - star - 4);
    if (host.empty() || HasWildcard(host) || host.find('/') != std::string::npos) {
        return;
    }
    const std::string site = (star == 0 ? std::string("https://") : scheme) + host;
    std::vector<std::string> missed;
    for (const std::string& url :
         {site + "/", site + "/login",
          site.substr(0, site.size() - host.size()) + "www." + host + "/"}) {
        if (Matcher(kind).First(url) == ListMatcher::kNoEntry) {
            missed.push_back(url);
        }
    }
    if (missed.empty()) {
        return;
    }
    std::string list;
    for (const std::string& url : missed) {
        list += (list.empty() ? "" : ", ") + url;
    }
    Add(SEVERITY_WARNING, "subdomains-without-root", kind, i,
        "the entry " + Quoted(entry) +
            " needs a byte after the host's \"/\" and a subdomain before it, and no entry of the " +
            ListRole(kind) + " covers " + list +
            "; for the host, every subdomain and path write the host entry " + "<Rule Host=\"" +
            Printable(host) + "\"/> (build --allow-hosts or --block-hosts)");
}

// What an example URL puts for a last "*" after the byte before it: a port
// and a page after ":", a page after "/", otherwise a path.
const char* PageAfter(char before)
{
    return before == ':' ? "8443/login" : before == '/' ? "login" : "/login";
}

void Linter::LintStarBeforeHost(ListKind kind, std::size_t i, const std::string& entry)
{
    const std::size_t star = entry.find('*');
    if (star == std::string::npos || star >= HostPartEnd(entry)) {
        return;
    }
    const std::string site = kind == LIST_ALLOW ? kPhishSite : kEverydaySite;
    // The first "*" takes another site's host and the path up to the listed
    // host; a last "*" a page; "?" one byte.
    const std::string before = entry.substr(0, star);
    std::string url;
    if (before.empty() || (before.size() >= 2 && before.compare(before.size() - 2, 2, "//") == 0 &&
                           !HasWildcard(before))) {
        // A subdomain before ".host", a redirect's parameter before "://host".
        url = (before.empty() ? "http://" : before) + site + "/" +
              (entry.compare(star + 1, 1, ".") == 0     ? "www"
               : entry.compare(star + 1, 3, "://") == 0 ? "?u=https"
                                                        : "");
        for (std::size_t p = star + 1; p < entry.size(); ++p) {
            url += entry[p] == '*'   ? (p + 1 == entry.size() ? PageAfter(entry[p - 1]) : "")
                   : entry[p] == '?' ? std::string("x")
                                     : std::string(1, entry[p]);
        }
    }
    char host[kHostBufferSize];
    const bool example =
        !url.empty() && (Matcher(kind).First(url) == i || EntryMatches(entry, url)) &&
        ExtractHost(url.c_str(), host) == static_cast<int>(site.size()) && site == host;
    const std::string shown = example ? " such as " + Printable(url) : std::string();
    Add(SEVERITY_WARNING, "star-before-host", kind, i,
        "the entry " + Quoted(entry) + " has a \"*\" before the end of its host, and \"*\" runs " +
            "across \"/\": " +
            (kind == LIST_ALLOW
                 ? "it also allows any other site's URL that names the host in its path" + shown +
                       ", the way phishing pages are named"
                 : "it also blocks everyday URLs that merely name the host in their path" + shown));
}

// Whether url's host, as a browser connects to it, is host or a subdomain.
bool HostIsUnder(const std::string& url, const std::string& host)
{
    char urlHost[kUrlHostBufferSize];
    const UrlHostForm form = UrlHost(url.c_str(), urlHost);
    std::string value(host.size() + kHostValueSlack, '\0');
    value.resize(HostValueForm(host.data(), host.size(), &value[0]).length);
    return HostIsOrIsUnder(form, urlHost, value.data(), value.size());
}

// URLs of another site that name host where a pattern's "*" may take them:
// in the query, in the path, as a subdomain of the other site, before its
// port or user information.
std::vector<std::string> OtherHostUrls(const std::string& host)
{
    const std::string site = std::string("http://") + kPhishSite;
    std::vector<std::string> urls;
    for (const std::string& named :
         {site + "/?u=https://" + host, site + "/x/www." + host, site + "/x/" + host,
          "http://" + host + "." + kPhishSite, "http://" + host + "@" + kPhishSite,
          "http://" + host + ":443@" + kPhishSite, site + "/#" + host}) {
        // A page or port after the host, when the entry asks for one.
        for (const char* tail : {"", "/", "/login", ":8080/x"}) {
            urls.push_back(named + tail);
        }
    }
    return urls;
}

void Linter::LintAllowsOtherHosts(std::size_t i, const std::string& entry)
{
    const std::string host = NamedHost(entry);
    if (!HasWildcard(entry) || host.empty()) {
        return;
    }
    for (const std::string& url : OtherHostUrls(host)) {
        if (HostIsUnder(url, host) || !EntryMatches(entry, url)) {
            continue;
        }
        char urlHost[kUrlHostBufferSize];
        std::string other(urlHost, UrlHost(url.c_str(), urlHost).length);
        LowerAscii(other.data(), other.size());
        Add(m_report.Strict() ? SEVERITY_ERROR : SEVERITY_WARNING, "allow-other-host", LIST_ALLOW,
            i,
            "the allow entry " + Quoted(entry) + " also allows " + Printable(url) +
                ", a URL of the host " + Printable(other) + " that names " + Printable(host) +
                ": whoever phishes can name it so; the host entry <Rule Host=\"" + Printable(host) +
                "\"/> (build --allow-hosts) allows " + Printable(host) +
                " and its subdomains, and no other host");
        return;
    }
}

void Linter::LintQuerySeparator(ListKind kind, std::size_t i, const std::string& entry)
{
    for (std::size_t q = entry.find('?'); q != std::string::npos; q = entry.find('?', q + 1)) {
        // Finds the end of a possible parameter name. In "/login?id=*" it stops at "=" after "id",
        // which is reported; "?=" has no name and "?*" has no "=", so neither is. One finding per
        // entry is enough.
        const std::size_t name = entry.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.-%[]", q + 1);
        if (q >= HostPartEnd(entry) && name != std::string::npos && name > q + 1 &&
            entry[name] == '=') {
            Add(SEVERITY_WARNING, "query-question-mark", kind, i,
                "the \"?\" in " + Quoted(entry) + " looks like a query separator, but in an " +
                    "entry \"?\" matches any one byte");
            return;
        }
    }
}

void Linter::LintSensitive()
{
    const RuleList& sensitive = List(LIST_SENSITIVE);
    // The test the file asks for decides; the broad test's own options stay
    // with the rule store, so a broad file's lookalikes are left unreported.
    const LookalikeMode mode = m_report.Rules().Lookalike();
    SensitiveIndex index;
    ExtendedLookalikeIndex extended;
    if (mode == LOOKALIKE_MODE_EXACT      ? !index.Build(sensitive)
        : mode == LOOKALIKE_MODE_EXTENDED ? !extended.Build(sensitive)
                                          : false) {
        throw std::bad_alloc();
    }
    std::vector<std::string> allowedBy(sensitive.Count());
    for (std::size_t a = 0; a < List(LIST_ALLOW).Count() && mode != LOOKALIKE_MODE_BROAD; ++a) {
        const std::string host =
            List(LIST_ALLOW).IsHost(a) ? Entry(LIST_ALLOW, a) : NamedHost(Entry(LIST_ALLOW, a));
        const std::string url = "http://" + host + "/";
        char buffer[kMatchedRuleSize] = {};
        MatchInfo info;
        const int found =
            host.empty() ? 0
            : mode == LOOKALIKE_MODE_EXACT
                ? index.Match(url.c_str(), buffer, CRules::kLookalikeMaxDistance, &info)
                : extended.Match(url.c_str(), buffer, CRules::kLookalikeMaxDistance, &info);
        if (found != 0 && allowedBy[info.index].empty()) {
            allowedBy[info.index] = "the host " + Printable(host) + " of " + Place(LIST_ALLOW, a);
        }
    }
    // By the other tests an entry is its own site, never another's lookalike.
    const std::vector<std::size_t> imitated =
        mode == LOOKALIKE_MODE_EXACT ? FirstLookalikes(sensitive)
                                     : std::vector<std::size_t>(sensitive.Count(), kNoLookalike);
    for (std::size_t s = 0; s < sensitive.Count(); ++s) {
        const std::string entry = Entry(LIST_SENSITIVE, s);
        if (entry.empty() || entry.size() > kMaxHostLength ||
            entry.find('/') != std::string::npos) {
            continue; // reported with the entries' syntax: it never matches
        }
        std::string other = allowedBy[s];
        if (imitated[s] != kNoLookalike) {
            other = "the sensitive entry " + Quoted(Entry(LIST_SENSITIVE, imitated[s])) + " of " +
                    Place(LIST_SENSITIVE, imitated[s]);
        }
        if (!other.empty()) {
            Add(SEVERITY_WARNING, "sensitive-lookalike", LIST_SENSITIVE, s,
                "the sensitive entry " + Quoted(entry) + " is a lookalike of " + other +
                    ": each site's own URLs are reported as imitating the other");
        }
        std::string blocked;
        std::string unallowed;
        for (const std::string& url : {"https://" + entry + "/", "https://" + entry + "/login"}) {
            if (m_allow.First(url) != ListMatcher::kNoEntry) {
                continue;
            }
            const std::size_t block = m_block.First(url);
            if (block != ListMatcher::kNoEntry && blocked.empty()) {
                blocked = Place(LIST_BLOCK, block) + " blocks " + url;
            }
            unallowed = unallowed.empty() ? url : unallowed;
        }
        if (!unallowed.empty()) {
            Add(SEVERITY_WARNING, blocked.empty() ? "sensitive-not-allowed" : "sensitive-blocked",
                LIST_SENSITIVE, s,
                blocked.empty()
                    ? "no allow entry covers the sensitive site's own " + unallowed +
                          ", so its real site is not allowed before the lookalike test runs"
                    : "the sensitive site " + Quoted(entry) + " is on the block list: " + blocked);
        }
    }
}

} // namespace

// "Bank.example" and "bank.example/" give the same form, which is what LintSlashDuplicates keys
// on.
std::string MatchingForm(const std::string& entry)
{
    std::string text = entry;
    UpperAscii(&text[0], text.size());
    if (!EndsWithSlash(text.data(), text.size())) {
        text += '/';
    }
    return text;
}

// Each matcher draws its own hash key, which Build needs. If either step throws, m_index is
// already a complete member and frees the index.
ListMatcher::ListMatcher(const RuleList& list) : m_index(new ListIndex)
{
    ListHashKey key{};
    if (!RandomListHashKey(key)) {
        throw std::runtime_error("the system's random source cannot be read");
    }
    if (!m_index->Build(list, key)) {
        throw std::bad_alloc();
    }
}

// The matched text written to buffer is dropped; only the index is wanted, and it is read only
// after a match.
std::size_t ListMatcher::First(const std::string& url)
{
    char buffer[kMatchedRuleSize] = {};
    MatchInfo info;
    return m_index->Match(url.c_str(), buffer, &info) ? info.index : kNoEntry;
}

bool EntryMatches(const std::string& entry, const std::string& url)
{
    // The walk of the list in order asks each pattern as written, then with
    // "http://" in front, both made to end with "/" as the URL is; a whole
    // index for the one entry would cost more than the answer.
    std::string slashed = url;
    if (!EndsWithSlash(slashed.data(), slashed.size())) {
        slashed += '/';
    }
    const std::string pattern = MatchingForm(entry);
    return WildcardMatch(slashed.c_str(), pattern.c_str()) != 0 ||
           WildcardMatch(slashed.c_str(), (kHttpPrefix + pattern).c_str()) != 0;
}

std::vector<Finding> LintMeaning(const RulesReport& report)
{
    return Linter(report).Run();
}

} // namespace pelorin::rules_tool
