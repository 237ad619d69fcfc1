#include "rules_commands.h"

#include <cstdlib>
#include <map>

#include "PelorinLib.h"
#include "match_info.h"
#include "pelorin_version.h"
#include "rules_build.h"
#include "tool_text.h"

namespace pelorin::rules_tool {

namespace {

const char kProgram[] = "pelorin-rules";

const char kMainHelp[] =
    "usage: pelorin-rules COMMAND [OPTION...] ARGUMENT...\n"
    "\n"
    "Tools for the people who write the rules file PelorinLib.DAT, built from the\n"
    "module's own code: they read and match exactly as the module does.\n"
    "\n"
    "  check FILE            the lists as the module reads them, and every place\n"
    "                        where it reads other than what is written\n"
    "  explain FILE URL...   the module's answer for each URL, and why\n"
    "  build -o FILE ...     a rules file from plain text lists\n"
    "\n"
    "  --help                this help; COMMAND --help for a command's\n"
    "  --version             the version\n"
    "\n"
    "Exit status: 0 done; 1 check found entries the module does not read, or a\n"
    "line of input holds a NUL byte; 2 a file cannot be read or written; 64 a\n"
    "bad command line.\n";

const char kCheckHelp[] =
    "usage: pelorin-rules check [--json] FILE\n"
    "\n"
    "Reads FILE as the module reads its rules file and prints the number of\n"
    "entries in each list, then each finding as FILE:LINE:COLUMN: SEVERITY:\n"
    "MESSAGE [CODE]. SEVERITY is \"lost\" for what the module does not read\n"
    "(a misspelled list or \"Key\", a shadowed, second or nested list, a nested\n"
    "entry), \"warning\" for what it reads but is likely not meant (an element\n"
    "without \"Key\", an empty, duplicate or space-padded entry, a sensitive\n"
    "entry that never matches), \"unreadable\" when it cannot read the file.\n"
    "\n"
    "  --json   one JSON object instead, with the entries and their lines;\n"
    "           bytes from 0x80 up are written as \\u0080 to \\u00FF\n"
    "\n"
    "Exit status: 0 the module reads the file as written (warnings aside);\n"
    "1 some entries or lists are not read; 2 the file cannot be read, and the\n"
    "module answers SCAN_NO_RULES once, then allows every URL; 64 bad usage.\n";

const char kExplainHelp[] =
    "usage: pelorin-rules explain [--json] [--near[=N]] FILE [URL...]\n"
    "\n"
    "Classifies each URL (each line of standard input when none is given; a CR\n"
    "before the line's end is dropped) as a scan object with FILE as its rules\n"
    "file does, and prints the result code and verdict, the stage that decided,\n"
    "the deciding entry with its list position and line, the form in which it\n"
    "matched, and for the lookalike stage the host, the distance and the score.\n"
    "\n"
    "  --near[=N]  also the N (default 5) sensitive entries closest to the\n"
    "              host, with the first lookalike test each fails\n"
    "  --json      one JSON object per URL, one per line\n"
    "\n"
    "Exit status: 0 done; 1 a line of standard input holds a NUL byte; 2 FILE\n"
    "cannot be read (every URL then shows SCAN_NO_RULES, the first scan's\n"
    "answer) or standard input cannot be read; 64 bad usage.\n";

const char kBuildHelp[] =
    "usage: pelorin-rules build [--allow FILE] [--block FILE] [--sensitive FILE]\n"
    "                           -o OUTPUT\n"
    "\n"
    "Writes OUTPUT, a rules file whose WriteList, BlackList and SensitivityList\n"
    "hold the lines of the three plain text lists, bytes as they are, in order.\n"
    "A line ends at a LF; a CR right before it (or at the end of the file) is\n"
    "dropped; a last line without LF counts; empty lines are skipped. A list\n"
    "left out is written empty. Every byte the XML reader would change is\n"
    "written as a reference, and OUTPUT is replaced only once the module's rule\n"
    "store has read back exactly these entries.\n"
    "\n"
    "  -o, --output OUTPUT   the rules file to write\n"
    "\n"
    "Exit status: 0 written; 1 a line holds a NUL byte (nothing written);\n"
    "2 a list cannot be read or OUTPUT cannot be written; 64 bad usage.\n";

constexpr std::size_t kDefaultNear = 5;

// The options and arguments of one command line.
struct Parsed {
    std::map<std::string, std::string> options; // "--near" -> "5"; flags -> ""
    std::vector<std::string> arguments;
};

struct KnownOption {
    const char* name;
    bool takesValue;
    bool valueOptional; // only --name=VALUE gives it a value
};

Parsed Parse(const std::vector<std::string>& args, const std::string& command,
             const std::vector<KnownOption>& known)
{
    Parsed parsed;
    bool optionsDone = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsDone || arg.size() < 2 || arg[0] != '-') {
            parsed.arguments.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsDone = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const KnownOption* option = nullptr;
        for (const KnownOption& candidate : known) {
            option = name == candidate.name ? &candidate : option;
        }
        if (option == nullptr) {
            throw ToolError(kExitUsage, command + ": unknown option " + name);
        }
        std::string value;
        if (equals != std::string::npos) {
            if (!option->takesValue) {
                throw ToolError(kExitUsage, command + ": " + name + " takes no value");
            }
            value = arg.substr(equals + 1);
        } else if (option->takesValue && !option->valueOptional) {
            if (i + 1 >= args.size()) {
                throw ToolError(kExitUsage, command + ": " + name + " needs a value");
            }
            value = args[++i];
        }
        parsed.options[name] = value;
    }
    return parsed;
}

bool Has(const Parsed& parsed, const char* name)
{
    return parsed.options.count(name) != 0;
}

void WriteFinding(const Finding& finding, const std::string& path, std::ostream& out)
{
    out << path;
    if (finding.line > 0) {
        out << ':' << finding.line;
        if (finding.column > 0) {
            out << ':' << finding.column;
        }
    }
    out << ": " << SeverityName(finding.severity) << ": " << finding.message << " [" << finding.code
        << "]\n";
}

std::string Signed(int value)
{
    return (value > 0 ? "+" : "") + std::to_string(value);
}

std::string NearVerdict(const NearEntry& near, std::size_t hostLength)
{
    const std::string distance = "distance " + std::to_string(near.distance);
    const std::string scored = distance + ", score " + Signed(near.score);
    switch (near.failed) {
    case LOOKALIKE_LENGTH:
        return "length " + std::to_string(near.entry.size()) + ", the host's " +
               std::to_string(hostLength) + ": fails the length test" +
               (near.distance >= 0 ? " (" + distance + ")" : "");
    case LOOKALIKE_SAME_SITE:
        return distance + ": the site itself, not a lookalike";
    case LOOKALIKE_TOO_FAR:
        return distance + ": fails, over " + std::to_string(CRules::kLookalikeMaxDistance);
    case LOOKALIKE_SCORE:
        return scored + ": fails, not above 0";
    case LOOKALIKE_PASSES:
        break;
    }
    return scored + ": a lookalike";
}

void PrintNear(const Explanation& e, std::ostream& out)
{
    if (e.near.empty()) {
        out << "  near     the sensitive-site list is empty\n";
        return;
    }
    out << "  near     the sensitive entries closest to the host:\n";
    for (const NearEntry& near : e.near) {
        out << "           entry " << near.index + 1 << " (line " << near.line << ") "
            << Printable(near.entry) << ": " << NearVerdict(near, e.host.size()) << "\n";
    }
}

void PrintDecision(const Explanation& e, std::ostream& out)
{
    out << "  entry    " << ListElementName(e.list) << " entry " << e.index + 1 << " (line "
        << e.line << "): " << Printable(e.entry) << "\n";
    if (e.verdict == VERDICT_LOOKALIKE) {
        return;
    }
    out << "  matched  " << Printable(e.matched)
        << (e.form == MATCH_WITH_HTTP ? "  (with \"http://\" in front and \"/\" at the end)"
                                      : "  (as written, with \"/\" at the end)")
        << "\n";
}

void PrintHost(const Explanation& e, std::ostream& out)
{
    if (!e.hasHost) {
        out << "  host     none: no \"//\" in the URL's first " << kUrlHostWindow
            << " bytes, so no sensitive entry is looked at\n";
        return;
    }
    out << "  host     " << Printable(e.host) << " (" << e.host.size() << " bytes)";
    if (e.verdict == VERDICT_LOOKALIKE) {
        out << ": distance " << e.distance << ", score " << Signed(e.score);
    }
    out << "\n";
}

const char* StageText(const Explanation& e)
{
    switch (e.result == SCAN_NO_RULES ? -1 : e.verdict) {
    case VERDICT_WHITE:
        return "allow list: an allow entry matched, no later stage ran";
    case VERDICT_BLACK:
        return "block list: no allow entry matched, a block entry did";
    case VERDICT_LOOKALIKE:
        return "lookalike: no allow or block entry matched, and the host imitates a "
               "sensitive site";
    case VERDICT_NONE:
        return "none: no allow, block or sensitive entry matched";
    default:
        return "no rules: the rules file cannot be read; this is a scan object's first "
               "answer, every later one is 0 SCAN_SAFE";
    }
}

std::string NearJson(const NearEntry& near)
{
    std::string json =
        "{\"index\":" + std::to_string(near.index) + ",\"line\":" + std::to_string(near.line) +
        ",\"entry\":" + JsonString(near.entry) + ",\"distance\":" +
        (near.distance >= 0 ? std::to_string(near.distance) : std::string("null")) +
        ",\"score\":" + (near.scoreComputed ? std::to_string(near.score) : std::string("null")) +
        ",\"failed\":" +
        (near.failed == LOOKALIKE_PASSES ? std::string("null")
                                         : JsonString(LookalikeTestName(near.failed)));
    return json + "}";
}

int Check(const std::vector<std::string>& args, std::ostream& out)
{
    const Parsed parsed =
        Parse(args, "check", {{"--json", false, false}, {"--help", false, false}});
    if (Has(parsed, "--help")) {
        out << kCheckHelp;
        return kExitOk;
    }
    if (parsed.arguments.size() != 1) {
        throw ToolError(kExitUsage, "check: give one rules file");
    }
    const RulesReport report(parsed.arguments[0]);
    if (Has(parsed, "--json")) {
        PrintCheckJson(report, out);
    } else {
        PrintCheck(report, out);
    }
    return report.ExitStatus();
}

std::size_t NearCount(const Parsed& parsed)
{
    const auto near = parsed.options.find("--near");
    if (near == parsed.options.end()) {
        return 0;
    }
    if (near->second.empty()) {
        return kDefaultNear;
    }
    char* end = nullptr;
    const unsigned long count = std::strtoul(near->second.c_str(), &end, 10);
    if (*end != '\0' || count == 0 || near->second[0] == '-') {
        throw ToolError(kExitUsage, "explain: --near takes a count of 1 or more");
    }
    return static_cast<std::size_t>(count);
}

int ExplainCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out)
{
    const Parsed parsed =
        Parse(args, "explain",
              {{"--json", false, false}, {"--near", true, true}, {"--help", false, false}});
    if (Has(parsed, "--help")) {
        out << kExplainHelp;
        return kExitOk;
    }
    if (parsed.arguments.empty()) {
        throw ToolError(kExitUsage, "explain: give a rules file, then URLs");
    }
    const std::size_t nearCount = NearCount(parsed);
    RulesReport report(parsed.arguments[0]);
    std::vector<std::string> urls(parsed.arguments.begin() + 1, parsed.arguments.end());
    if (urls.empty()) {
        urls = ReadLines(in, "standard input");
    }
    for (const std::string& url : urls) {
        const Explanation explanation = Explain(report, url, nearCount);
        if (Has(parsed, "--json")) {
            PrintExplanationJson(explanation, out);
        } else {
            PrintExplanation(explanation, out);
        }
    }
    return report.Loaded() ? kExitOk : kExitUnreadable;
}

