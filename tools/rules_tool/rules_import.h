// Feeds into plain list entries for build: URL lists, domain lists, hosts
// files and CSV exports, each line checked as build checks it.
#ifndef PELORIN_RULES_IMPORT_H
#define PELORIN_RULES_IMPORT_H

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace pelorin::rules_tool {

enum FeedFormat { FEED_URLS, FEED_DOMAINS, FEED_HOSTS, FEED_CSV };

// "urls", "domains", "hosts", "csv"; false when name is none of them.
bool FeedFormatNamed(const std::string& name, FeedFormat& format);

// The longest entry whose matched form fits the matched-rule buffer.
constexpr std::size_t kLongestEntry = 4095;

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
// hosts file's names) gives.
enum ImportEntries { IMPORT_PATTERNS, IMPORT_HOSTS };

struct ImportChoice {
    ImportEntries entries = IMPORT_PATTERNS;
    bool csvHosts = false; // a CSV column of hosts rather than URLs
};

struct RejectedLine {
    int line = 0; // 1-based; a CSV record's first line
    std::string reason;
};

struct ImportResult {
    std::vector<std::string> entries; // in feed order, each matching form once
    std::vector<RejectedLine> rejected;
    std::size_t duplicates = 0; // entries left out as already written
};

// Turns the feed text into entries. A BOM is dropped; blank lines and
// comment lines (# or !) are skipped; a CR before a LF is dropped. column
// names the CSV column by its header or by its number from 1. ToolError
// with kExitUnreadable when the CSV has no such column.
ImportResult ImportFeed(const std::string& text, FeedFormat format, const std::string& column,
                        const ImportChoice& choice = {});

// import: the entries of the feed at path, one per line, to output (standard
// out when empty); each refused line to err as PATH:LINE: reason, then the
// counts. 0 when every line was taken, 1 when one was refused; ToolError
// when a file cannot be read or written, or the CSV has no such column.
int RunImport(const std::string& path, FeedFormat format, const std::string& column,
              const ImportChoice& choice, const std::string& output, std::ostream& out,
              std::ostream& err);

} // namespace pelorin::rules_tool

#endif // PELORIN_RULES_IMPORT_H
