/*
 * Turns a command line into a run of the tool, and each way it can end into text and an exit
 * status. SetConventions comes first: it installs the formatter and the version text that
 * AddCommand passes on to commands and that RunTool relies on for help. RunTool then parses, calls
 * the tool's work and maps exceptions, help and version requests included, to output and status.
 * LineReader and Progress stand apart from parsing and serve the work itself; Progress shares its
 * text and line width between the caller and a thread under one mutex.
 */
#include "tool_cli.h"

#include <iostream>
#include <memory>

#include "console.h"
#include "pelorin_version.h"

namespace pelorin::tool_cli {

namespace {

// A step shorter than this shows no progress; a shown line is written again
// every kProgressEvery.
constexpr std::chrono::milliseconds kProgressAfter(1000);
constexpr std::chrono::milliseconds kProgressEvery(200);

// An array and not a pointer, since make_help strips it by sizeof less the ending NUL: 13
// characters.
const char kExitStatusLead[] = "Exit status: ";

// The help for the manual page, which --help-man asks for.
class CallForManual : public std::exception {
  public:
    const char* what() const noexcept override { return "--help-man"; }
};

// "Usage:" first, options as "-o, --output=FILE", then the footer.
class GnuFormatter : public CLI::Formatter {
  public:
    GnuFormatter() { column_width(26); }

    // The next help of the tool is laid out for help2man: each command's help
    // under "*Commands*", the exit statuses under "*Exit status*" and the
    // version's note under "*Built-in tables*", which it makes sections of
    // their own.
    void ForManual() { m_manual = true; }

    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode mode) const override
    {
        // Commands share this formatter object with their tool, so m_manual is set for them too;
        // the parent test keeps the manual's sections out of a command's own help.
        const bool manual = m_manual && app->get_parent() == nullptr;
        // The command list is asked for in Normal mode even under All, which would expand every
        // command in place; the full helps are added below instead.
        std::string help = make_usage(app, name) + make_description(app) +
                           make_subcommands(app, CLI::AppFormatMode::Normal) +
                           make_positionals(app) + make_groups(app, mode) + "\n";
        if (!manual) {
            help += make_footer(app);
        }
        // get_subcommands({}) gives the commands defined, while get_subcommands() without an
        // argument gives those parsed from the command line. The two are not interchangeable here
        // or below.
        if (manual && !app->get_subcommands({}).empty()) {
            help += "*Commands*\n";
        }
        if (mode == CLI::AppFormatMode::All || manual) {
            for (const CLI::App* command : app->get_subcommands({})) {
                help += "\n" + (manual ? ManualCommandHelp(*command, name) : command->help(name));
            }
        }
        if (manual) {
            const std::string footer = app->get_footer();
            // help2man puts the version's lines after the help: the tables
            // that the version note names.
            help +=
                "\n*Exit status*\n\n" +
                (footer.rfind(kExitStatusLead, 0) == 0 ? footer.substr(sizeof(kExitStatusLead) - 1)
                                                       : footer) +
                "\n\n*Built-in tables*\n";
        }
        return help;
    }

    std::string make_usage(const CLI::App* app, std::string name) const override
    {
        std::string usage = "Usage: " + name;
        if (!app->get_subcommands({}).empty()) {
            usage += " COMMAND";
        }
        usage += " [OPTION...]";
        for (const CLI::Option* option :
             app->get_options([](const CLI::Option* o) { return o->get_positional(); })) {
            usage += " " + make_option_usage(option);
        }
        return usage + "\n";
    }

    std::string make_description(const CLI::App* app) const override
    {
        const std::string description = app->get_description();
        return description.empty() ? "" : "\n" + description + "\n";
    }

    // A command's line in its tool's help: the first paragraph of its description.
    std::string make_subcommand(const CLI::App* command) const override
    {
        const std::string description = command->get_description();
        std::stringstream line;
        // Without a blank line find returns npos, and substr then keeps the whole description.
        CLI::detail::format_help(line, command->get_name(),
                                 description.substr(0, description.find("\n\n")),
                                 get_column_width());
        return line.str();
    }

