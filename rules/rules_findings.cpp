/*
 * Turns a parsed rules file into each list's entries, with their lines, and findings about places
 * where what is written and what is read part ways. InspectRulesFile loads the document, then an
 * Inspector takes what follows the root, each list, the root's children and last the elements
 * nested deeper, appending to the vectors of the RulesInspection that is returned. A list's
 * entries are all collected before their values are checked, because a repeated value is reported
 * by the index of its first use. Findings arise in the order of these passes, and one sort by line
 * at the end puts them in file order.
 */
#include "rules_findings.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "internal/rules_document.h"
#include "lookalike.h"
#include "text.h"
#include "url_host.h"

namespace pelorin {

namespace {

// Compared with letter case aside, so "whitelist" is taken for this slip too. A name that differs
// from "WriteList" in case alone is found among the real list names instead.
const char kWrongAllowName[] = "WhiteList";

// Works on its own copy, so a caller still has the text as written for its message. An empty text
// is allowed: &text[0] is then the string's closing NUL, and the length passed is 0.
std::string Folded(std::string text)
{
    UpperAscii(&text[0], text.size());
    return text;
}

// Equal texts pass as well, so a caller that looks for a wrong spelling has to rule out the right
// one itself, as MisspelledKey does.
bool SameLetterCaseAside(const std::string& a, const std::string& b)
{
    return Folded(a) == Folded(b);
}

// Names and values go into messages as they are; whoever shows a message
// makes its bytes printable.
std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string Tag(const std::string& name)
{
    return "<" + name + ">";
}

std::string Entries(std::size_t count)
{
    return Counted(count, "entry", "entries");
}

// Every element below top, in document order, with its depth (1 for top's
// children). The walk keeps its own stack, as nesting is not bounded.
template <typename Visit> void ForEachElementBelow(const TiXmlNode& top, Visit visit)
{
    // The back of this stack is the next element to visit, so siblings are pushed in order and
    // then reversed. If a has the children b and c, visiting a leaves c, b on the stack: b comes
    // off first, then b's own children, and c after them.
    std::vector<std::pair<const TiXmlElement*, int>> pending;
    for (const TiXmlElement* e = top.FirstChildElement(); e != nullptr;
         e = e->NextSiblingElement()) {
        pending.emplace_back(e, 1);
    }
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        // A copy, not a reference: pop_back ends the life of the stacked pair, and its element and
        // depth are still needed below.
        const auto [element, depth] = pending.back();
        pending.pop_back();
        visit(*element, depth);
        // Only what is pushed from here on gets reversed. The elements below the mark already
        // stand in the order in which they will be taken.
        const std::size_t mark = pending.size();
        for (const TiXmlElement* e = element->FirstChildElement(); e != nullptr;
             e = e->NextSiblingElement()) {
            pending.emplace_back(e, depth + 1);
        }
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(mark), pending.end());
    }
}

// A keyword of the broad test: <Keyword Word="..."/> without "Key".
bool IsKeywordElement(const TiXmlElement& element)
{
    // Both names are compared case-sensitively, so <keyword Word="claim"/> is no keyword, and
    // InspectEntries reports it as an element without "Key".
    return std::strcmp(element.Value(), kKeywordElement) == 0 &&
           element.Attribute(kKeywordAttribute) != nullptr && EntryKey(element) == nullptr;
}

// The attribute that was likely meant as "Key" (or "Host"): that name in
// another letter case. Null when there is none.
const TiXmlAttribute* MisspelledKey(const TiXmlElement& element)
{
    // The exact names are passed over, so "key" and "HOST" are found and "Key" is not. When
    // several attributes fit, the first one written is returned.
    for (const TiXmlAttribute* a = element.FirstAttribute(); a != nullptr; a = a->Next()) {
        for (const char* name : {kKeyAttribute, kHostAttribute}) {
            if (std::string(a->Name()) != name && SameLetterCaseAside(a->Name(), name)) {
                return a;
            }
        }
    }
    return nullptr;
}

// Wider than what a list reads: an attribute in the wrong letter case counts too, so the number of
// entries reported as lost includes those that would be skipped even in the right place.
bool LooksLikeEntry(const TiXmlElement& element)
{
    return EntryKey(element) != nullptr || element.Attribute(kHostAttribute) != nullptr ||
           MisspelledKey(element) != nullptr;
}