int Build(const std::vector<std::string>& args, std::ostream& out)
{
    const Parsed parsed = Parse(args, "build",
                                {{"--allow", true, false},
                                 {"--block", true, false},
                                 {"--sensitive", true, false},
                                 {"-o", true, false},
                                 {"--output", true, false},
                                 {"--help", false, false}});
    if (Has(parsed, "--help")) {
        out << kBuildHelp;
        return kExitOk;
    }
    if (!parsed.arguments.empty()) {
        throw ToolError(kExitUsage, "build: unexpected argument " + parsed.arguments[0]);
    }
    const auto output =
        Has(parsed, "-o") ? parsed.options.find("-o") : parsed.options.find("--output");
    if (output == parsed.options.end() || output->second.empty()) {
        throw ToolError(kExitUsage, "build: give the rules file to write with -o");
    }
    static const char* const options[kListCount] = {"--allow", "--block", "--sensitive"};
    ListEntries lists;
    for (ListKind kind : kListKinds) {
        const auto source = parsed.options.find(options[kind]);
        if (source != parsed.options.end()) {
            lists[kind] = ListFileEntries(ReadWholeFile(source->second), source->second);
        }
    }
    WriteRulesFile(lists, output->second);
    out << output->second << ":";
    for (ListKind kind : kListKinds) {
        out << " " << ListElementName(kind) << " " << lists[kind].size();
    }
    out << " entries written\n";
    return kExitOk;
}

} // namespace

