/*
 * Turns a feed of URLs, domains, hosts-file lines or CSV records into entries for a rules list,
 * one entry to an output line. RunImport opens the feed and the output and hands both to the
 * streaming ImportFeed, which reads through FeedSource, with CsvReader on top of it for CSV.
 * Importer judges each line or record, widens hosts into patterns where asked, leaves out repeats
 * and tells an ImportSink of every entry and every line that gave none. Its counts and its set of
 * seen entries last for one feed and decide the exit status. A file output is committed after the
 * whole feed has been read, so an exception on the way leaves it uncommitted.
 */
#include "rules_import.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "rules_findings.h"
#include "rules_lint.h"
#include "tool_text.h"
#include "url_host.h"

namespace pelorin::rules_tool {

namespace {

// The array holds a fourth byte, the closing NUL, so the comparison with it must name 3 bytes and
// not sizeof.
const char kBom[] = "\xEF\xBB\xBF";
// CR is left out on purpose of the trimming: FeedSource::Line drops the one that belongs to the
// line end, and one left inside a value is refused by ValueProblem as white space.
const char kBlank[] = " \t";

// How often, in lines, a sink hears how far the feed has been read.
constexpr std::size_t kProgressLines = 65536;

// Names a hosts file gives its own machine, not sites to list.
const std::set<std::string> kOwnNames = {"localhost",      "localhost.localdomain", "local",
                                         "broadcasthost",  "ip6-localhost",         "ip6-loopback",
                                         "ip6-localnet",   "ip6-mcastprefix",       "ip6-allnodes",
                                         "ip6-allrouters", "ip6-allhosts",          "0.0.0.0"};

// Takes blanks off both ends and gives "" for text of blanks alone. For "  ab " first is 2 and the
// last non-blank is at 3, so 3 - 2 + 1 = 2 bytes are kept.
std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(kBlank);
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

// Looks at the first byte alone, so a blank before the mark hides it; TakeValue trims before it
// asks.
bool IsComment(const std::string& line)
{
    return !line.empty() && (line[0] == '#' || line[0] == '!');
}

// An IPv4 address in dotted form, or anything with a ":" (IPv6).
bool IsAddress(const std::string& field)
{
    if (field.find(':') != std::string::npos) {
        return true;
    }
    // Digits and exactly three dots are enough here: the address only shows that the line belongs
    // to a hosts file, and its value goes into no entry.
    int dots = 0;
    for (char c : field) {
        dots += c == '.' ? 1 : 0;
        if (c != '.' && std::isdigit(static_cast<unsigned char>(c)) == 0) {
            return false;
        }
    }
    return dots == 3;
}

// A feed's bytes, read a block at a time: a line, or a CSV field, is kept
// only up to kLongestFeedLine bytes, so a line of any length costs no more.
class FeedSource {
  public:
    // Reads the first block at once to drop a byte order mark, which would otherwise become part
    // of the first entry or column name. Construction can therefore throw on a read error.
    FeedSource(std::istream& in, std::string source) : m_in(in), m_source(std::move(source))
    {
        if (Fill() && m_end >= 3 && std::memcmp(m_buffer, kBom, 3) == 0) {
            m_at = 3;
        }
    }

    // Not a plain test: when the buffer is used up it loads the next block over it, so pointers
    // into m_buffer do not outlive a call. Once the stream has ended, further calls keep returning
    // true.
    bool AtEnd() { return m_at == m_end && !Fill(); }
    // The cast keeps bytes from 0x80 up positive; without it a 0xFF byte could read as the -1 that
    // means the end.
    int Peek() { return AtEnd() ? -1 : static_cast<unsigned char>(m_buffer[m_at]); }
    int Get() { return AtEnd() ? -1 : static_cast<unsigned char>(m_buffer[m_at++]); }

    // The next line, its LF and a CR before it dropped, into line, cut at
    // kLongestFeedLine bytes; length is the whole line's. False at the end.
    bool Line(std::string& line, std::size_t& length)
    {
        line.clear();
        length = 0;
        // Tested before anything is read, so an LF that ends the feed gives no extra empty line:
        // "a" and an LF are one line.
        if (AtEnd()) {
            return false;
        }
        // One turn for each block the line touches. A line that runs over the buffer's end is put
        // together piece by piece, and length goes on growing after Keep has stopped storing.
        while (!AtEnd()) {
            const char* start = m_buffer + m_at;
            const void* lf = std::memchr(start, '\n', m_end - m_at);
            const std::size_t size =
                lf == nullptr ? m_end - m_at
                              : static_cast<std::size_t>(static_cast<const char*>(lf) - start);
            Keep(line, start, size);
            length += size;
            m_at += size;
            if (lf != nullptr) {
                ++m_at;
                break;
            }
        }
        // When the line was cut, its last stored byte is not its last byte, so a CR there is data
        // and stays. Within the limit line.size() equals length, and both shrink together.
        if (!line.empty() && line.back() == '\r' && length <= kLongestFeedLine) {
            line.pop_back();
            --length;
        }
        return true;
    }