// The entries written below element, at any depth.
std::size_t EntriesBelow(const TiXmlNode& element)
{
    // The walk starts at the children, so element itself is not counted, even if it has a "Key" of
    // its own.
    std::size_t count = 0;
    ForEachElementBelow(
        element, [&count](const TiXmlElement& e, int) { count += LooksLikeEntry(e) ? 1U : 0U; });
    return count;
}

// The list name that name was likely meant as; null when none.
const char* IntendedListName(const std::string& name)
{
    // A name that is already right is returned too. InspectRootChild has dealt with those before
    // it asks, while InspectNestedLists wants them, as a right name in the wrong place is not read
    // either.
    if (SameLetterCaseAside(name, kWrongAllowName)) {
        return kAllowListName;
    }
    for (ListKind kind : kListKinds) {
        if (SameLetterCaseAside(name, ListElementName(kind))) {
            return ListElementName(kind);
        }
    }
    return nullptr;
}

// ToComment and ToText give null for a node of another kind. What is neither, such as a
// declaration, is just called a node.
const char* NodeKind(const TiXmlNode& node)
{
    return node.ToComment() != nullptr ? "comment" : node.ToText() != nullptr ? "text" : "node";
}

// Walks a parsed document as the rule store reads it, noting each entry with
// its line and every place where the module reads other than what is written.
class Inspector {
  public:
    // Keeps references and appends, so both containers must outlive the inspector, and the lists
    // have to start empty for the entry numbers in the messages to count from the file's first
    // entry.
    Inspector(std::vector<Finding>& findings, WrittenLists& values)
        : m_findings(findings), m_values(values)
    {
    }

    void Inspect(const TiXmlDocument& doc);

  private:
    void Add(Severity severity, const char* code, int line, int column, std::string message)
    {
        m_findings.push_back(Finding{severity, code, line, column, std::move(message)});
    }
    // Takes the place that TinyXML recorded for the element, attribute or other node, counted from
    // 1 as in Finding.
    void Add(Severity severity, const char* code, const TiXmlBase& at, std::string message)
    {
        Add(severity, code, at.Row(), at.Column(), std::move(message));
    }
    // A part of the file that the module does not read: entries lost when it
    // holds any.
    void AddUnread(const char* code, const TiXmlBase& at, const TiXmlNode& unread,
                   const std::string& message)
    {
        // The finding is placed at one node and the entries are counted below another: for a
        // shadowed list, the first is the comment or text and the second is the element behind it.
        // Two entries below unread give SEVERITY_LOST and " (2 entries lost)"; none leaves it a
        // warning.
        const std::size_t count = EntriesBelow(unread);
        Add(count > 0 ? SEVERITY_LOST : SEVERITY_WARNING, code, at,
            message + (count > 0 ? " (" + Entries(count) + " lost)" : " (it holds no entries)"));
    }

    void InspectList(const TiXmlDocument& doc, const TiXmlElement& root, ListKind kind);
    void InspectEntries(const TiXmlElement& list, ListKind kind);
    void InspectLookalike(const TiXmlElement& list);
    void InspectValues(ListKind kind);
    void InspectHostValue(ListKind kind, std::size_t i, std::map<std::string, std::size_t>& seen);
    void InspectRootChild(const TiXmlElement& root, const TiXmlElement& child);
    void InspectNestedLists(const TiXmlElement& root);

    std::vector<Finding>& m_findings;
    // Indexed by ListKind. InspectEntries fills one list, and InspectValues then reads it.
    WrittenLists& m_values;
};

void Inspector::Inspect(const TiXmlDocument& doc)
{
    const TiXmlElement* root = doc.RootElement();
    if (root == nullptr) {
        Add(SEVERITY_WARNING, "no-root", 0, 0, "the document has no element: every list is empty");
        return;
    }
    // TinyXML parses several top-level elements without an error. RootElement is the first of
    // them, and each later one is reported with the number of entries it holds.
    for (const TiXmlElement* e = root->NextSiblingElement(); e != nullptr;
         e = e->NextSiblingElement()) {
        AddUnread("after-root", *e, *e,
                  Tag(e->Value()) + " after the root element " + Tag(root->Value()) +
                      " is not read");
    }
    for (ListKind kind : kListKinds) {
        InspectList(doc, *root, kind);
    }
    for (const TiXmlElement* e = root->FirstChildElement(); e != nullptr;
         e = e->NextSiblingElement()) {
        InspectRootChild(*root, *e);
    }
    // Depth divides the work: a list name in the wrong spelling directly under the root is
    // InspectRootChild's, and any list name further down is reported here.
    InspectNestedLists(*root);
}