void PrintCheck(const RulesReport& report, std::ostream& out)
{
    out << report.Path() << ":\n";
    for (ListKind kind : kListKinds) {
        const std::string name = ListElementName(kind);
        out << "  " << name << std::string(17 - name.size(), ' ')
            << Counted(StoreList(report.Rules(), kind).Count(), "entry", "entries") << " ("
            << ListRole(kind) << ")\n";
    }
    std::size_t counts[SEVERITY_UNREADABLE + 1] = {};
    for (const Finding& finding : report.Findings()) {
        WriteFinding(finding, report.Path(), out);
        ++counts[finding.severity];
    }
    const std::string warnings = Counted(counts[SEVERITY_WARNING], "warning", "warnings");
    switch (report.ExitStatus()) {
    case kExitOk:
        out << "the module reads the file as written (" << warnings << ")\n";
        break;
    case kExitLost:
        out << Counted(counts[SEVERITY_LOST], "finding", "findings")
            << " of what the module does not read (" << warnings << ")\n";
        break;
    default:
        out << "the module cannot read this file: a scan object's first scan answers "
               "SCAN_NO_RULES (3), and every later one allows the URL\n";
    }
}

void PrintCheckJson(const RulesReport& report, std::ostream& out)
{
    out << "{\"file\":" << JsonString(report.Path())
        << ",\"readable\":" << (report.Loaded() ? "true" : "false")
        << ",\"exit\":" << report.ExitStatus() << ",\"lists\":{";
    for (ListKind kind : kListKinds) {
        const RuleList& list = StoreList(report.Rules(), kind);
        out << (kind == LIST_ALLOW ? "" : ",") << JsonString(ListElementName(kind))
            << ":{\"role\":" << JsonString(ListRole(kind)) << ",\"count\":" << list.Count()
            << ",\"entries\":[";
        for (std::size_t i = 0; i < list.Count(); ++i) {
            out << (i == 0 ? "" : ",")
                << "{\"key\":" << JsonString(std::string(list.At(i), list.LengthAt(i)))
                << ",\"line\":" << report.EntryLine(kind, i) << "}";
        }
        out << "]}";
    }
    out << "},\"findings\":[";
    bool first = true;
    for (const Finding& finding : report.Findings()) {
        out << (first ? "" : ",") << "{\"severity\":" << JsonString(SeverityName(finding.severity))
            << ",\"code\":" << JsonString(finding.code) << ",\"line\":" << finding.line
            << ",\"column\":" << finding.column << ",\"message\":" << JsonString(finding.message)
            << "}";
        first = false;
    }
    out << "]}\n";
}

