#include "rules_import.h"

#include <cctype>
#include <set>

#include "rules_lint.h"
#include "tool_text.h"

namespace pelorin::rules_tool {

namespace {

const char kBom[] = "\xEF\xBB\xBF";
const char kBlank[] = " \t";

// Names a hosts file gives its own machine, not sites to list.
const std::set<std::string> kOwnNames = {"localhost",      "localhost.localdomain", "local",
                                         "broadcasthost",  "ip6-localhost",         "ip6-loopback",
                                         "ip6-localnet",   "ip6-mcastprefix",       "ip6-allnodes",
                                         "ip6-allrouters", "ip6-allhosts",          "0.0.0.0"};

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(kBlank);
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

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
    int dots = 0;
    for (char c : field) {
        dots += c == '.' ? 1 : 0;
        if (c != '.' && std::isdigit(static_cast<unsigned char>(c)) == 0) {
            return false;
        }
    }
    return dots == 3;
}

// A domain as feeds write it: "*.host" and ".host" mean host and its
// subdomains, as every domain does here; a final "." is the root's.
std::string DomainOf(const std::string& field, std::string& problem)
{
    std::string host = field;
    if (host.compare(0, 2, "*.") == 0) {
        host.erase(0, 2);
    } else if (host.compare(0, 1, ".") == 0) {
        host.erase(0, 1);
    }
    while (!host.empty() && host.back() == '.') {
        host.pop_back();
    }
    const std::size_t bad = host.find_first_of("/:*?@\\");
    if (host.empty() || bad != std::string::npos) {
        problem = host.empty() ? "no host name"
                               : "not a host name: it holds \"" + std::string(1, host[bad]) + "\"";
    }
    return host;
}

class Importer {
  public:
    Importer(ImportResult& result, ImportEntries entries) : m_result(result), m_entries(entries) {}

    void Reject(int line, const std::string& reason)
    {
        m_result.rejected.push_back(RejectedLine{line, reason});
    }
    void Take(int line, const std::vector<std::string>& entries)
    {
        for (const std::string& entry : entries) {
            if (entry.size() > kLongestEntry) {
                Reject(line, "an entry made from it is longer than " +
                                 std::to_string(kLongestEntry) + " bytes");
                return;
            }
        }
        for (const std::string& entry : entries) {
            if (m_seen.insert(MatchingForm(entry)).second) {
                m_result.entries.push_back(entry);
            } else {
                ++m_result.duplicates;
            }
        }
    }
    // A URL or a domain on its own line, or in a CSV field.
    void TakeValue(int line, const std::string& raw, FeedFormat format)
    {
        const std::string value = Trimmed(raw);
        if (value.empty() || IsComment(value)) {
            return;
        }
        std::string problem = EntryLineProblem(value);
        if (!problem.empty()) {
            Reject(line, problem);
            return;
        }
        if (format != FEED_DOMAINS) {
            Take(line, {value});
            return;
        }
        const std::string host = DomainOf(value, problem);
        if (!problem.empty()) {
            Reject(line, problem);
            return;
        }
        Take(line,
             m_entries == IMPORT_HOSTS ? std::vector<std::string>{host} : DomainEntries(host));
    }
    void TakeHostsLine(int line, const std::string& raw)
    {
        const std::string text = Trimmed(raw.substr(0, raw.find('#')));
        if (text.empty()) {
            return;
        }
        if (text.find('\0') != std::string::npos) {
            Reject(line, EntryLineProblem(text));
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
            Reject(line, "not a hosts-file line: it does not begin with an address");
            return;
        }
        for (std::size_t i = 1; i < fields.size(); ++i) {
            std::string problem;
            const std::string host = DomainOf(fields[i], problem);
            if (kOwnNames.count(fields[i]) != 0) {
                continue;
            }
            if (!problem.empty() || fields[i] != host) {
                Reject(line,
                       problem.empty() ? "not a host name: " + Printable(fields[i]) : problem);
                return;
            }
            Take(line,
                 m_entries == IMPORT_HOSTS ? std::vector<std::string>{host} : HostEntries(host));
        }
    }

  private:
    ImportResult& m_result;
    ImportEntries m_entries;
    std::set<std::string> m_seen;
};

// One record of a CSV text (RFC 4180): fields split at commas, quoted fields
// with "" for a quote and line breaks inside. False at the end of the text.
struct CsvRecord {
    std::vector<std::string> fields;
    int line = 0;
    std::string problem;
};

class CsvReader {
  public:
    explicit CsvReader(const std::string& text) : m_text(text) {}

    bool Next(CsvRecord& record)
    {
        record = CsvRecord();
        if (m_at >= m_text.size()) {
            return false;
        }
        record.line = m_line;
        std::string field;
        for (;;) {
            if (m_at < m_text.size() && m_text[m_at] == '"' && field.empty()) {
                if (!ReadQuoted(field, record)) {
                    return true;
                }
            }
            while (m_at < m_text.size() && m_text[m_at] != ',' && m_text[m_at] != '\n') {
                if (m_text[m_at] == '"' && record.problem.empty()) {
                    record.problem = "a quote inside a field that does not begin with one";
                }
                field += m_text[m_at++];
            }
            if (m_at < m_text.size() && m_text[m_at] == ',') {
                record.fields.push_back(field);
                field.clear();
                ++m_at;
                continue;
            }
            if (!field.empty() && field.back() == '\r') {
                field.pop_back();
            }
            record.fields.push_back(field);
            if (m_at < m_text.size()) {
                ++m_at;
                ++m_line;
            }
            return true;
        }
    }