void Inspector::InspectList(const TiXmlDocument& doc, const TiXmlElement& root, ListKind kind)
{
    const char* name = ListElementName(kind);
    // The node found need not be an element. TinyXML's lookup by value compares the content of a
    // comment or a text as well as an element's name, so <!--BlackList--> ahead of <BlackList> is
    // what is found.
    const TiXmlNode* node = FindListNode(doc, name);
    // An absent list gets no finding: it is simply empty.
    if (node == nullptr) {
        return;
    }
    if (node->ToElement() != nullptr) {
        if (kind == LIST_SENSITIVE) {
            InspectLookalike(*node->ToElement());
        }
        InspectEntries(*node->ToElement(), kind);
        return;
    }
    // Null when the comment or text hides no element of that name. No entry is lost then, and
    // nothing is reported.
    const TiXmlElement* hidden = root.FirstChildElement(name);
    if (hidden != nullptr) {
        AddUnread("shadowed-list", *node, *hidden,
                  std::string("a ") + NodeKind(*node) + " whose content is " + Quoted(name) +
                      " stands before the " + Tag(name) + " element of line " +
                      std::to_string(hidden->Row()) + ": the module takes it for the " +
                      ListRole(kind) + ", which stays empty");
    }
}

void Inspector::InspectLookalike(const TiXmlElement& list)
{
    const char* value = list.Attribute(kLookalikeAttribute);
    const bool broad = value != nullptr && std::strcmp(value, kLookalikeBroad) == 0;
    // What only the broad test reads, in a list that chose another.
    const auto broadOnly = [&](const auto& at, const std::string& what) {
        // Asking here lets the calls below pass everything they come across. The parameter at is
        // generic because it is an attribute in one call and an element in the others, and both
        // carry a position.
        if (!broad) {
            Add(SEVERITY_WARNING, "broad-only", at,
                what + " is read by Lookalike=\"" + kLookalikeBroad + "\" alone: ignored here");
        }
    };
    // The attributes are walked, not asked for by name, since a finding about one is placed at the
    // attribute's own line and column.
    for (const TiXmlAttribute* a = list.FirstAttribute(); a != nullptr; a = a->Next()) {
        if (std::strcmp(a->Name(), kLookalikeAttribute) == 0 && !IsLookalikeValue(a->Value())) {
            Add(SEVERITY_WARNING, "lookalike-value", *a,
                "the value " + Quoted(a->Value()) + " of \"Lookalike\" is not \"" +
                    kLookalikeExact + "\", \"" + kLookalikeExtended + "\" or \"" + kLookalikeBroad +
                    "\": the module runs the default lookalike test");
        }
        if (std::strcmp(a->Name(), kOtherSuffixAttribute) == 0) {
            // The value and the mode are judged apart, so one attribute can get two findings:
            // OtherSuffix="yes" in a list without Lookalike="broad" has both an unknown value and
            // no effect.
            if (std::strcmp(a->Value(), kOtherSuffixOn) != 0) {
                Add(SEVERITY_WARNING, "other-suffix-value", *a,
                    "the value " + Quoted(a->Value()) + " of \"" + kOtherSuffixAttribute +
                        "\" is not \"" + kOtherSuffixOn + "\": the other-suffix kind stays off");
            }
            broadOnly(*a, std::string("\"") + kOtherSuffixAttribute + "\"");
        }
    }
    for (const TiXmlElement* e = list.FirstChildElement(); e != nullptr;
         e = e->NextSiblingElement()) {
        // "Suffixes" on an element that has no "Key" is passed over here, because such an element
        // is no entry of this list and gets its finding from InspectEntries.
        if (IsKeywordElement(*e)) {
            broadOnly(*e, "the keyword " + Quoted(e->Attribute(kKeywordAttribute)));
        } else if (EntryKey(*e) != nullptr && e->Attribute(kSuffixesAttribute) != nullptr) {
            broadOnly(*e, std::string("\"") + kSuffixesAttribute + "\"");
        }
    }
}