    std::string make_option_name(const CLI::Option* option, bool positional) const override
    {
        if (positional) {
            return option->get_name(true, false);
        }
        // CLI11 holds the names without dashes. Short "o" and long "output" give "-o, --output";
        // the separator is left out while names is still empty, so a lone long name gives
        // "--output".
        std::string names;
        for (const std::string& name : option->get_snames()) {
            names += (names.empty() ? "-" : ", -") + name;
        }
        for (const std::string& name : option->get_lnames()) {
            names += (names.empty() ? "--" : ", --") + name;
        }
        return names;
    }

    std::string make_option_opts(const CLI::Option* option) const override
    {
        const std::string type = option->get_type_name();
        if (option->get_positional() || type.empty()) {
            return "";
        }
        // A flag that takes a value only as --flag=VALUE.
        return option->get_expected_min() == 0 ? "[=" + type + "]" : "=" + type;
    }

  private:
    // A command's help as --help prints it, but for the heading of its
    // options, which help2man would take for the tool's own.
    static std::string ManualCommandHelp(const CLI::App& command, const std::string& name)
    {
        // help() appends the command's own name to the one passed, so name is the tool's. For a
        // command "check" the heading becomes "Options of check:"; when the heading is not found
        // the help stays as it is.
        std::string help = command.help(name);
        const std::string heading = "\nOptions:\n";
        const std::size_t at = help.find(heading);
        if (at != std::string::npos) {
            help.replace(at, heading.size(), "\nOptions of " + command.get_name() + ":\n");
        }
        return help;
    }

    bool m_manual = false;
};

void SetVersionAndHelp(CLI::App& app, const std::string& version)
{
    // Both flags make app.parse throw, which RunTool answers with output and status 0.
    app.set_help_flag("-h,--help", "print this help and exit");
    app.set_version_flag("--version", version, "print the version and exit");
}

// Prints the help for the manual page; listed in no help.
void AddManualFlag(CLI::App& app)
{
    // CLI11 hides an option whose group is empty. The callback runs within app.parse, so its
    // exception ends parsing there and reaches RunTool.
    app.add_flag_callback("--help-man", []() { throw CallForManual(); })->group("");
}

// The command being parsed when parsing stopped: "pelorin-rules check".
std::string CommandLineName(const CLI::App& app)
{
    std::string name = app.get_name();
    for (const CLI::App* at = &app; !at->get_subcommands().empty();) {
        at = at->get_subcommands().front();
        name += " " + at->get_name();
    }
    return name;
}

std::string CommandNames(const CLI::App& app)
{
    const std::vector<const CLI::App*> commands = app.get_subcommands({});
    std::string names;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        // Two names give "a or b", three give "a, b or c".
        names += (i == 0 ? "" : i + 1 == commands.size() ? " or " : ", ") + commands[i]->get_name();
    }
    return names;
}

// What the command line holds that no command or option takes, named first:
// an unknown option or command makes later errors (a missing option) moot.
// Empty when it holds nothing of the kind.
std::string Unexpected(const CLI::App& app)
{
    const std::vector<std::string> left = app.remaining(true);
    if (left.empty()) {
        return "";
    }
    const std::string& first = left.front();
    // A lone "-" does not count as an option. "--colour=red" is reported as '--colour', without
    // its value.
    if (first.size() > 1 && first[0] == '-') {
        return "unknown option '" + first.substr(0, first.find('=')) + "'";
    }
    // Once a command has been parsed, a stray word is an argument too many rather than an unknown
    // command.
    if (!app.get_subcommands({}).empty() && app.get_subcommands().empty()) {
        return "unknown command '" + first + "': give " + CommandNames(app);
    }
    return "unexpected argument '" + first + "'";
}