    // Appends bytes to field while it is within kLongestFeedLine.
    static void Keep(std::string& field, const char* bytes, std::size_t size)
    {
        if (field.size() < kLongestFeedLine) {
            field.append(bytes, std::min(size, kLongestFeedLine - field.size()));
        }
    }

  private:
    bool Fill()
    {
        // A short read at the end sets the stream's fail state although it delivered bytes; those
        // are used first, and the next call stops here.
        if (!m_in) {
            return false;
        }
        m_in.read(m_buffer, sizeof(m_buffer));
        // Only a real read error throws. Reaching the end also fails the read, but does not set
        // bad().
        if (m_in.bad()) {
            throw ToolError(kExitUnreadable, m_source + ": read error");
        }
        m_at = 0;
        m_end = static_cast<std::size_t>(m_in.gcount());
        return m_end != 0;
    }

    std::istream& m_in;
    std::string m_source;
    char m_buffer[1 << 16] = {};
    // The bytes from m_at up to m_end are loaded but not yet read; m_at never passes m_end, and
    // the two being equal means that a new block is needed.
    std::size_t m_at = 0;
    std::size_t m_end = 0;
};

// Why a line, or a CSV field, gives no entry: code is one word, reason the
// sentence; no code when there is nothing against it.
struct Problem {
    // Points to a string literal, so copies of a Problem can share it without owning it.
    const char* code = nullptr;
    std::string reason;
    bool Found() const { return code != nullptr; }
};

// What stops value (length bytes long, kept as far as kLongestFeedLine) from
// being one entry. A CSV field may hold a comma: its quotes said where it
// ends.
Problem ValueProblem(const std::string& value, std::size_t length, bool commaAllowed)
{
    // The order of the tests settles which code is reported when several apply: a NUL byte comes
    // before the length, and the length before white space and commas.
    if (value.find('\0') != std::string::npos) {
        return {"nul-byte", "it holds a NUL byte, which no entry can hold"};
    }
    // Tests length and not value.size(), because value may be the stored part of a longer line.
    if (length > kLongestEntry) {
        return {"too-long", "longer than " + std::to_string(kLongestEntry) + " bytes (" +
                                std::to_string(length) + ")"};
    }
    if (value.find_first_of(" \t\v\f\r\n") != std::string::npos) {
        return {"white-space", "white space inside: an entry is one word (a hosts-file line?)"};
    }
    if (!commaAllowed && value.find(',') != std::string::npos) {
        return {"comma", "a comma: a CSV line? (import --format csv --column NAME)"};
    }
    return {};
}

// A domains line's own comment: from a "#" after white space.
std::string WithoutComment(const std::string& line)
{
    // A "#" directly after other text belongs to the value, so the search goes on past it. In
    // "example.com # note" the "#" is at 12 with a blank at 11, so the first 12 bytes are kept,
    // and the caller trims the blank. A "#" at 0 is left for IsComment.
    for (std::size_t at = line.find('#'); at != std::string::npos; at = line.find('#', at + 1)) {
        if (at > 0 && (line[at - 1] == ' ' || line[at - 1] == '\t')) {
            return line.substr(0, at);
        }
    }
    return line;
}

// The host of a filter list's "||host^"; a problem for any other filter
// rule, whose options or paths no entry can carry.
Problem FilterHost(const std::string& value, std::string& host)
{
    if (value.compare(0, 2, "@@") == 0) {
        return {"filter-rule", "an exception rule (@@): import it with the allow list's hosts, "
                               "as ||host^"};
    }
    // Tested before the shape of the rule, so that a host with options gets the message that names
    // its options instead of the general one.
    const std::size_t options = value.find('$');
    if (options != std::string::npos) {
        return {"filter-option", "filter options after \"$\" (" +
                                     Printable(value.substr(options + 1)) +
                                     "), which no entry carries: only ||host^ alone is read"};
    }
    // The caret must be the last byte, or be followed by one closing "|". For "||example.com^" the
    // size is 14 and the caret is at 13, so 13 + 1 = 14 passes; a path after the caret does not.
    const std::size_t caret = value.find('^');
    const bool ends =
        caret != std::string::npos &&
        (caret + 1 == value.size() || (caret + 2 == value.size() && value.back() == '|'));
    if (value.compare(0, 2, "||") != 0 || !ends) {
        return {"filter-rule", "a filter rule that is not a host alone: only ||host^ is read"};
    }
    // The value begins with "||", so caret is at least 2 and the subtraction cannot wrap. With the
    // caret at 13, the 11 bytes of "example.com" are taken.
    host = value.substr(2, caret - 2);
    return {};
}

bool IsFilterRule(const std::string& value)
{
    return value.compare(0, 2, "||") == 0 || value.compare(0, 2, "@@") == 0;
}

// An IPv6 address as feeds write it, without brackets.
bool IsBareIpv6(const std::string& host)
{
    // The dot is allowed for IPv6 addresses that end in dotted IPv4 form. A name with a port, such
    // as "example.com:80", fails on its letters past "f".
    return host.find(':') != std::string::npos &&
           host.find_first_not_of("0123456789abcdefABCDEF:.") == std::string::npos;
}

// An IPv4 or IPv6 address as the module reads a host entry's value.
bool IsIpLiteral(const std::string& host)
{
    // The buffer is needed for the call alone: the kind it returns is the answer, and what was
    // written to form is dropped.
    std::string form(host.size() + kHostValueSlack, '\0');
    return HostValueForm(host.data(), host.size(), &form[0]).kind != HOST_DOMAIN;
}

// A domain as feeds write it: "*.host" and ".host" mean host and its
// subdomains, as every domain does here; a final "." is the root's; an IPv6
// address gets the brackets a URL writes it in.
Problem DomainOf(const std::string& field, std::string& host)
{
    // TakeValue passes the same string for both parameters, so field must not be read after this
    // line: from here on a change to host changes field too.
    host = field;
    // One leading mark is taken off, not several; what a second one leaves behind is for
    // HostValueProblemText to judge.
    if (host.compare(0, 2, "*.") == 0) {
        host.erase(0, 2);
    } else if (host.compare(0, 1, ".") == 0) {
        host.erase(0, 1);
    }
    while (!host.empty() && host.back() == '.') {
        host.pop_back();
    }
    // Comes after the final dots are gone, as the brackets would hide them, and before the check,
    // so that the address is judged in the form it will be written in.
    if (IsBareIpv6(host)) {
        host = "[" + host + "]";
    }
    const std::string problem = HostValueProblemText(host);
    if (!problem.empty()) {
        return {"not-a-host", "not a host name: " + problem};
    }
    return {};
}

// Handles one feed, a line or record at a time. Line is called first for each, then one Take
// method or Skip or Refuse; all of them end in a call to the sink and a change to m_counts.
// Entries themselves are not kept, but their matching forms are, so memory grows with the number
// of different entries.
class Importer {
  public:
    Importer(ImportSink& sink, ImportEntries entries) : m_sink(sink), m_entries(entries) {}