void Inspector::InspectEntries(const TiXmlElement& list, ListKind kind)
{
    std::vector<WrittenEntry>& values = m_values[kind];
    const bool hosts = ListReadsHosts(ListElementName(kind));
    for (const TiXmlElement* e = list.FirstChildElement(); e != nullptr;
         e = e->NextSiblingElement()) {
        // The first test that fits decides, so their order is that of the reading: "Key" wins over
        // "Host", and only an element with neither can be a keyword, a misspelled entry or an
        // element to skip. In the block list, <e Key="a" Host="b"/> becomes the entry "a" and adds
        // a key-and-host warning.
        const char* host = e->Attribute(kHostAttribute);
        if (const char* key = EntryKey(*e)) {
            // The value is copied into the entry's string, which it has to be: the entries are
            // returned to the caller, and the document ends with InspectRulesFile.
            values.push_back(WrittenEntry{key, e->Row(), e->Column(), false});
            if (host != nullptr && hosts) {
                Add(SEVERITY_WARNING, "key-and-host", *e,
                    Tag(e->Value()) + " has both \"Key\" and \"Host\": the module reads \"Key\"" +
                        " and ignores \"Host\" " + Quoted(host));
            }
        } else if (host != nullptr && hosts) {
            // The flag set here sends the value to InspectHostValue later, as a host is checked
            // and compared by other rules than a pattern.
            values.push_back(WrittenEntry{host, e->Row(), e->Column(), true});
        } else if (host != nullptr) {
            Add(SEVERITY_LOST, "host-not-read", *e,
                "host entries are read in the allow and the block list only: the " +
                    Tag(e->Value()) + " with \"Host\" " + Quoted(host) +
                    " is not read (a sensitive site is written with \"Key\")");
        } else if (kind == LIST_SENSITIVE && IsKeywordElement(*e)) {
            // A keyword of the broad test, no entry.
        } else if (const TiXmlAttribute* wrong = MisspelledKey(*e)) {
            // Placed at the attribute, where the wrong letter stands, and counted as lost because
            // the element was evidently meant as an entry.
            Add(SEVERITY_LOST, "key-case", *wrong,
                "the attribute " + Quoted(wrong->Name()) + " is not \"Key\" or \"Host\" " +
                    "(names are case-sensitive): this entry is ignored");
        } else {
            // Only a warning: nothing about the element shows that an entry was intended.
            Add(SEVERITY_WARNING, "no-key", *e,
                Tag(e->Value()) + " has no attribute \"Key\": skipped");
        }
        // Done for each child whichever branch it took, keywords and skipped elements included.
        // Every nested entry gets a finding at its own line instead of being summed into one
        // count.
        ForEachElementBelow(*e, [this](const TiXmlElement& nested, int) {
            if (LooksLikeEntry(nested)) {
                Add(SEVERITY_LOST, "nested-entry", nested,
                    "an entry inside another entry is not read: entries are the "
                    "direct children of a list");
            }
        });
    }
    // Runs once the list's vector has stopped growing, so InspectValues can hold references into
    // it.
    InspectValues(kind);
}

void Inspector::InspectValues(ListKind kind)
{
    const std::vector<WrittenEntry>& values = m_values[kind];
    // Shared with InspectHostValue, whose keys start with "Host " in mixed case. Folding leaves no
    // small ASCII letters, so a "Key" entry and a host entry of the same text stay two entries.
    std::map<std::string, std::size_t> seen; // folded value -> first index
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string& value = values[i].value;
        const int line = values[i].line;
        if (values[i].host) {
            InspectHostValue(kind, i, seen);
            continue;
        }
        // The empty value has to be taken first. With size 0, size() - 1 wraps round to npos,
        // which is also what find_last_of returns when it finds nothing, so the test for white
        // space below would hold for it.
        if (value.empty()) {
            Add(SEVERITY_WARNING, kind == LIST_SENSITIVE ? "never-matches" : "empty-entry", line, 0,
                kind == LIST_SENSITIVE ? std::string("an empty sensitive entry never matches")
                                       : std::string("an empty entry in the ") + ListRole(kind) +
                                             " matches the URL \"/\" and the empty URL");
        } else if (value.find_first_of(" \t\n\r") == 0 ||
                   value.find_last_of(" \t\n\r") == value.size() - 1) {
            Add(SEVERITY_WARNING, "space-at-end", line, 0,
                "the entry " + Quoted(value) +
                    " begins or ends with white space, which is part of the entry");
        }
        // A separate chain, so that a value can get a finding from each: " a/b" in the sensitive
        // list both begins with white space and never matches. The length is tested first, so an
        // overlong value with a "/" is reported once.
        if (kind == LIST_SENSITIVE && value.size() > kMaxHostLength) {
            Add(SEVERITY_WARNING, "never-matches", line, 0,
                "a sensitive entry of " + std::to_string(value.size()) +
                    " bytes never matches: no host is longer than " +
                    std::to_string(kMaxHostLength) + " bytes");
        } else if (kind == LIST_SENSITIVE && value.find('/') != std::string::npos) {
            Add(SEVERITY_WARNING, "never-matches", line, 0,
                "the sensitive entry " + Quoted(value) +
                    " never matches: a host ends before the first \"/\"");
        }
        // emplace leaves an existing key as it is, so every repeat points at the first use: with
        // one value at entries 1, 4 and 6, both later ones are said to repeat entry 1. The numbers
        // count "Key" and host entries together, as both are in one vector.
        const auto [first, inserted] = seen.emplace(Folded(value), i);
        if (!inserted) {
            const std::string& earlier = values[first->second].value;
            Add(SEVERITY_WARNING, "duplicate-entry", line, 0,
                "the entry " + Quoted(value) + " repeats entry " +
                    std::to_string(first->second + 1) + " of the " + ListRole(kind) + " (line " +
                    std::to_string(values[first->second].line) + ")" +
                    (earlier == value ? "" : ", letter case aside"));
        }
    }
}

