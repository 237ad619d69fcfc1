// Feeds into plain list entries for build: URL lists, domain lists (filter
// lists' ||host^ lines included), hosts files and CSV exports, each line
// checked as build checks it. A feed is read as a stream: what it costs in
// memory is the distinct entries it yields, whatever its lines' lengths.
#ifndef PELORIN_RULES_IMPORT_H
#define PELORIN_RULES_IMPORT_H

#include <cstddef>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace pelorin::rules_tool {

enum FeedFormat { FEED_URLS, FEED_DOMAINS, FEED_HOSTS, FEED_CSV };

// "urls", "domains", "hosts", "csv"; false when name is none of them.
bool FeedFormatNamed(const std::string& name, FeedFormat& format);

// The longest entry whose matched form fits the matched-rule buffer.
constexpr std::size_t kLongestEntry = 4095;

// The most of one line (or CSV field) that import keeps: past it, it only
// counts the bytes, to say how long the line was.
constexpr std::size_t kLongestFeedLine = 65536;

// Why line cannot be taken as one entry: white space inside, a comma, a NUL
// byte, more than kLongestEntry bytes. Empty when it can.
std::string EntryLineProblem(const std::string& line);

// Why build should warn about a line of a plain list: a comment line (# or
// !) or what EntryLineProblem says. Empty when there is nothing to say.
std::string ListLineWarning(const std::string& line);

// The entries that mean "host, any scheme, any port, any path": the root
// (with or without "/"), a path and a port each need their own.
std::vector<std::string> HostEntries(const std::string& host);
// HostEntries and the same for every subdomain of host.
std::vector<std::string> DomainEntries(const std::string& host);

// What a host of a domains feed, a hosts file or a CSV column of hosts
// becomes: the host itself, a line of a host list for build --allow-hosts or
// --block-hosts, or the patterns that DomainEntries (HostEntries for a
// hosts file's names and for an IP address) gives.
enum ImportEntries { IMPORT_PATTERNS, IMPORT_HOSTS };

struct ImportChoice {
    ImportEntries entries = IMPORT_PATTERNS;
    bool csvHosts = false; // a CSV column of hosts rather than URLs
};

// A line that gave no entry, and why: code is one word ("comment",
// "repeated", "white-space"...), reason the sentence. A refused line is one
// that import could not take, as opposed to one it passes over on purpose
// (blank, comment, a hosts file's own names, repeated).
struct SkippedLine {
    int line = 0; // 1-based; a CSV record's first line
    const char* code = "";
    std::string reason;
    bool refused = false;
};

// What import does with each line, as it goes.
class ImportSink {
  public:
    ImportSink() = default;
    virtual ~ImportSink() = default;
    ImportSink(const ImportSink&) = delete;
    ImportSink& operator=(const ImportSink&) = delete;
    ImportSink(ImportSink&&) = delete;
    ImportSink& operator=(ImportSink&&) = delete;
    virtual void Entry(const std::string& entry) = 0;
    virtual void Skipped(const SkippedLine& line) = 0;
    // Called every so many lines, with the count read so far.
    virtual void Progress(std::size_t /*lines*/) {}
};

struct ImportCounts {
    std::size_t written = 0;
    std::size_t duplicates = 0;                 // entries left out as already written
    std::size_t lines = 0;                      // lines (CSV records) read
    std::size_t refused = 0;                    // lines refused
    std::map<std::string, std::size_t> skipped; // lines that gave no entry, by code
};

// Reads the feed from in, giving each entry once (in feed order) and each
// line that gives none to sink. A BOM is dropped; blank lines and comment
// lines (# or !) are skipped; a CR before a LF is dropped. column names the
// CSV column by its header or by its number from 1. ToolError with
// kExitUnreadable when the CSV has no such column or in cannot be read
// (source names it).
ImportCounts ImportFeed(std::istream& in, const std::string& source, FeedFormat format,
                        const std::string& column, const ImportChoice& choice, ImportSink& sink);

struct ImportResult {
    std::vector<std::string> entries;  // in feed order, each matching form once
    std::vector<SkippedLine> rejected; // the refused lines
    std::size_t duplicates = 0;        // entries left out as already written
    ImportCounts counts;
};

// ImportFeed on text, collected.
ImportResult ImportFeed(const std::string& text, FeedFormat format, const std::string& column,
                        const ImportChoice& choice = {});

struct ImportOutput {
    std::string output;    // the file to write; standard output when empty or "-"
    bool verbose = false;  // every skipped line, not only the refused ones
    bool json = false;     // the summary as JSON on out, which output cannot then be
    bool quiet = false;    // the refused lines alone: no counts
    bool progress = false; // a progress line on err, a terminal
};

// import: the entries of the feed at path ("-": in), one per line, to the
// output; each refused line (with verbose, each skipped line) to err as
// PATH:LINE: reason, then the counts. 0 when every line was taken, 1 when
// one was refused; ToolError when a file cannot be read or written, or the
// CSV has no such column.
int RunImport(const std::string& path, FeedFormat format, const std::string& column,
              const ImportChoice& choice, const ImportOutput& output, std::istream& in,
              std::ostream& out, std::ostream& err);

} // namespace pelorin::rules_tool

#endif // PELORIN_RULES_IMPORT_H