    const ImportCounts& Counts() const { return m_counts; }

    void Line(int line)
    {
        // The number of the latest line handed in, not a tally of calls: for CSV it is the line on
        // which the record begins.
        m_counts.lines = static_cast<std::size_t>(line);
        if (m_counts.lines % kProgressLines == 0) {
            m_sink.Progress(m_counts.lines);
        }
    }
    // The one place where lines without an entry are counted. Without refused the line is
    // harmless, such as a blank or a repeat; with it the line's content is lost, and RunImport
    // ends with kExitLost.
    void Skip(int line, const char* code, const std::string& reason, bool refused = false)
    {
        ++m_counts.skipped[code];
        m_counts.refused += refused ? 1 : 0;
        m_sink.Skipped(SkippedLine{line, code, reason, refused});
    }
    // Needs a problem that was found: its code becomes the key of the count and must not be null.
    void Refuse(int line, const Problem& problem)
    {
        Skip(line, problem.code, problem.reason, true);
    }
    void Take(int line, const std::vector<std::string>& entries)
    {
        // All lengths are checked before the first entry is written, so a line gives all its
        // entries or none. The check in ValueProblem is not enough, since patterns are longer than
        // their host: with four bytes in front and two behind, a host of kLongestEntry - 5 bytes
        // makes an entry one byte too long.
        for (const std::string& entry : entries) {
            if (entry.size() > kLongestEntry) {
                Refuse(line, {"too-long", "an entry made from it is longer than " +
                                              std::to_string(kLongestEntry) + " bytes"});
                return;
            }
        }
        std::size_t taken = 0;
        for (const std::string& entry : entries) {
            // Repeats are found by MatchingForm, not by spelling: of two spellings with the same
            // form the first is written as it stands, and the second is counted as a duplicate.
            if (m_seen.insert(MatchingForm(entry)).second) {
                ++m_counts.written;
                ++taken;
                m_sink.Entry(entry);
            } else {
                ++m_counts.duplicates;
            }
        }
        // The line is reported as repeated only if nothing in it was new. If one of three entries
        // is new, the line counts as used and duplicates grows by 2.
        if (taken == 0 && !entries.empty()) {
            Skip(line, "repeated", "every entry it gives was written already");
        }
    }
    // A host of a domains feed or a CSV column of hosts.
    void TakeDomain(int line, const std::string& host)
    {
        // Hosts are written bare here, one entry each; in the other mode a domain gives six
        // patterns and an address three.
        if (m_entries == IMPORT_HOSTS) {
            Take(line, {host});
        } else {
            // An address has no subdomains: "*.1.2.3.4" would match no URL.
            Take(line, IsIpLiteral(host) ? HostEntries(host) : DomainEntries(host));
        }
    }
    // A URL or a domain on its own line (length bytes long), or in a CSV field.
    void TakeValue(int line, const std::string& raw, std::size_t length, FeedFormat format,
                   bool inCsv)
    {
        // Only a domains value loses a "#" comment: in a URL the "#" may begin a fragment, so URLs
        // keep it. The comment goes first, so that the blanks before it are trimmed too.
        const std::string value = Trimmed(format == FEED_DOMAINS ? WithoutComment(raw) : raw);
        if (value.empty() || IsComment(value)) {
            Skip(line, value.empty() ? "blank" : "comment", value.empty() ? "blank" : "a comment");
            return;
        }
        // length exceeds raw.size() only when the line was cut, and then the whole line's length
        // counts. Otherwise the trimmed size does, so blanks around a value do not make it too
        // long.
        Problem problem = ValueProblem(value, length > raw.size() ? length : value.size(), inCsv);
        if (problem.Found()) {
            Refuse(line, problem);
            return;
        }
        // A URL is its own entry and is written as the feed spells it; the host checks and
        // patterns below are for domains.
        if (format != FEED_DOMAINS) {
            Take(line, {value});
            return;
        }
        std::string host = value;
        // host already holds the value, so an ordinary domain skips this step. A filter rule has
        // to be reduced to its host before DomainOf can judge it.
        if (IsFilterRule(value)) {
            problem = FilterHost(value, host);
        }
        if (!problem.Found()) {
            problem = DomainOf(host, host);
        }
        if (problem.Found()) {
            Refuse(line, problem);
            return;
        }
        TakeDomain(line, host);
    }
    void TakeHostsLine(int line, const std::string& raw, std::size_t length)
    {
        // Names past the cut were not stored, so the whole line is refused instead of being
        // imported in part.
        if (length > raw.size()) {
            Refuse(line, ValueProblem(raw, length, false));
            return;
        }
        // In a hosts file a "#" begins a comment wherever it stands, even right after a name.
        // Without one, find gives npos and substr keeps the whole line.
        const std::string text = Trimmed(raw.substr(0, raw.find('#')));
        if (text.empty()) {
            Skip(line, Trimmed(raw).empty() ? "blank" : "comment",
                 Trimmed(raw).empty() ? "blank" : "a comment");
            return;
        }
        // Tested apart from the other value checks, because a hosts line rightly holds blanks,
        // which ValueProblem would refuse. It looks for NUL first, so that is the problem it
        // returns here.
        if (text.find('\0') != std::string::npos) {
            Refuse(line, ValueProblem(text, text.size(), false));
            return;
        }
        std::vector<std::string> fields;
        for (std::size_t at = 0; at != std::string::npos;) {
            const std::size_t start = text.find_first_not_of(kBlank, at);
            if (start == std::string::npos) {
                break;
            }
            at = text.find_first_of(kBlank, start);
            fields.push_back(text.substr(start, at == std::string::npos ? at : at - start));
        }
        if (!IsAddress(fields[0])) {
            Refuse(line, {"not-a-hosts-line",
                          "not a hosts-file line: it does not begin with an address"});
            return;
        }
        std::vector<std::string> entries;
        for (std::size_t i = 1; i < fields.size(); ++i) {
            // The machine's own names are passed over without a report, and other names on the
            // same line are still taken.
            if (kOwnNames.count(fields[i]) != 0) {
                continue;
            }
            std::string host;
            const Problem problem = DomainOf(fields[i], host);
            // A hosts file has no wildcards or other notation, so a name that DomainOf had to
            // change, such as "*.a.test" or "a.test.", is refused too. One bad name refuses the
            // line: nothing has been written yet, as Take comes after the loop.
            if (problem.Found() || fields[i] != host) {
                Refuse(line, problem.Found() ? problem
                                             : Problem{"not-a-host",
                                                       "not a host name: " + Printable(fields[i])});
                return;
            }
            // HostEntries and not DomainEntries, because a hosts line covers the named host and
            // not its subdomains.
            const std::vector<std::string> more =
                m_entries == IMPORT_HOSTS ? std::vector<std::string>{host} : HostEntries(host);
            entries.insert(entries.end(), more.begin(), more.end());
        }
        // A line with an address and no name after it ends here as well.
        if (entries.empty()) {
            Skip(line, "own-name", "no name but the machine's own");
            return;
        }
        Take(line, entries);
    }