void Inspector::InspectHostValue(ListKind kind, std::size_t i,
                                 std::map<std::string, std::size_t>& seen)
{
    const std::vector<WrittenEntry>& values = m_values[kind];
    const std::string& value = values[i].value;
    const int line = values[i].line;
    // A value with a problem still goes through the duplicate check below, so it can get two
    // findings.
    const std::string problem = HostValueProblemText(value);
    if (!problem.empty()) {
        Add(SEVERITY_WARNING, "host-value", line, 0,
            "the host entry " + Quoted(value) + " is no host a URL can have: " + problem);
    }
    // Host entries of one form match the same URLs; a pattern of the same
    // text is another entry.
    std::string form(value.size() + kHostValueSlack, '\0');
    // The buffer was made kHostValueSlack bytes longer than the value for HostValueForm to write
    // into. This cuts it to the length reported, as leftover NULs would otherwise become part of
    // the key.
    form.resize(HostValueForm(value.data(), value.size(), &form[0]).length);
    const auto [first, inserted] = seen.emplace("Host " + form, i);
    if (!inserted) {
        Add(SEVERITY_WARNING, "duplicate-entry", line, 0,
            "the host entry " + Quoted(value) + " repeats the host entry " +
                std::to_string(first->second + 1) + " of the " + ListRole(kind) + " (line " +
                std::to_string(values[first->second].line) + ")" +
                (values[first->second].value == value ? "" : ", in another spelling of one host"));
    }
}

void Inspector::InspectRootChild(const TiXmlElement& root, const TiXmlElement& child)
{
    const std::string name = child.Value();
    for (ListKind kind : kListKinds) {
        const char* listName = ListElementName(kind);
        if (name != listName) {
            continue;
        }
        // These two differ when a comment or text of the same content comes first. InspectList has
        // then reported the first element as shadowed, so it is not reported again as a second
        // list. The element pointer cannot be null, since child itself is an element of that name.
        const TiXmlNode* used = root.FirstChild(listName);
        const TiXmlElement* first = root.FirstChildElement(listName);
        if (&child != used && &child != first) {
            AddUnread("second-list", child, child,
                      "a second " + Tag(name) + " element is not read: only the first, at line " +
                          std::to_string(first->Row()) + ", is");
        }
        // Leaves even when there was nothing to report: a right name would also pass the
        // comparison below, which sets letter case aside, and be called misspelled.
        return;
    }
    // The name alone is enough for a finding here. Whether the element holds entries decides only
    // between lost and warning.
    if (const char* intended = IntendedListName(name)) {
        AddUnread("misspelled-list", child, child,
                  Tag(name) + " is not a list name, so it is not read: did you mean " +
                      Tag(intended) + "? " +
                      (SameLetterCaseAside(name, kWrongAllowName)
                           ? "The allow list is spelled \"WriteList\""
                           : "List names are case-sensitive"));
    } else if (EntriesBelow(child) > 0) {
        // An element of an unrelated name is reported only for the entries in it, so this finding
        // is always of SEVERITY_LOST.
        AddUnread("not-a-list", child, child,
                  Tag(name) + " is not one of the lists WriteList, BlackList and SensitivityList, "
                              "so it is not read");
    }
}