int UsageError(const CLI::App& app, const std::string& message, std::ostream& err)
{
    // The message starts with the tool's name, but the hint names the command that was reached,
    // whose help lists the options in question.
    err << app.get_name() << ": " << message << "\nTry '" << CommandLineName(app) << " --help'.\n";
    return kExitUsage;
}

} // namespace

void SetConventions(CLI::App& app, const std::string& footer, const std::string& versionNote)
{
    // The same conventions on every system: on Windows too, "/x" is an
    // argument, not an option.
    app.allow_windows_style_options(false);
    // This has to happen before AddCommand, because CLI11 hands the formatter to a command when
    // the command is created. RunTool also casts the app's formatter to GnuFormatter without a
    // check.
    app.formatter(std::make_shared<GnuFormatter>());
    app.get_formatter()->label("Positionals", "Arguments");
    // The text is built now, so app must already have its name.
    SetVersionAndHelp(app, app.get_name() + " " + PELORIN_VERSION +
                               (versionNote.empty() ? "" : "\n" + versionNote));
    app.footer(footer);
    AddManualFlag(app);
}

CLI::App* AddCommand(CLI::App& app, const std::string& name, const std::string& description,
                     const std::string& footer)
{
    CLI::App* command = app.add_subcommand(name, description);
    command->group("Commands");
    SetVersionAndHelp(*command, app.version());
    // A new command inherits --help-all from app once an earlier AddCommand has set it there; the
    // call without arguments removes it, which leaves the flag to the tool itself.
    command->set_help_all_flag();
    command->footer(footer);
    // Every command's help at once, as the Windows help file holds it.
    app.set_help_all_flag("--help-all", "print the help of every command and exit");
    return command;
}

CLI::Validator NonEmpty()
{
    // A non-empty result is the error. The empty description adds nothing to the option's type in
    // the help.
    return CLI::Validator(
        [](const std::string& value) { return value.empty() ? "the value is empty" : ""; }, "");
}

int RunTool(CLI::App& app, const std::vector<std::string>& args, std::ostream& out,
            std::ostream& err, const std::function<int()>& run, const FailureReport& failed)
{
    int status = kExitOk;
    std::string failure;
    // The order of the handlers matters: CLI11's help and version requests derive from ParseError,
    // and ToolError and CallForManual from std::exception, so the derived types must be caught
    // first.
    try {
        // CLI11 takes a vector of arguments in reverse order, last argument first.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
        if (!app.get_subcommands({}).empty() && app.get_subcommands().empty()) {
            throw ToolError(kExitUsage, "give a command: " + CommandNames(app));
        }
        status = run();
    } catch (const CallForManual&) {
        std::static_pointer_cast<GnuFormatter>(app.get_formatter())->ForManual();
        out << app.help();
    } catch (const CLI::CallForAllHelp&) {
        out << app.help("", CLI::AppFormatMode::All);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << "\n";
    } catch (const CLI::ParseError& error) {
        const std::string unexpected = Unexpected(app);
        failure = unexpected.empty() ? error.what() : unexpected;
        status = UsageError(app, failure, err);
    } catch (const ToolError& error) {
        // A usage error found by run gets the same "Try" hint as one found by the parser; other
        // statuses get the plain message.
        status = error.Status() == kExitUsage ? UsageError(app, error.what(), err) : error.Status();
        if (status != kExitUsage) {
            err << app.get_name() << ": " << error.what() << "\n";
        }
        failure = error.what();
    } catch (const std::exception& error) {
        err << app.get_name() << ": " << error.what() << "\n";
        status = kExitUnreadable;
        failure = error.what();
    }
    // Called before the flush, so that what it writes on out is covered by the check below. A
    // status that run merely returns leaves failure empty and is not reported here.
    if (!failure.empty() && failed) {
        failed(status, failure);
    }
    // A stream stays failed after a bad write, so this also notices earlier ones. An earlier
    // failure keeps its status: 64 stays 64, while 0 becomes 1.
    if (!out.flush()) {
        err << app.get_name() << ": cannot write to standard output\n";
        return status == kExitOk ? kExitFailed : status;
    }
    return status;
}