  private:
    ImportSink& m_sink;
    ImportEntries m_entries;
    ImportCounts m_counts;
    // The matching forms of the entries written so far. It belongs to one Importer, so repeats are
    // found within a feed and not across feeds.
    std::set<std::string> m_seen;
};

// One record of a CSV feed (RFC 4180): fields split at commas, quoted
// fields with "" for a quote and line breaks inside.
struct CsvRecord {
    std::vector<std::string> fields;
    // The line the record begins on; quoted fields may carry the record over several more.
    int line = 0;
    Problem problem;
};

// The most fields of a record that are kept: past it the record is refused.
constexpr std::size_t kMostCsvFields = 4096;

// Reads byte by byte with one byte of look-ahead. A faulty record is still read to its end and
// returned with its problem set, so the records after it stay in step.
class CsvReader {
  public:
    explicit CsvReader(FeedSource& feed) : m_feed(feed) {}

    // The next record; false at the end of the feed.
    bool Next(CsvRecord& record)
    {
        record.fields.clear();
        record.problem = Problem();
        if (m_feed.AtEnd()) {
            return false;
        }
        record.line = m_line;
        std::string field;
        for (;;) {
            // A quote opens a quoted field only as the field's first byte. A false result means
            // that the feed ended inside the quotes: true is returned all the same, so that the
            // caller sees and refuses this record, and the next call gives false.
            if (m_feed.Peek() == '"' && field.empty() && !ReadQuoted(field, record)) {
                return true;
            }
            int c = m_feed.Peek();
            // Reads an unquoted field, or what follows a closing quote. In a record of "a,b" in
            // quotes, a comma and c, ReadQuoted stops at the comma after the quote, this loop adds
            // nothing, and the record gets the two fields a,b and c.
            for (; c != -1 && c != ',' && c != '\n'; c = m_feed.Peek()) {
                if (c == '"') {
                    Note(record, {"csv-quote", "a quote inside a field that does not begin with "
                                               "one"});
                }
                Add(field, m_feed.Get(), record);
            }
            // A CR is part of the line end only when an LF or the end of the feed follows; before
            // a comma it is data and stays.
            if (!field.empty() && field.back() == '\r' && c != ',') {
                field.pop_back();
            }
            // Pushed even when empty, so "a," gives two fields and a blank line gives one empty
            // field, which is how ImportCsv knows a blank line.
            Push(field, record);
            if (c == -1) {
                return true;
            }
            // Takes the comma or LF that was only peeked at; without this the next field or record
            // would begin on it.
            m_feed.Get();
            if (c == '\n') {
                ++m_line;
                return true;
            }
        }
    }