void Inspector::InspectNestedLists(const TiXmlElement& root)
{
    ForEachElementBelow(root, [this, &root](const TiXmlElement& e, int depth) {
        const char* intended = IntendedListName(e.Value());
        // Lists nested in one another are each reported with all entries below them, so an entry
        // inside both is counted twice, and the counts of separate findings are not to be added
        // up.
        if (depth > 1 && intended != nullptr) {
            AddUnread("nested-list", e, e,
                      Tag(e.Value()) + " is not directly under the root element " +
                          Tag(root.Value()) + ", so it is not read");
        }
    });
}

} // namespace

// Zero takes the plural: "0 entries".
std::string Counted(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The names stand in the order of ListKind, whose value is the index and is not checked. A new
// kind needs its name at the same position here and in ListRole.
const char* ListElementName(ListKind kind)
{
    static const char* const names[kListCount] = {kAllowListName, kBlockListName,
                                                  kSensitiveListName};
    return names[kind];
}

const char* ListRole(ListKind kind)
{
    static const char* const roles[kListCount] = {"allow list", "block list",
                                                  "sensitive-site list"};
    return roles[kind];
}

std::string HostValueProblemText(const std::string& value)
{
    // Set by CheckHostValue and used for the forbidden byte alone, to show which one it is.
    std::size_t at = 0;
    const HostValueProblem problem = CheckHostValue(value.data(), value.size(), at);
    // A value can pass the check and still get a text: "*" is accepted as a byte of a host, but
    // whoever writes "*.example.com" most likely expects a wildcard.
    if (problem == HOST_VALUE_VALID && value.find('*') != std::string::npos) {
        return "\"*\" is no wildcard in a host entry, it matches only a host that holds a \"*\" "
               "(the entry of a name already covers each of its subdomains)";
    }
    // There is no default case, so a compiler can warn when a new HostValueProblem has no text.
    // The return after the switch serves a value outside the enumerators.
    switch (problem) {
    case HOST_VALUE_VALID:
        return "";
    case HOST_VALUE_EMPTY:
        return "it is empty, and matches no URL";
    case HOST_VALUE_FORBIDDEN_BYTE:
        // Without the cast, a byte from 0x80 up would be negative where char is signed (0xC3 is
        // -61), and so pass for a control byte.
        return "it holds " +
               (static_cast<unsigned char>(value[at]) <= 0x20
                    ? std::string("white space or a control byte")
                    : Quoted(value.substr(at, 1))) +
               ", which no host holds, so it matches no URL (write a host, without scheme, port "
               "or path)";
    case HOST_VALUE_EMPTY_LABEL:
        return "it has an empty label (\"..\" or a leading \".\"), which no host name has";
    case HOST_VALUE_BAD_IPV4:
        return "its last label is a number, so it reads as an IPv4 address, and it is none";
    case HOST_VALUE_BAD_IPV6:
        return "\"[...]\" that holds no IPv6 address";
    case HOST_VALUE_TOO_LONG:
        return "it is longer than any host within a URL's first " +
               std::to_string(kUrlHostWindowBytes) + " bytes";
    }
    return "";
}

// In the order of Severity, whose value is the index: a new severity goes into the enum,
// kSeverityCount and this table together.
const char* SeverityName(Severity severity)
{
    static const char* const names[kSeverityCount] = {"warning", "lost", "unreadable", "error",
                                                      "note"};
    return names[severity];
}

RulesInspection InspectRulesFile(const char* path)
{
    RulesInspection out;
    RulesDocument doc;
    out.status = LoadRulesDocument(path, doc, &out.tree);
    // A count of zero blocks for this build is taken as a tree that was not counted.
    out.measured = out.tree.blocks[ThisRulesBuild()] != 0;
    // The parser's error is copied out now, as it belongs to the document, which ends with this
    // function.
    if (out.status == RULES_FILE_NOT_PARSED) {
        out.parseError = doc.tree.ErrorDesc();
        out.errorRow = doc.tree.ErrorRow();
        out.errorColumn = doc.tree.ErrorCol();
    }
    if (out.status == RULES_FILE_PARSED) {
        Inspector(out.findings, out.entries).Inspect(doc.tree);
        // The sort is stable, so findings on one line keep the order of the passes: an entry's
        // key-and-host warning stays ahead of its duplicate-entry one.
        std::stable_sort(out.findings.begin(), out.findings.end(),
                         [](const Finding& a, const Finding& b) { return a.line < b.line; });
    }
    return out;
}

} // namespace pelorin
