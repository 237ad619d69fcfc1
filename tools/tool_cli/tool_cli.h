// The conventions that pelorin-scan and pelorin-rules share: exit statuses,
// one option parser (CLI11) with GNU-style help, usage errors, a write error
// on standard output, and lines of input.
#ifndef PELORIN_TOOL_CLI_H
#define PELORIN_TOOL_CLI_H

#include <CLI/CLI.hpp>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <istream>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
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
// failed, when given, also hears each failure's status and message, such as
// to print it on out as JSON.
using FailureReport = std::function<void(int status, const std::string& message)>;
int RunTool(CLI::App& app, const std::vector<std::string>& args, std::ostream& out,
            std::ostream& err, const std::function<int()>& run,
            const FailureReport& failed = FailureReport());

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

// A progress line on standard error, for a step that takes more than about
// a second: a thread of its own writes the latest line over itself a few
// times a second once the step has run a second, and Done (or the end of
// the object) stops it and wipes the line. Off, it writes nothing.
class Progress {
  public:
    using Clock = std::chrono::steady_clock;
    // ticking false leaves Tick to the caller, as a test does with its own
    // times.
    Progress(std::ostream& err, bool on, bool ticking = true);
    ~Progress() { Done(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // The line for what runs now, such as "import: 65536 lines read".
    void Show(const std::string& text);
    // Writes text on err, below no half line: the progress line is wiped
    // first, and comes back at the next tick.
    void Print(const std::string& text);
    void Done();
    // Writes the latest line if the step has run a second by now.
    void Tick(Clock::time_point now);

  private:
    void Run();
    void Wipe(); // with m_mutex held

    std::ostream& m_err;
    bool m_on;
    Clock::time_point m_start;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::string m_text;
    std::size_t m_width = 0; // of the line on the terminal
    std::thread m_thread;
};

// Whether err is this process's standard error and that is a terminal:
// where a progress line belongs.
bool IsTerminalError(const std::ostream& err);

// Standard input and output as the bytes they carry, on every system: a
// rules file or a list piped through a tool comes out as it went in.
void UseBinaryStandardStreams();

} // namespace pelorin::tool_cli

#endif // PELORIN_TOOL_CLI_H