  private:
    static void Note(CsvRecord& record, const Problem& problem)
    {
        // The first problem is kept, as later ones are often its consequences.
        if (!record.problem.Found()) {
            record.problem = problem;
        }
    }
    static void Add(std::string& field, int c, CsvRecord& record)
    {
        // Bytes past the limit are read but not stored, so a huge field costs no memory and the
        // reader still finds the field's end.
        if (field.size() == kLongestFeedLine) {
            Note(record, {"too-long",
                          "a field longer than " + std::to_string(kLongestFeedLine) + " bytes"});
            return;
        }
        field += static_cast<char>(c);
    }
    static void Push(std::string& field, CsvRecord& record)
    {
        if (record.fields.size() == kMostCsvFields) {
            Note(record, {"too-long", "more than " + std::to_string(kMostCsvFields) + " fields"});
        } else {
            record.fields.push_back(field);
        }
        // Cleared also when the field was not kept: Next relies on an empty field to recognise an
        // opening quote.
        field.clear();
    }

    // From the opening quote to the closing one; false when there is none,
    // and the rest of the feed is then the record's.
    bool ReadQuoted(std::string& field, CsvRecord& record)
    {
        m_feed.Get();
        for (;;) {
            const int c = m_feed.Get();
            if (c == -1) {
                Note(record, {"csv-quote", "a quoted field that is never closed"});
                return false;
            }
            // The pair has to be tested before the single quote, or the first quote of a pair
            // would close the field. The second one is stored, so a""b inside quotes becomes a"b.
            if (c == '"' && m_feed.Peek() == '"') {
                Add(field, m_feed.Get(), record);
            } else if (c == '"') {
                const int after = m_feed.Peek();
                if (after != ',' && after != '\n' && after != '\r' && after != -1) {
                    Note(record, {"csv-quote", "text after a closing quote"});
                }
                return true;
            } else {
                // A line break inside quotes is data, but it still moves the line number on, so
                // that later records are reported on their true lines.
                m_line += c == '\n' ? 1 : 0;
                Add(field, c, record);
            }
        }
    }

