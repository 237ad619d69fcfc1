// The conventions that pelorin-scan and pelorin-rules share: exit statuses,
// one option parser (CLI11) with GNU-style help, usage errors, a write error
// on standard output, and lines of input.
#ifndef PELORIN_TOOL_CLI_H
#define PELORIN_TOOL_CLI_H

#include <CLI/CLI.hpp>
#include <functional>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelorin::tool_cli {

// Exit statuses of both tools.
constexpr int kExitOk = 0;
// Not all was done: a line of input holds a NUL byte, standard output cannot
// be written, the module cannot be loaded; check: entries lost.
constexpr int kExitFailed = 1;
constexpr int kExitUnreadable = 2; // a file cannot be read or written
constexpr int kExitUsage = 64;     // a bad command line

// A failure that ends a command with status and message.
class ToolError : public std::runtime_error {
  public:
    ToolError(int status, const std::string& message)
        : std::runtime_error(message), m_status(status)
    {
    }
    int Status() const { return m_status; }

  private:
    int m_status;
};

// A tool's command line: -h/--help and --version (printing "NAME VERSION",
// then versionNote's lines) on it and on every command added with
// AddCommand, and help laid out as GNU tools lay it out. footer ends the
// help: the exit statuses, from "Exit status: ". --help-man, which no help
// lists, prints the help laid out for help2man's manual page.
void SetConventions(CLI::App& app, const std::string& footer,
                    const std::string& versionNote = std::string());

// A command of app, with the same conventions. description's first
// paragraph is its line in app's help.
CLI::App* AddCommand(CLI::App& app, const std::string& name, const std::string& description,
                     const std::string& footer);

// Refuses an empty value, such as --output= or "".
CLI::Validator NonEmpty();

// Parses args (without the program's name) with app, then calls run.
// Help and the version go to out (status 0); a bad command line, or no
// command where app has commands, is one line on err with "Try 'NAME
// --help'." (status 64); a ToolError from run is its message and status.
// Standard output that cannot be written is reported and fails the run.
int RunTool(CLI::App& app, const std::vector<std::string>& args, std::ostream& out,
            std::ostream& err, const std::function<int()>& run);

// Reads lines one at a time: each ends at a LF, and a CR right before that
// LF, or at the end of the input, goes with the line's end. A last line
// without LF counts; nothing follows a final LF. A line holding a NUL byte,
// which no URL or entry can hold, is refused: ToolError with kExitFailed
// naming source and the (1-based) line; a read error is kExitUnreadable.
class LineReader {
  public:
    LineReader(std::istream& in, std::string source) : m_in(in), m_source(std::move(source)) {}

    // The next line into line; false at the end of the input.
    bool Next(std::string& line);

  private:
    std::istream& m_in;
    std::string m_source;
    std::size_t m_number = 0;
};

} // namespace pelorin::tool_cli

#endif // PELORIN_TOOL_CLI_H