bool LineReader::Next(std::string& line)
{
    // getline fails both at the end of the input and on a read error; bad() tells them apart.
    if (!std::getline(m_in, line)) {
        if (m_in.bad()) {
            throw ToolError(kExitUnreadable, m_source + ": read error");
        }
        return false;
    }
    ++m_number;
    // One CR goes, no more: "a\r\r\n" yields "a\r".
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (line.find('\0') != std::string::npos) {
        throw ToolError(kExitFailed, m_source + ":" + std::to_string(m_number) +
                                         ": the line holds a NUL byte, which no entry or URL "
                                         "can hold");
    }
    return true;
}

Progress::Progress(std::ostream& err, bool on, bool ticking)
    : m_err(err), m_on(on), m_start(Clock::now())
{
    // The thread starts in the body, when all the members that Run uses are built. m_start is set
    // once, so the first second counts from construction, not from each Show.
    if (m_on && ticking) {
        m_thread = std::thread([this] { Run(); });
    }
}

void Progress::Show(const std::string& text)
{
    // This stores the text and writes nothing; the next Tick does. m_on never changes after
    // construction, so it is read without the lock.
    if (m_on) {
        const std::lock_guard<std::mutex> hold(m_mutex);
        m_text = text;
    }
}

void Progress::Tick(Clock::time_point now)
{
    const std::lock_guard<std::mutex> hold(m_mutex);
    if (!m_on || m_text.empty() || now - m_start < kProgressAfter) {
        return;
    }
    const std::size_t width = m_text.size();
    // Spaces cover the rest of a longer previous line: after 20 characters, a text of 15 is
    // followed by 5 spaces.
    m_err << '\r' << m_text << std::string(m_width > width ? m_width - width : 0, ' ')
          << std::flush;
    m_width = width;
}

void Progress::Run()
{
    std::unique_lock<std::mutex> hold(m_mutex);
    // The wait releases m_mutex and ends early when m_stop is set. The predicate is tested before
    // sleeping too, so a stop signalled during Tick is not missed.
    while (!m_wake.wait_for(hold, kProgressEvery, [this] { return m_stop; })) {
        // Tick locks m_mutex itself, and a std::mutex cannot be locked twice by one thread.
        hold.unlock();
        Tick(Clock::now());
        hold.lock();
    }
}

void Progress::Wipe()
{
    if (m_width != 0) {
        m_err << '\r' << std::string(m_width, ' ') << '\r';
        // With the width at 0 a second Wipe writes nothing, and the next Tick adds no padding.
        m_width = 0;
    }
}

void Progress::Print(const std::string& text)
{
    // The lock keeps a tick from landing between the wipe and the text. Text should end with a LF,
    // as the next tick starts with a CR and would write over an unfinished line.
    const std::lock_guard<std::mutex> hold(m_mutex);
    Wipe();
    m_err << text << std::flush;
}

void Progress::Done()
{
    {
        // The lock must be released before the join: Run needs it to see m_stop, and holding it
        // would block both threads.
        const std::lock_guard<std::mutex> hold(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // False when no thread was started or an earlier Done joined it, so the destructor may call
    // Done again.
    if (m_thread.joinable()) {
        m_thread.join();
    }
    const std::lock_guard<std::mutex> hold(m_mutex);
    // Wiped after the join, since a last tick may still have written the line after m_stop was
    // set.
    Wipe();
    m_err << std::flush;
}

bool IsTerminalError(const std::ostream& err)
{
    // The address is compared first: any stream other than std::cerr itself, such as a string
    // stream, gives false without asking the platform.
    return &err == &std::cerr && PlatformIsTerminal(STANDARD_ERROR);
}

void UseBinaryStandardStreams()
{
    PlatformBinaryStandardStreams();
}

} // namespace pelorin::tool_cli