    FeedSource& m_feed;
    int m_line = 1;
};

// Finds the column's index from 0, trying the text as a number from 1 first and then as a header
// name. With three columns "2" gives index 1, while "2024" is out of range and can still match a
// header of that name.
std::size_t CsvColumn(const std::vector<std::string>& header, const std::string& column)
{
    if (!column.empty() && column.find_first_not_of("0123456789") == std::string::npos) {
        // Nine digits are at most 999999999, which fits an unsigned long of 32 bits, so stoul
        // cannot throw for its range.
        const std::size_t number = std::stoul(column.substr(0, 9));
        if (number >= 1 && number <= header.size()) {
            return number - 1;
        }
    }
    // Header names are compared with their outer blanks removed and in exact letter case; of two
    // equal names the first one wins.
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (Trimmed(header[i]) == column) {
            return i;
        }
    }
    std::string names;
    for (const std::string& name : header) {
        names += (names.empty() ? "" : ", ") + Printable(name);
    }
    throw ToolError(kExitUnreadable,
                    "no column " + Printable(column) + " in the CSV header row: " + names);
}

void ImportCsv(FeedSource& feed, const std::string& column, bool hosts, Importer& importer)
{
    CsvReader reader(feed);
    CsvRecord header;
    if (column.empty()) {
        throw ToolError(kExitUsage, "import: a CSV feed needs --column NAME or --column N");
    }
    if (!reader.Next(header)) {
        throw ToolError(kExitUnreadable, "the CSV feed is empty: it has no header row");
    }
    const std::size_t index = CsvColumn(header.fields, column);
    CsvRecord record;
    while (reader.Next(record)) {
        importer.Line(record.line);
        // Comes before the field is looked up: a record with a problem may have a cut field or
        // lack some of its fields.
        if (record.problem.Found()) {
            importer.Refuse(record.line, record.problem);
        } else if (record.fields.size() == 1 && record.fields[0].empty()) {
            importer.Skip(record.line, "blank", "blank");
        } else if (index >= record.fields.size()) {
            importer.Refuse(record.line, {"csv-no-field",
                                          "the record has no field " + std::to_string(index + 1)});
        } else {
            const std::string& field = record.fields[index];
            // Fields over the limit were refused above, so field.size() is the true length. The
            // last argument allows commas, which a quoted field may hold.
            importer.TakeValue(record.line, field, field.size(), hosts ? FEED_DOMAINS : FEED_URLS,
                               true);
        }
    }
}

// Collects what ImportFeed gives, for a caller that holds the whole feed.
class CollectingSink : public ImportSink {
  public:
    explicit CollectingSink(ImportResult& result) : m_result(result) {}
    void Entry(const std::string& entry) override { m_result.entries.push_back(entry); }
    void Skipped(const SkippedLine& line) override
    {
        // Harmless skips are left to the counts; only lines whose content was lost are listed.
        if (line.refused) {
            m_result.rejected.push_back(line);
        }
    }

  private:
    ImportResult& m_result;
};

} // namespace

// Matches the exact lower-case name. When it returns false, format is left as it was.
bool FeedFormatNamed(const std::string& name, FeedFormat& format)
{
    static const std::pair<const char*, FeedFormat> names[] = {
        {"urls", FEED_URLS}, {"domains", FEED_DOMAINS}, {"hosts", FEED_HOSTS}, {"csv", FEED_CSV}};
    for (const auto& [known, value] : names) {
        if (name == known) {
            format = value;
            return true;
        }
    }
    return false;
}

// Gives "" when the line can be one entry. A comma counts as a problem, as the line did not come
// from a quoted field.
std::string EntryLineProblem(const std::string& line)
{
    return ValueProblem(line, line.size(), false).reason;
}