  private:
    // From the opening quote to the closing one; false when there is none,
    // and the rest of the text is then the record's.
    bool ReadQuoted(std::string& field, CsvRecord& record)
    {
        ++m_at;
        for (;;) {
            if (m_at >= m_text.size()) {
                record.problem = "a quoted field that is never closed";
                return false;
            }
            const char c = m_text[m_at++];
            if (c == '"' && m_at < m_text.size() && m_text[m_at] == '"') {
                field += '"';
                ++m_at;
            } else if (c == '"') {
                const char after = m_at < m_text.size() ? m_text[m_at] : '\n';
                if (after != ',' && after != '\n' && after != '\r' && record.problem.empty()) {
                    record.problem = "text after a closing quote";
                }
                return true;
            } else {
                m_line += c == '\n' ? 1 : 0;
                field += c;
            }
        }
    }

    const std::string& m_text;
    std::size_t m_at = 0;
    int m_line = 1;
};

std::size_t CsvColumn(const std::vector<std::string>& header, const std::string& column)
{
    if (!column.empty() && column.find_first_not_of("0123456789") == std::string::npos) {
        const std::size_t number = std::stoul(column.substr(0, 9));
        if (number >= 1 && number <= header.size()) {
            return number - 1;
        }
    }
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

void ImportCsv(const std::string& text, const std::string& column, bool hosts, Importer& importer)
{
    CsvReader reader(text);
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
        if (!record.problem.empty()) {
            importer.Reject(record.line, record.problem);
        } else if (record.fields.size() == 1 && record.fields[0].empty()) {
            continue;
        } else if (index >= record.fields.size()) {
            importer.Reject(record.line, "the record has no field " + std::to_string(index + 1));
        } else {
            importer.TakeValue(record.line, record.fields[index], hosts ? FEED_DOMAINS : FEED_URLS);
        }
    }
}

} // namespace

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

std::string EntryLineProblem(const std::string& line)
{
    if (line.find('\0') != std::string::npos) {
        return "it holds a NUL byte, which no entry can hold";
    }
    if (line.size() > kLongestEntry) {
        return "longer than " + std::to_string(kLongestEntry) + " bytes (" +
               std::to_string(line.size()) + ")";
    }
    if (line.find_first_of(" \t\v\f\r") != std::string::npos) {
        return "white space inside: an entry is one word (a hosts-file line?)";
    }
    if (line.find(',') != std::string::npos) {
        return "a comma: a CSV line? (import --format csv --column NAME)";
    }
    return "";
}

std::string ListLineWarning(const std::string& line)
{
    if (IsComment(line)) {
        return "a comment line, taken as an entry";
    }
    const std::string problem = EntryLineProblem(line);
    return problem.empty() ? problem : problem + ", taken as an entry";
}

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

ImportResult ImportFeed(const std::string& text, FeedFormat format, const std::string& column,
                        const ImportChoice& choice)
{
    ImportResult result;
    Importer importer(result, choice.entries);
    const std::string body = text.compare(0, 3, kBom) == 0 ? text.substr(3) : text;
    if (format == FEED_CSV) {
        ImportCsv(body, column, choice.csvHosts, importer);
        return result;
    }
    const std::vector<std::string> lines = TextLines(body);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int line = static_cast<int>(i + 1);
        if (format == FEED_HOSTS) {
            importer.TakeHostsLine(line, lines[i]);
        } else {
            importer.TakeValue(line, lines[i], format);
        }
    }
    return result;
}

int RunImport(const std::string& path, FeedFormat format, const std::string& column,
              const ImportChoice& choice, const std::string& output, std::ostream& out,
              std::ostream& err)
{
    const ImportResult result = ImportFeed(ReadWholeFile(path), format, column, choice);
    const bool hosts =
        choice.entries == IMPORT_HOSTS &&
        (format == FEED_DOMAINS || format == FEED_HOSTS || (format == FEED_CSV && choice.csvHosts));
    std::string text;
    for (const std::string& entry : result.entries) {
        text += entry + "\n";
    }
    if (output.empty()) {
        out << text;
    } else {
        WriteText(text, output);
    }
    std::string refused; // one write: standard error is unbuffered
    for (const RejectedLine& rejected : result.rejected) {
        refused += path + ":" + std::to_string(rejected.line) + ": " + rejected.reason + "\n";
    }
    err << refused << path << ": "
        << Counted(result.entries.size(), hosts ? "host" : "entry", hosts ? "hosts" : "entries")
        << " written, " << result.duplicates << " repeated left out, "
        << Counted(result.rejected.size(), "line", "lines") << " refused";
    if (hosts) {
        err << "; for build --allow-hosts or --block-hosts, where each host is a host entry that "
               "covers the host and its subdomains"
            << (format == FEED_HOSTS ? " (a hosts file names hosts alone: as host entries they "
                                       "widen to their subdomains)"
                                     : "");
    }
    err << "\n";
    return result.rejected.empty() ? kExitOk : kExitLost;
}

} // namespace pelorin::rules_tool