void PrintExplanation(const Explanation& e, std::ostream& out)
{
    out << Printable(e.url) << "\n"
        << "  result   " << e.result << " " << ResultName(e.result) << ", verdict "
        << VerdictName(e.verdict) << "\n"
        << "  stage    " << StageText(e) << "\n";
    if (e.decided) {
        PrintDecision(e, out);
    }
    PrintHost(e, out);
    if (e.nearTested) {
        PrintNear(e, out);
    }
}

void PrintExplanationJson(const Explanation& e, std::ostream& out)
{
    out << "{\"url\":" << JsonString(e.url) << ",\"result\":" << e.result
        << ",\"result_name\":" << JsonString(ResultName(e.result))
        << ",\"verdict\":" << JsonString(VerdictName(e.verdict))
        << ",\"stage\":" << JsonString(StageName(e));
    if (e.decided) {
        out << ",\"list\":" << JsonString(ListElementName(e.list)) << ",\"index\":" << e.index
            << ",\"line\":" << e.line << ",\"entry\":" << JsonString(e.entry)
            << ",\"matched\":" << JsonString(e.matched);
        if (e.verdict != VERDICT_LOOKALIKE) {
            out << ",\"form\":"
                << JsonString(e.form == MATCH_WITH_HTTP ? "with http://" : "as written");
        }
    }
    out << ",\"host\":" << (e.hasHost ? JsonString(e.host) : std::string("null"));
    if (e.verdict == VERDICT_LOOKALIKE) {
        out << ",\"distance\":" << e.distance << ",\"score\":" << e.score;
    }
    out << ",\"near\":[";
    for (std::size_t i = 0; i < e.near.size(); ++i) {
        out << (i == 0 ? "" : ",") << NearJson(e.near[i]);
    }
    out << "]}\n";
}

int RunRulesTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                 std::ostream& err)
{
    const std::string command = args.empty() ? "" : args[0];
    const std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
    try {
        if (command == "--help" || command == "-h" || command == "help") {
            out << kMainHelp;
            return kExitOk;
        }
        if (command == "--version") {
            out << kProgram << " " << PELORIN_VERSION << "\n";
            return kExitOk;
        }
        if (command == "check") {
            return Check(rest, out);
        }
        if (command == "explain") {
            return ExplainCommand(rest, in, out);
        }
        if (command == "build") {
            return Build(rest, out);
        }
        throw ToolError(kExitUsage, command.empty() ? "give a command: check, explain or build"
                                                    : "unknown command " + command);
    } catch (const ToolError& error) {
        err << kProgram << ": " << error.what() << "\n";
        if (error.Status() == kExitUsage) {
            err << "Try '" << kProgram
                << (command.empty() || command[0] == '-' ? "" : " " + command) << " --help'.\n";
        }
        return error.Status();
    } catch (const std::exception& error) {
        err << kProgram << ": " << error.what() << "\n";
        return kExitUnreadable;
    }
}

} // namespace pelorin::rules_tool