// Only warns: the line is still taken as an entry, and "" means there is nothing to warn about. A
// comment mark is tested first, since such a line mostly holds blanks too and would get the less
// telling message.
std::string ListLineWarning(const std::string& line)
{
    if (IsComment(line)) {
        return "a comment line, taken as an entry";
    }
    const std::string problem = EntryLineProblem(line);
    return problem.empty() ? problem : problem + ", taken as an entry";
}

// The host goes in unchanged, so it must already be cleaned, with brackets around an IPv6 address.
// Each pattern needs "://" right before the host, so a subdomain is not covered.
std::vector<std::string> HostEntries(const std::string& host)
{
    // "*" runs across "/", and the entry is made to end with "/": the root
    // needs "*://host", a path "*://host/*", a port "*://host:*".
    return {"*://" + host, "*://" + host + "/*", "*://" + host + ":*"};
}

std::vector<std::string> DomainEntries(const std::string& host)
{
    std::vector<std::string> entries = HostEntries(host);
    for (const char* end : {"", "/*", ":*"}) {
        entries.push_back("*." + host + end);
    }
    return entries;
}

ImportCounts ImportFeed(std::istream& in, const std::string& source, FeedFormat format,
                        const std::string& column, const ImportChoice& choice, ImportSink& sink)
{
    Importer importer(sink, choice.entries);
    FeedSource feed(in, source);
    // CSV takes its own path because a quoted field may hold line breaks, so a record cannot be
    // read with Line.
    if (format == FEED_CSV) {
        ImportCsv(feed, column, choice.csvHosts, importer);
        return importer.Counts();
    }
    std::string line;
    std::size_t length = 0;
    for (int number = 1; feed.Line(line, length); ++number) {
        importer.Line(number);
        if (format == FEED_HOSTS) {
            importer.TakeHostsLine(number, line, length);
        } else {
            importer.TakeValue(number, line, length, format, false);
        }
    }
    return importer.Counts();
}

// Runs the streaming version over text in memory, so both give the same entries and counts. "the
// feed" stands in for a file name in error messages.
ImportResult ImportFeed(const std::string& text, FeedFormat format, const std::string& column,
                        const ImportChoice& choice)
{
    ImportResult result;
    CollectingSink sink(result);
    std::istringstream in(text);
    result.counts = ImportFeed(in, "the feed", format, column, choice, sink);
    result.duplicates = result.counts.duplicates;
    return result;
}

namespace {

// Lines for standard error, written a block at a time: it is unbuffered.
class ErrorLines {
  public:
    explicit ErrorLines(tool_cli::Progress& err) : m_err(err) {}
    // Writes what is still held, also when an exception leaves RunImport, so the lines reported
    // before it are not lost.
    ~ErrorLines() { Flush(); }
    ErrorLines(const ErrorLines&) = delete;
    ErrorLines& operator=(const ErrorLines&) = delete;

    void Add(const std::string& line)
    {
        m_text += line;
        m_text += '\n';
        if (m_text.size() >= 65536) {
            Flush();
        }
    }
    void Flush()
    {
        m_err.Print(m_text);
        m_text.clear();
    }

  private:
    tool_cli::Progress& m_err;
    std::string m_text;
};

// import's own output: entries to their stream as they come, skipped lines
// to standard error, and what JSON needs of them.
class ImportWriter : public ImportSink {
  public:
    // Keeps references and no copies, so the source name, the options and both streams must
    // outlive the writer; in RunImport they all do.
    ImportWriter(std::ostream& entries, ErrorLines& err, const std::string& source,
                 const ImportOutput& output, tool_cli::Progress& progress)
        : m_entries(entries), m_err(err), m_source(source), m_output(output), m_progress(progress)
    {
    }

    void Entry(const std::string& entry) override
    {
        m_entries.write(entry.data(), static_cast<std::streamsize>(entry.size()));
        m_entries.put('\n');
    }
    void Skipped(const SkippedLine& line) override
    {
        // Refused lines are reported every time, harmless ones with --verbose only. The JSON list
        // follows the same rule.
        if (!line.refused && !m_output.verbose) {
            return;
        }
        if (m_output.json) {
            m_lines.push_back({{"line", line.line},
                               {"code", line.code},
                               {"reason", JsonBytes(line.reason)},
                               {"refused", line.refused}});
            return;
        }
        m_err.Add(m_source + ":" + std::to_string(line.line) + ": " +
                  (line.refused ? "" : "skipped, ") + line.reason + " [" + line.code + "]");
    }
    void Progress(std::size_t lines) override
    {
        m_progress.Show("import: " + std::to_string(lines) + " lines read");
    }
    // Moves the list out, so it is to be called once, after the feed has been read.
    Json TakeLines() { return std::move(m_lines); }

  private:
    std::ostream& m_entries;
    ErrorLines& m_err;
    const std::string& m_source;
    const ImportOutput& m_output;
    tool_cli::Progress& m_progress;
    Json m_lines = Json::array();
};

// "2 comment, 1 repeated": the lines that gave no entry, by reason.
std::string SkippedByReason(const ImportCounts& counts)
{
    std::string text;
    for (const auto& [code, count] : counts.skipped) {
        text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + code;
    }
    return text;
}

const char* FormatName(FeedFormat format)
{
    // Indexed by the enum's value, so the names must stand in the order of FeedFormat.
    static const char* const names[] = {"urls", "domains", "hosts", "csv"};
    return names[format];
}

} // namespace

int RunImport(const std::string& path, FeedFormat format, const std::string& column,
              const ImportChoice& choice, const ImportOutput& output, std::istream& in,
              std::ostream& out, std::ostream& err)
{
    const bool toStandardOutput = output.output.empty() || output.output == kStandardStream;
    // Checked before anything is opened: entries and the JSON summary on one stream could not be
    // told apart.
    if (output.json && toStandardOutput) {
        throw ToolError(kExitUsage, "import: --json prints its summary on standard output, so "
                                    "the entries need -o FILE");
    }
    const bool stdinFeed = path == kStandardStream;
    const std::string source = stdinFeed ? std::string(kStandardInputName) : path;
    std::ifstream file;
    // The feed is opened before the output, so a feed that cannot be read fails before an output
    // draft is made.
    if (!stdinFeed) {
        file = OpenToRead(path);
    }
    std::unique_ptr<DraftFile> written;
    if (!toStandardOutput) {
        written = std::make_unique<DraftFile>(output.output);
    }
    std::ostream& entries = toStandardOutput ? out : written->Stream();
    tool_cli::Progress progress(err, output.progress);
    // Declared after progress, which it writes through, so it is destroyed first and its last
    // flush still has a live target.
    ErrorLines errors(progress);
    ImportWriter writer(entries, errors, source, output, progress);
    const ImportCounts counts = ImportFeed(stdinFeed ? in : static_cast<std::istream&>(file),
                                           source, format, column, choice, writer);
    // Held lines go out while progress is still running, then progress ends, and only then is the
    // output committed.
    errors.Flush();
    progress.Done();
    if (written) {
        // Refused lines do not prevent this: the good entries are kept, and the status below tells
        // that some lines were lost.
        written->Commit();
    }
    const int status = counts.refused == 0 ? kExitOk : kExitLost;
    // True only where bare hosts were written. URLs are written as entries even with IMPORT_HOSTS,
    // so a urls feed, or a CSV column of URLs, stays false.
    const bool hosts =
        choice.entries == IMPORT_HOSTS &&
        (format == FEED_DOMAINS || format == FEED_HOSTS || (format == FEED_CSV && choice.csvHosts));
    if (output.json) {
        Json skipped = Json::object();
        for (const auto& [code, count] : counts.skipped) {
            skipped[code] = count;
        }
        WriteJsonLine(Json{{"schema_version", kJsonSchemaVersion},
                           {"feed", JsonBytes(source)},
                           {"format", FormatName(format)},
                           {"output", JsonBytes(output.output)},
                           {"written_as", hosts ? "hosts" : "entries"},
                           {"written", counts.written},
                           {"repeated", counts.duplicates},
                           {"lines", counts.lines},
                           {"refused", counts.refused},
                           {"skipped", std::move(skipped)},
                           {"skipped_lines", writer.TakeLines()},
                           {"exit", status}},
                      out);
        return status;
    }
    // Silences the summary alone; refused lines have already been reported during the import.
    if (output.quiet) {
        return status;
    }
    // Added after the flush above, so these lines are written by the destructor of errors on
    // return.
    errors.Add(source + ": " +
               Counted(counts.written, hosts ? "host" : "entry", hosts ? "hosts" : "entries") +
               " written, " + std::to_string(counts.duplicates) + " repeated left out, " +
               Counted(counts.refused, "line", "lines") + " refused" +
               (hosts ? std::string("; for build --allow-hosts or --block-hosts, where each host "
                                    "is a host entry that covers the host and its subdomains") +
                            (format == FEED_HOSTS
                                 ? " (a hosts file names hosts alone: as host entries they "
                                   "widen to their subdomains)"
                                 : "")
                      : std::string()));
    if (!counts.skipped.empty()) {
        errors.Add(source + ": lines that gave no entry: " + SkippedByReason(counts) +
                   (output.verbose ? "" : " (--verbose lists each)"));
    }
    return status;
}

} // namespace pelorin::rules_tool
