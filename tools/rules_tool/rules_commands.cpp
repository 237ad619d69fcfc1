/*
 * Declares the commands of the rules-file tool, runs the one the command line names, and prints
 * its results as text or JSON. A Declare function binds options to a shared Options struct and
 * returns a closure that does the work later, after parsing. RunRulesTool declares the whole table
 * first, lets the parser fill the chosen command's options, then calls that command's closure,
 * whose return value is the exit status. A closure refuses its input by throwing ToolError, and a
 * failure is also printed as a JSON object when --json was on the command line. The Print
 * functions at the end take a finished report or explanation and decide nothing themselves about
 * matching.
 */
#include "rules_commands.h"

#include <array>
#include <memory>
#include <sstream>
#include <tuple>
#include <utility>

#include "PelorinLib.h"
#include "extended_lookalike.h"
#include "match_info.h"
#include "public_suffix.h"
#include "rules_build.h"
#include "rules_diff.h"
#include "rules_expect.h"
#include "rules_import.h"
#include "rules_install.h"
#include "rules_near_miss.h"
#include "tool_text.h"
#include "unicode_name.h"

namespace pelorin::rules_tool {

using tool_cli::AddCommand;
using tool_cli::LineReader;
using tool_cli::NonEmpty;
using tool_cli::RunTool;
using tool_cli::SetConventions;

namespace {

// Serves both as the parser's program name and as the prefix of the message ReportUnreadable
// writes to standard error.
const char kProgram[] = "pelorin-rules";

const char kDescription[] =
    "Tools for the people who write the rules file PelorinLib.DAT, built from the\n"
    "module's own code: they read and match exactly as the module does. COMMAND\n"
    "--help gives a command's options.";

const char kFooter[] = "Exit status: 0 done; 1 check found entries the module does not read or an\n"
                       "error, import refused a line, diff found a change, test a failure, a line\n"
                       "of input holds a NUL byte, or standard output cannot be written; 2 a file\n"
                       "cannot be read or written; 64 a bad command line.";

const char kCheckDescription[] =
    "the lists as the module reads them, and every place\n"
    "where it reads other than what is written\n"
    "\n"
    "Reads FILE as the module reads its rules file and prints the number of\n"
    "entries in each list, then each error as FILE:LINE:COLUMN: SEVERITY:\n"
    "MESSAGE [CODE], then one line per code of the warnings and notes with\n"
    "their count, the code's reason and the first three places (--verbose\n"
    "prints each finding). A code's severity depends on the list its entry\n"
    "stands in (docs/rules-tool.md has the table): \"lost\" for what the module\n"
    "does not read (a misspelled list or \"Key\", a shadowed, second or nested\n"
    "list, a nested entry), \"error\" for what defeats its list (an entry that\n"
    "matches every URL, an allow pattern that other hosts' URLs match, a\n"
    "sensitive site on the block list), \"warning\" for what it reads but is\n"
    "likely not meant, \"note\" for what only costs (a repeated entry, an\n"
    "element without \"Key\", a block pattern that also matches other sites'\n"
    "URLs), \"unreadable\" when it cannot read the file. --ignore silences the\n"
    "warnings and notes of codes; --ignore-file, of the entries it names, one\n"
    "\"CODE ENTRY\" a line (blank and # lines skipped), errors too. FILE - reads standard input.";

// The statuses match the switch in PrintCheck: 0 is kExitOk, 1 is kExitLost, and whatever else
// RatedFindings returns falls to its default branch, the unreadable file. A change of meaning
// there has to be made in this text too.
const char kCheckFooter[] =
    "Exit status: 0 the module reads the file as written (warnings, notes and\n"
    "errors other than matches-everything aside, unless --strict); 1 some\n"
    "entries or lists are not read, an entry matches every URL, with --strict\n"
    "an error, or more warnings than --max-warnings; 2 the file cannot be read,\n"
    "and the module answers SCAN_NO_RULES once, then allows every URL, or the\n"
    "ignore file cannot be read, has an unknown code or names a finding FILE\n"
    "does not have; 64 bad usage.";

const char kExplainDescription[] =
    "the module's answer for each URL, and why\n"
    "\n"
    "Classifies each URL (each line of standard input when none is given; a CR\n"
    "before the line's end is dropped) as a scan object with FILE as its rules\n"
    "file does, and prints the result code and verdict, the stage that decided,\n"
    "the deciding entry with its list position and line, the form in which it\n"
    "matched, and for the lookalike stage the host, the distance and the score.\n"
    "By the default lookalike test, a note names a port, user information, a\n"
    "trailing dot or an extra subdomain without which the host would be a\n"
    "lookalike; the other tests take those off themselves.";

// Status 2 for an unreadable FILE does not mean that output is missing: DeclareExplain goes on,
// prints an answer for the URLs it was given, and returns the status at the end.
const char kExplainFooter[] =
    "Exit status: 0 done; 1 a line of standard input holds a NUL byte; 2 FILE\n"
    "cannot be read (every URL then shows SCAN_NO_RULES, the first scan's\n"
    "answer) or standard input cannot be read; 64 bad usage.";

const char kBuildDescription[] =
    "a rules file from plain text lists\n"
    "\n"
    "Writes OUTPUT, a rules file whose WriteList, BlackList and SensitivityList\n"
    "hold the lines of the three plain text lists, bytes as they are, in order.\n"
    "--allow-hosts and --block-hosts give host lists (one host a line, as\n"
    "import writes them): each host becomes a host entry, <Rule Host=\"...\"/>,\n"
    "before the list's patterns. A line of --allow or --block that is a bare\n"
    "host (no scheme, no \"*\", no \"/\") is refused unless --bare-keys is given.\n"
    "A line ends at a LF; a CR right before it (or at the end of the file) is\n"
    "dropped; a last line without LF counts; empty lines are skipped. A list\n"
    "left out is written empty. Every byte the XML reader would change is\n"
    "written as a reference, and OUTPUT is replaced only once the module's rule\n"
    "store has read back exactly these entries and check finds no error in it.\n"
    "A line that import would refuse (a comment, white space inside, a comma)\n"
    "is warned about on standard error, and check's findings of OUTPUT too, as\n"
    "check prints them and with its options. One list may be -, standard input;\n"
    "with -o - the file goes to standard output and the summary to standard\n"
    "error.";

// The refusal of bare hosts is thrown in DeclareBuild before any writing starts, and the refusal
// by check comes from WriteRulesFile, which puts nothing in OUTPUT's place then. Both end with
// status 1.
const char kBuildFooter[] = "Exit status: 0 written; 1 a line holds a NUL byte or is a bare host,\n"
                            "or check, with the same options, fails it (nothing written);\n"
                            "2 a list or the ignore file cannot be read or OUTPUT cannot be\n"
                            "written; 64 bad usage.";

// What check says of a file with host entries, for mixed fleets.
const char kHostEntriesNote[] =
    "host entries (\"Host\" without \"Key\") are read by modules of this release and later; "
    "an older module skips them and reads the rest as before, so there they neither allow nor "
    "block (build --entries=both keeps old modules blocking)";

// Shared by check and build through AddFindingOptions, so the wording has to hold for both
// commands.
const char kStrictHelp[] = "fail on every finding rated error where it\n"
                           "stands (an allow entry that also allows URLs of\n"
                           "other hosts, allow-other-host, among them)";

const char kJsonHelp[] = "print JSON instead, one object per line;\n"
                         "bytes from 0x80 up are written as \\u0080 to \\u00ff";

// Tells the reader about the two ways of counting: the JSON "index" is the position from 0, while
// the text adds 1, so "index": 4 and "entry 5" are the same entry.
const char kExplainJsonHelp[] = "print JSON instead, one object per line; its\n"
                                "\"index\" fields count entries from 0 (the text's\n"
                                "\"entry N\" from 1); bytes from 0x80 up are\n"
                                "written as \\u0080 to \\u00ff";

// Goes into the declaration of --near as its value when the flag stands alone, and into its help
// text, so both change together with this number.
constexpr std::size_t kDefaultNear = 5;

// A count of 1 or more (0 or more when zero), in decimal digits.
bool IsCount(const std::string& value, bool zero = false)
{
    // At most nine digits pass, so the largest count is 999999999, which fits a 32-bit integer and
    // cannot overflow when the parser converts it. With zero false, one digit other than 0 is
    // needed: "007" passes, "0" and "000" do not. A sign, a space or an empty value is refused
    // either way.
    return !value.empty() && value.size() < 10 &&
           value.find_first_not_of("0123456789") == std::string::npos &&
           (zero || value.find_first_not_of('0') != std::string::npos);
}

CLI::Validator Count(bool zero = false)
{
    // CLI11 takes an empty string from a validator as acceptance and any other text as the error
    // to show. The empty description given last keeps the option's type name in the help as
    // type_name sets it, without an addition.
    return CLI::Validator(
        [zero](const std::string& value) {
            // The hint "as --near=N" belongs to the variant that refuses 0, which --near uses;
            // --max-warnings takes the variant that accepts 0.
            return IsCount(value, zero) ? std::string()
                   : zero               ? std::string("takes a count of 0 or more")
                                        : std::string("takes a count of 1 or more, as --near=N");
        },
        "");
}

CLI::Validator KnownCode()
{
    // Looks the value up in the same table of code ratings that rates the findings, so a
    // misspelled code stops the command line instead of silencing nothing. UnknownCodeText
    // supplies the message.
    return CLI::Validator(
        [](const std::string& value) {
            return FindCodeRating(value) != nullptr ? std::string() : UnknownCodeText(value);
        },
        "");
}

// What check and build print of the findings, and which fail.
struct FindingOptions {
    // Without it, findings rated error are printed but do not by themselves fail the file. In
    // check the value also goes to the RulesReport constructor, not just to the rating of the
    // findings.
    bool strict = false;
    bool verbose = false;
    bool quiet = false;
    // Filled from --ignore, already split at the commas and with each code known to exist.
    std::vector<std::string> codes;
    // Empty when --ignore-file was not given; ChoiceOf then reads no file.
    std::string ignoreFile;
    // -1 stands for no limit. The command line cannot produce it, since Count(true) takes digits
    // alone. 0 is a real limit: with --max-warnings=0 the first warning already fails the file.
    long maxWarnings = -1;
};

// Binds the parser to the fields of options by reference, so the struct has to stay at its address
// until the command has run. check and build both call this, which keeps their options and help
// alike.
void AddFindingOptions(CLI::App& command, FindingOptions& options)
{
    // disable_flag_override makes the parser refuse a value that contradicts the flag, such as
    // --strict=false, so the flag's presence alone turns it on.
    command.add_flag("--strict", options.strict, kStrictHelp)->disable_flag_override();
    command.add_flag("--verbose", options.verbose, "every finding on its own line")
        ->disable_flag_override();
    command.add_flag("--quiet", options.quiet, "errors alone")->disable_flag_override();
    // The delimiter splits "A,B" into two values before the check runs, so KnownCode sees one code
    // at a time and names the one that is wrong.
    command
        .add_option("--ignore", options.codes,
                    "silence the warnings and notes of these codes\n(CODE,CODE...)")
        ->type_name("CODE[,CODE]")
        ->delimiter(',')
        ->check(KnownCode());
    command
        .add_option("--ignore-file", options.ignoreFile,
                    "silence the findings of the entries it names,\n"
                    "errors too: a line \"CODE ENTRY\" each")
        ->type_name("FILE")
        ->check(NonEmpty());
    command.add_option("--max-warnings", options.maxWarnings, "fail past N warnings")
        ->type_name("N")
        ->check(Count(true));
}

// Turns parsed options into the form that RatedFindings and the Print functions take. It reads the
// ignore file, so it can fail, and belongs in a command's closure, after parsing, not in its
// Declare function.
FindingChoice ChoiceOf(const FindingOptions& options)
{
    FindingChoice choice;
    choice.strict = options.strict;
    choice.verbose = options.verbose;
    choice.quiet = options.quiet;
    choice.codes = options.codes;
    choice.ignorePath = options.ignoreFile;
    // An absent option must not be read as a file with an empty name, hence the test;
    // choice.entries then stays as it was constructed.
    if (!options.ignoreFile.empty()) {
        choice.entries = ReadIgnoreFile(options.ignoreFile);
    }
    choice.maxWarnings = options.maxWarnings;
    return choice;
}

// One rated finding as check's and build's JSON give it.
Json RatedFindingJson(const RatedFindings::Rated& r)
{
    // The rating holds a pointer to the finding, not a copy, so the report that owns the findings
    // has to be alive while this runs.
    const Finding& finding = *r.finding;
    return Json{{"severity", SeverityName(r.severity)},
                {"code", finding.code},
                {"line", finding.line},
                {"column", finding.column},
                {"list", r.atEntry ? Json(ListElementName(r.list)) : Json()},
                {"entry_index", r.atEntry ? Json(r.index) : Json()},
                {"ignored", r.ignored},
                {"message", JsonBytes(finding.message)}};
}

// The count of each code's findings, and of those ignored.
Json CodeCounts(const RatedFindings& rated)
{
    // Starts as an object, not as null, so that a file without findings gives {} in the output.
    Json codes = Json::object();
    for (const RatedFindings::Rated& r : rated.All()) {
        // operator[] adds a null member the first time a code is met; the null test below then
        // sets both counters to 0, so a code present in the result has both members.
        Json& code = codes[r.finding->code];
        if (code.is_null()) {
            code = {{"count", 0}, {"ignored", 0}};
        }
        // A finding adds to one of the two counters, not to both: three findings of a code with
        // one of them ignored give "count" 2 and "ignored" 1, and the total is their sum.
        const char* counted = r.ignored ? "ignored" : "count";
        code[counted] = code[counted].get<int>() + 1;
    }
    return codes;
}

// The rated findings, every one whatever is printed, and a count per code.
void PutRatedFindings(const RatedFindings& rated, Json& json)
{
    // Replaces the empty "findings" array that build put in its JSON object beforehand and adds
    // "codes". Ignored findings are listed as well, marked by their "ignored" member, and --quiet
    // or --verbose has no effect here.
    Json findings = Json::array();
    for (const RatedFindings::Rated& r : rated.All()) {
        findings.push_back(RatedFindingJson(r));
    }
    json["codes"] = CodeCounts(rated);
    json["findings"] = std::move(findings);
}

// Puts a plus sign before positive numbers alone: 3 gives "+3", 0 gives "0" and -2 gives "-2".
// Scores are shown this way because the test turns on whether they are above 0.
std::string Signed(int value)
{
    return (value > 0 ? "+" : "") + std::to_string(value);
}

// Words the outcome of the default lookalike test for one sensitive entry, from the first test
// that it failed. hostLength is the size of the host in bytes, which the length case compares with
// the entry's own.
std::string NearVerdict(const NearEntry& near, std::size_t hostLength)
{
    const std::string distance = "distance " + std::to_string(near.distance);
    const std::string scored = distance + ", score " + Signed(near.score);
    switch (near.failed) {
    case LOOKALIKE_LENGTH:
        // A negative distance means that none was computed, so it is added only from 0 up. An
        // 11-byte entry against a 15-byte host with distance 4 gives "length 11, the host's 15:
        // fails the length test (distance 4)".
        return "length " + std::to_string(near.entry.size()) + ", the host's " +
               std::to_string(hostLength) + ": fails the length test" +
               (near.distance >= 0 ? " (" + distance + ")" : "");
    case LOOKALIKE_SAME_SITE:
        // The score is left out here and in the next case, since the distance alone decided.
        return distance + ": the site itself, not a lookalike";
    case LOOKALIKE_TOO_FAR:
        return distance + ": fails, over " + std::to_string(CRules::kLookalikeMaxDistance);
    case LOOKALIKE_SCORE:
        // The bound is strict: a score of 0 fails as a negative one does, and +1 passes.
        return scored + ": fails, not above 0";
    case LOOKALIKE_PASSES:
        break;
    }
    return scored + ": a lookalike";
}

// What one entry makes of the host by the extended test, in its own terms.
std::string ExtendedVerdict(const NearEntry& near)
{
    // Used in the no-kind case alone; the first two outcomes come from comparing the names'
    // labels, where a distance would explain nothing.
    const std::string distance = " (distance " + std::to_string(near.distance) + ")";
    switch (near.outcome.result) {
    case EXTENDED_OWN_SITE:
        return "the host is the site itself or a subdomain: never a lookalike";
    case EXTENDED_FEWER_LABELS:
        return "the host has fewer labels than the entry: not tested";
    case EXTENDED_NO_KIND:
        return "no kind: neither " + Printable(near.name) +
               " nor a longer name of the host imitates it" + distance;
    case EXTENDED_PASSES:
        break;
    }
    // The evidence is read after the switch because it describes an imitation, and just
    // EXTENDED_PASSES reaches this point.
    const LookalikeEvidence& v = near.outcome.evidence;
    // The details depend on the kind. The same-length kind adds distance and score; the confusable
    // kind shows the pair of characters in place of a position, and the others tell at which byte
    // the names first differ.
    return Printable(near.name) + " imitates it: " + LookalikeKindName(v.kind) +
           (v.kind == KIND_SAME_LENGTH
                ? ", distance " + std::to_string(v.distance) + ", score " + Signed(v.score)
                : std::string()) +
           (v.kind == KIND_CONFUSABLE
                ? ", " + std::string(v.pair)
                : std::string(", first differs at byte ") + std::to_string(v.position)) +
           ": a lookalike";
}

// Prints the entries in the order Explain left them in e.near and does not sort. It is called when
// e.nearTested is set, so an empty e.near can be put down to an empty list.
void PrintNear(const Explanation& e, std::ostream& out)
{
    if (e.near.empty()) {
        out << "  near     the sensitive-site list is empty\n";
        return;
    }
    out << "  near     the sensitive entries closest to the host:\n";
    // The entry number is the stored index plus 1, while the line is printed as it is. The flag
    // near.extended picks the wording, because the two tests fill different fields of NearEntry.
    for (const NearEntry& near : e.near) {
        out << "           entry " << near.index + 1 << " (line " << near.line << ") "
            << Printable(near.entry) << ": "
            << (near.extended ? ExtendedVerdict(near) : NearVerdict(near, e.host.size())) << "\n";
    }
}

// Call it when e.decided is set: list, index, line and entry describe a deciding entry, and
// without one they mean nothing.
void PrintDecision(const Explanation& e, std::ostream& out)
{
    // "Host=" marks an allow or block entry written with the Host attribute. The verdict is tested
    // too, as a sensitive entry is not a host entry whatever e.form holds.
    out << "  entry    " << ListElementName(e.list) << " entry " << e.index + 1 << " (line "
        << e.line
        << "): " << (e.form == MATCH_HOST && e.verdict != VERDICT_LOOKALIKE ? "Host=" : "")
        << Printable(e.entry) << "\n";
    // A lookalike resembles its entry instead of matching it, so there is no matched form to show;
    // PrintHost prints the distance and score or the kind.
    if (e.verdict == VERDICT_LOOKALIKE) {
        return;
    }
    if (e.form == MATCH_HOST) {
        out << "  matched  " << Printable(e.matched)
            << "  (a host entry: the host a browser connects to, " << Printable(e.urlHost)
            << ", is it or a subdomain of it)\n";
        return;
    }
    out << "  matched  " << Printable(e.matched)
        << (e.form == MATCH_WITH_HTTP ? "  (with \"http://\" in front and \"/\" at the end)"
                                      : "  (as written, with \"/\" at the end)")
        << "\n";
}

// The names of the ScriptBits in scripts.
std::vector<std::string> ScriptNames(unsigned scripts)
{
    // Position in this table is bit number in the mask: bit 0 is Latin, bit 1 Cyrillic, bit 2
    // Greek, bit 3 the rest. A mask of 3 gives Latin and Cyrillic. A new bit needs a name here and
    // a higher loop bound.
    const char* const names[] = {"Latin", "Cyrillic", "Greek", "other"};
    std::vector<std::string> found;
    for (unsigned bit = 0; bit < 4; ++bit) {
        if ((scripts & (1u << bit)) != 0) {
            found.emplace_back(names[bit]);
        }
    }
    return found;
}

// What shows a lookalike of the broad test: where its kind's evidence is,
// in the host's decoded text or its registrable label's skeleton, and the
// scripts of a label that mixes them.
std::string BroadEvidence(const LookalikeEvidence& v)
{
    // The position counts bytes from 0, and what it counts in depends on the kind, which is why
    // some cases add "of the skeleton" and others do not.
    const std::string at = " at byte " + std::to_string(v.position);
    std::string text;
    switch (v.kind) {
    case KIND_CONFUSABLE:
        text = v.pair + at;
        break;
    case KIND_KEYWORD:
        text = "a keyword of " + std::to_string(v.length) + " bytes" + at + " of the skeleton";
        break;
    case KIND_EMBEDDED:
        text = "the entry's registrable domain" + at;
        break;
    case KIND_OTHER_SUFFIX:
        text = "another suffix" + at;
        break;
    default:
        text = "first differs" + at + " of the skeleton";
        break;
    }
    // Joins the names with "+", so a mask of 3 reads "Latin+Cyrillic".
    std::string scripts;
    for (const std::string& name : ScriptNames(v.scripts)) {
        scripts += (scripts.empty() ? "" : "+") + name;
    }
    // v.scripts & (v.scripts - 1) clears the lowest set bit, so it is nonzero just when two or
    // more scripts are set: 3 & 2 is 2 and the scripts are shown, 2 & 1 is 0 and they are not. A
    // mask of 0 also gives 0, since the unsigned wrap-around is masked away.
    return (v.scripts & (v.scripts - 1)) != 0 ? text + ", scripts " + scripts : text;
}

// The extended or broad lookalike test: the host form it tested and, for a
// lookalike, the kind and what shows it.
void PrintTested(const Explanation& e, std::ostream& out)
{
    // Names the attribute value the rules file carries, so that the reader can see which test the
    // file chose. PrintHost calls this function for those two tests and not for the default one.
    const std::string test =
        std::string(" (Lookalike=\"") + (e.broad ? kLookalikeBroad : kLookalikeExtended) + "\")";
    out << "  tested   ";
    // The IP literal is a special value of testedLength, not a length, so it is compared first;
    // after the test for 0 or less it could be reported as a missing host.
    if (e.testedLength == kIpLiteralHost) {
        out << "an IP literal, never a lookalike" << test << "\n";
        return;
    }
    if (e.testedLength <= 0) {
        out << "no host a browser would connect to" << (e.broad ? ", or not one DNS resolves" : "")
            << test << "\n";
        return;
    }
    out << Printable(e.tested) << (e.broad ? " as a reader sees it" : " and its parent names")
        << test << "\n";
    // The host form above is worth showing for any verdict, but the evidence below is there for a
    // lookalike alone.
    if (e.verdict != VERDICT_LOOKALIKE) {
        return;
    }
    const LookalikeEvidence& v = e.evidence;
    if (e.broad) {
        // The part of the tested host from nameStart to its end is what imitates the entry. With
        // "login.examp1e.com" tested and nameStart 6, "examp1e.com" is printed. nameStart must not
        // pass the end of e.tested, or substr throws.
        out << "  kind     " << LookalikeKindName(v.kind) << ": "
            << Printable(e.tested.substr(v.nameStart)) << " against the entry, " << BroadEvidence(v)
            << "\n";
        return;
    }
    // A distance above kMaxEditCutoff is shown as "over" that bound, not as a number, because past
    // the cutoff the value is no exact count.
    out << "  kind     " << LookalikeKindName(v.kind) << ": "
        << Printable(e.tested.substr(v.nameStart)) << " against the entry, distance "
        << (v.distance > kMaxEditCutoff ? "over " + std::to_string(kMaxEditCutoff)
                                        : std::to_string(v.distance));
    if (v.kind == KIND_SAME_LENGTH) {
        out << ", score " << Signed(v.score);
    }
    if (v.kind == KIND_CONFUSABLE) {
        out << ", " << v.pair << " at byte " << v.position;
    } else {
        out << ", first differs at byte " << v.position;
    }
    out << "\n";
}

// Shows up to two hosts for one URL, which can differ: the one host entries are tested against
// (urlHost) and the one the lookalike stage reads (host).
void PrintHost(const Explanation& e, std::ostream& out)
{
    // The line is for files with host entries. When an allow or block host entry decided,
    // PrintDecision has named this host on its "matched" line already, so it is not printed twice.
    if (e.hostEntries && !(e.decided && e.form == MATCH_HOST)) {
        out << "  url host "
            << (e.urlHasHost ? Printable(e.urlHost) + " (what host entries are tested against)"
                             : std::string("none a browser connects to: no host entry applies"))
            << "\n";
    }
    // The lookalike stage looks for "//" within the first kUrlHostWindow bytes. Without a host
    // there is nothing to measure, so the function ends before the details of the tests.
    if (!e.hasHost) {
        out << "  host     none: no \"//\" in the URL's first " << kUrlHostWindow
            << " bytes, so no sensitive entry is looked at\n";
        return;
    }
    out << "  host     " << Printable(e.host) << " (" << e.host.size() << " bytes)";
    // Distance and score belong to the default test. For the extended and broad tests PrintTested
    // gives the evidence by kind instead.
    if (e.verdict == VERDICT_LOOKALIKE && !e.extended) {
        out << ": distance " << e.distance << ", score " << Signed(e.score);
    }
    out << "\n";
    if (e.extended) {
        PrintTested(e, out);
    }
}

const char* StageText(const Explanation& e)
{
    // The result is looked at before the verdict: with SCAN_NO_RULES nothing was compared, and the
    // verdict alone would not tell that from a URL that no entry matched. The -1 stands for no
    // verdict and leads to the default branch.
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

// The extended test's outcome names, as JSON gives them.
const char* ExtendedResultName(ExtendedEntryResult result)
{
    // Indexed by the enum's value, so the order has to follow ExtendedEntryResult. The first name
    // is blank because NearJson writes null for an entry that passes and does not ask for its
    // name.
    static const char* const names[] = {"", "own site", "fewer labels", "no kind"};
    return names[result];
}

// Gives one of two shapes. The extended one has "name" and "kind", the default one "score"; both
// have "failed", which is null for an entry that passes, so a reader can test that member without
// knowing which test ran.
Json NearJson(const NearEntry& near)
{
    if (near.extended) {
        const bool passes = near.outcome.result == EXTENDED_PASSES;
        return Json{{"index", near.index},
                    {"line", near.line},
                    {"entry", JsonBytes(near.entry)},
                    {"distance", near.distance},
                    {"name", JsonBytes(near.name)},
                    {"kind", passes ? Json(LookalikeKindName(near.outcome.evidence.kind)) : Json()},
                    {"failed", passes ? Json() : Json(ExtendedResultName(near.outcome.result))}};
    }
    // Values that were not computed become null instead of a misleading number: the distance when
    // it is negative, the score when scoreComputed is false.
    return Json{{"index", near.index},
                {"line", near.line},
                {"entry", JsonBytes(near.entry)},
                {"distance", near.distance >= 0 ? Json(near.distance) : Json()},
                {"score", near.scoreComputed ? Json(near.score) : Json()},
                {"failed",
                 near.failed == LOOKALIKE_PASSES ? Json() : Json(LookalikeTestName(near.failed))}};
}

// The FILE argument of a command that reads one rules file.
void AddRulesFile(CLI::App& command, std::string& file)
{
    // NonEmpty refuses an empty argument, which a script with an unset variable in quotes would
    // pass, before it is taken for a file name.
    command.add_option("FILE", file, "the rules file; - for standard input")
        ->required()
        ->check(NonEmpty());
}

// Names FILE and why the module cannot read it, beside the data lines.
void ReportUnreadable(const RulesReport& report, std::ostream& err)
{
    // Takes the first finding as the reason, so it relies on a report that did not load holding at
    // least one. For a report that loaded it does nothing, and callers need not test first.
    if (!report.Loaded()) {
        const Finding& why = report.Findings().front();
        err << kProgram << ": " << FindingPlace(why, report.Path())
            << ": the module cannot read this rules file: " << why.message << "\n";
    }
}

CommandRun DeclareCheck(CLI::App& command, const ToolStreams& io)
{
    struct Options {
        bool json = false;
        FindingOptions findings;
        std::string file;
    };
    // The parser writes into these fields after this function has returned, and the closure reads
    // them later still. The shared pointer in the closure's capture keeps them alive for both; a
    // local struct would leave the parser with dangling references.
    auto options = std::make_shared<Options>();
    command.add_flag("--json", options->json, kJsonHelp)->disable_flag_override();
    AddFindingOptions(command, options->findings);
    AddRulesFile(command, options->file);
    return [options, io]() {
        // Comes before the rules file is opened, so an ignore file that cannot be read stops the
        // command before the longer work.
        const FindingChoice choice = ChoiceOf(options->findings);
        const InputFile input(options->file, io.in);
        // Progress is shown just to a person at a terminal: with --json, with --quiet or with
        // standard error redirected it stays silent.
        tool_cli::Progress progress(io.err, !options->json && !options->findings.quiet &&
                                                tool_cli::IsTerminalError(io.err));
        progress.Show("check: reading " + input.Name() + " and what its entries mean");
        RulesReport report(input.Path(), choice.strict);
        // Ends the progress display before anything else is printed, so that its line does not mix
        // with the report.
        progress.Done();
        // The report was read from input.Path(); from here on its messages use the name the user
        // knows. This has to come before ReportUnreadable and the Print functions, which take the
        // name from the report.
        report.NameAs(input.Name());
        // Goes to standard error in both modes, so with --json standard output still holds nothing
        // but the JSON object.
        ReportUnreadable(report, io.err);
        return options->json ? PrintCheckJson(report, io.out, choice)
                             : PrintCheck(report, io.out, choice);
    };
}

CommandRun DeclareExplain(CLI::App& command, const ToolStreams& io)
{
    struct Options {
        bool json = false;
        // 0 means that --near was not given. The user cannot ask for 0, since Count() refuses it,
        // and --near alone stores kDefaultNear.
        std::size_t near = 0;
        std::string file;
        std::vector<std::string> urls;
    };
    auto options = std::make_shared<Options>();
    command.add_flag("--json", options->json, kExplainJsonHelp)->disable_flag_override();
    command
        .add_flag("--near{" + std::to_string(kDefaultNear) + "}", options->near,
                  "also the N (default " + std::to_string(kDefaultNear) +
                      ") sensitive entries closest to\n"
                      "the host, by the file's lookalike test: the first\n"
                      "test each fails, or the extended test's outcome")
        ->type_name("N")
        ->check(Count());
    AddRulesFile(command, options->file);
    command.add_option("URL", options->urls, "the URLs; each line of standard input when none");
    return [options, io]() {
        // Standard input can be read once. With FILE taken from it and no URL given, the URLs
        // would have to come from the same stream after its end.
        if (options->file == kStandardStream && options->urls.empty()) {
            throw ToolError(kExitUsage, "explain: with FILE - (standard input), give the URLs "
                                        "as arguments");
        }
        const InputFile input(options->file, io.in);
        // One question on a large file: reading it costs less than preparing it.
        RulesInOrder rules(input.Path());
        // "--near 3 FILE": the flag takes its count only after "=".
        if (!rules.Loaded() && options->near != 0 && IsCount(options->file)) {
            // In "explain --near 3 rules.dat" the flag stores 5, "3" becomes FILE and "rules.dat"
            // the first URL. The error is raised when no rules could be loaded from FILE, --near
            // was used and FILE looks like a count, so a rules file really named "3" still works.
            throw ToolError(kExitUsage, "explain: " + options->file +
                                            " was read as FILE, and no rules file has that name: "
                                            "--near takes its count after \"=\", as --near=" +
                                            options->file);
        }
        if (!rules.Loaded()) {
            // Reads the file a second time, as a full report, to learn why it does not load;
            // RulesInOrder is used here just for Loaded() and the answers. The command goes on
            // afterwards.
            RulesReport report(input.Path());
            report.NameAs(input.Name());
            ReportUnreadable(report, io.err);
        }
        // Built once and used for all the URLs, as it works from the same rules throughout.
        NearMissFinder finder(rules, RulesInOrder::kWalkedUrls);
        const auto explain = [&](const std::string& url) {
            // The notes are derived from the finished explanation, so Explain has to run first;
            // the result is then stored back in it for printing.
            Explanation explanation = Explain(rules, url, options->near);
            explanation.notes = finder.Notes(explanation);
            if (options->json) {
                PrintExplanationJson(explanation, io.out);
            } else {
                PrintExplanation(explanation, io.out, options->near > 0);
            }
        };
        if (options->urls.empty()) {
            LineReader lines(io.in, "standard input");
            std::string url;
            // Testing io.out first ends the loop once output fails, for instance on a closed pipe,
            // instead of reading the rest of a long input for nothing.
            while (io.out && lines.Next(url)) {
                explain(url);
            }
        }
        for (const std::string& url : options->urls) {
            explain(url);
        }
        // The status depends on the rules file and not on the verdicts: a blocked URL also gives
        // kExitOk.
        return rules.Loaded() ? kExitOk : kExitUnreadable;
    };
}

// build's summary: "OUTPUT: WriteList 2 BlackList 7 SensitivityList 4
// entries written, 3 of them host entries".
void PrintWrittenCounts(const std::string& shown, const ListEntries& lists,
                        const HostEntryLists& hosts, std::ostream& out)
{
    // Counts what is written, not what was read. With --entries=both, one blocked domain counts as
    // one host entry and six patterns, so BlackList shows 7 while "1 of them host entries"
    // follows.
    const auto written = WrittenEntries(lists, hosts);
    out << shown << ":";
    for (ListKind kind : kListKinds) {
        out << " " << ListElementName(kind) << " " << written[kind].size();
    }
    out << " entries written";
    if (!hosts.allow.empty() || !hosts.block.empty()) {
        out << ", " << hosts.allow.size() + hosts.block.size() << " of them host entries";
    }
    out << "\n";
}

// The same counts, per list element name, for build --json.
Json WrittenCountsJson(const ListEntries& lists, const HostEntryLists& hosts)
{
    const auto written = WrittenEntries(lists, hosts);
    Json counts = Json::object();
    for (ListKind kind : kListKinds) {
        // The sensitive list takes no host entries, so its count is 0. "entries" includes the host
        // entries; the two numbers are not to be added.
        const std::size_t hostCount = kind == LIST_ALLOW   ? hosts.allow.size()
                                      : kind == LIST_BLOCK ? hosts.block.size()
                                                           : 0;
        counts[ListElementName(kind)] = {{"entries", written[kind].size()},
                                         {"host_entries", hostCount}};
    }
    return counts;
}

CommandRun DeclareBuild(CLI::App& command, const ToolStreams& io)
{
    struct Options {
        // Indexed by ListKind, like the option names below. An empty string means that the option
        // was not given, and that list is written empty.
        std::array<std::string, kListCount> lists;
        std::string allowHosts;
        std::string blockHosts;
        // The default keeps blocked hosts as host entries alone. IsMember limits the value to
        // "hosts" and "both", so the closure needs to compare with just one of them.
        std::string entries = "hosts";
        bool bareKeys = false;
        std::string lookalike;
        FindingOptions findings;
        bool json = false;
        std::string output;
    };
    auto options = std::make_shared<Options>();
    // The order has to be that of the ListKind values, because the loop uses kind as the index
    // both here and in options->lists. A swapped pair would send allow entries to the block list.
    static const char* const names[kListCount] = {"--allow", "--block", "--sensitive"};
    for (ListKind kind : kListKinds) {
        command
            .add_option(
                names[kind], options->lists[kind],
                std::string("the entries of the ") + ListRole(kind) +
                    (kind == LIST_SENSITIVE ? ", one per line" : ", patterns, one per line"))
            ->type_name("FILE")
            ->check(NonEmpty());
    }
    // The tuples hold pointers to the fields, since make_tuple would otherwise copy the strings
    // and the parser would fill the copies.
    for (const auto& [name, file, verb] :
         {std::make_tuple("--allow-hosts", &options->allowHosts, "allows"),
          std::make_tuple("--block-hosts", &options->blockHosts, "blocks")}) {
        command
            .add_option(name, *file,
                        std::string("hosts for the ") + (name[2] == 'a' ? "allow" : "block") +
                            " list, one per line: each\nwritten as a host entry, which " + verb +
                            " the host\nand its subdomains")
            ->type_name("FILE")
            ->check(NonEmpty());
    }
    command
        .add_option("--entries", options->entries,
                    "hosts: --block-hosts as host entries alone;\n"
                    "both: each followed by the six patterns of\n"
                    "import --entries=patterns, for modules that\n"
                    "predate host entries (allow hosts stay host\n"
                    "entries alone: such a module then blocks rather\n"
                    "than lets through)")
        ->type_name("hosts|both")
        ->check(CLI::IsMember({"hosts", "both"}));
    command
        .add_option("--lookalike", options->lookalike,
                    "the lookalike test the file asks for (the\n"
                    "sensitive-site list's Lookalike); the default\n"
                    "test, exact, when none")
        ->check(CLI::IsMember({kLookalikeExact, kLookalikeExtended, kLookalikeBroad}))
        ->type_name("exact|extended|broad");
    command.add_flag("--bare-keys", options->bareKeys,
                     "take bare hosts in --allow and --block as the\n"
                     "patterns they are (each matches only that text)");
    AddFindingOptions(command, options->findings);
    command
        .add_flag("--json", options->json,
                  "print one JSON object, with the warnings and\nfindings, instead")
        ->disable_flag_override();
    command
        .add_option("-o,--output", options->output,
                    "the rules file to write; - for standard output")
        ->type_name("OUTPUT")
        ->required()
        ->check(NonEmpty());
    return [options, io]() {
        // Checks all five inputs together before the first is read, because a second "-" would
        // find standard input already used up.
        OneStandardInput({options->lists[LIST_ALLOW], options->lists[LIST_BLOCK],
                          options->lists[LIST_SENSITIVE], options->allowHosts,
                          options->blockHosts});
        const bool piped = options->output == kStandardStream;
        // The JSON object and the rules file would be mixed on one stream, and neither could be
        // parsed.
        if (piped && options->json) {
            throw ToolError(kExitUsage, "build: --json and -o - would both print on standard "
                                        "output: write the file with -o FILE");
        }
        // Holds the file when the output is piped. It has to live until its bytes are copied to
        // standard output at the end, so it stands at the closure's outermost level.
        const TemporaryFile draft;
        const std::string& path = piped ? draft.Path() : options->output;
        // The name for messages. Without it, an error about piped output would name a temporary
        // file the user has not heard of.
        const std::string shown = piped ? "standard output" : options->output;
        ListEntries lists;
        HostEntryLists hosts;
        hosts.blockPatternsToo = options->entries == "both";
        hosts.lookalike = options->lookalike;
        // Standard error is unbuffered: a million findings go to it in one write.
        std::ostringstream warnings;
        // The arrays are there from the start, so a run without warnings or findings still gives
        // both members, as [].
        Json json{{"schema_version", kJsonSchemaVersion},
                  {"output", JsonBytes(shown)},
                  {"warnings", Json::array()},
                  {"findings", Json::array()}};
        // Collects the bare hosts of both pattern lists, so that one run reports them all instead
        // of stopping at the first.
        std::string bare;
        tool_cli::Progress progress(io.err, !options->json && !options->findings.quiet &&
                                                tool_cli::IsTerminalError(io.err));
        for (ListKind kind : kListKinds) {
            const std::string& source = options->lists[kind];
            if (!source.empty()) {
                progress.Show("build: reading " + InputName(source));
                const std::string text = ReadInput(source, io.in);
                // Stored by kind, which is what RulesFileText expects. The text is kept for the
                // two checks below, which need the original lines to name their numbers.
                lists[kind] = ListFileEntries(text, InputName(source));
                for (const std::string& warning : ListLineWarnings(text, InputName(source))) {
                    // Warnings go both to the text buffer and to the JSON array; the end of the
                    // closure uses whichever the mode asks for.
                    warnings << warning << "\n";
                    json["warnings"].push_back(JsonBytes(warning));
                }
                // Names the option the message should suggest. The sensitive list also gets a
                // value here, but the condition below keeps that list out of the check.
                const char* hostsOption = kind == LIST_ALLOW ? "--allow-hosts" : "--block-hosts";
                for (const std::string& line :
                     kind != LIST_SENSITIVE && !options->bareKeys
                         ? BareHostLines(text, InputName(source), hostsOption)
                         : std::vector<std::string>()) {
                    bare += "\n" + line;
                }
            }
        }
        // Comes before WriteRulesFile, so an existing OUTPUT stays as it is.
        if (!bare.empty()) {
            throw ToolError(kExitLost, shown + ": not written:" + bare);
        }
        for (const auto& [source, target] : {std::make_pair(&options->allowHosts, &hosts.allow),
                                             std::make_pair(&options->blockHosts, &hosts.block)}) {
            // An option not given leaves its list empty. A host list goes through neither
            // ListLineWarnings nor BareHostLines, as bare hosts are what it should contain.
            if (!source->empty()) {
                *target = ListFileEntries(ReadInput(*source, io.in), InputName(*source));
            }
        }
        progress.Show("build: writing " + shown + " and reading it back");
        const FindingChoice choice = ChoiceOf(options->findings);
        // Writes and verifies in one call, and throws when either fails, so the lines after it run
        // just for a file that was read back and passed check.
        WriteRulesFile(
            lists, path, hosts, choice,
            [&](const RatedFindings& rated) {
                // The findings live only as long as this call, so they are turned into text or
                // JSON here and not kept by reference.
                if (options->json) {
                    PutRatedFindings(rated, json);
                } else {
                    PrintFindings(rated, choice, shown, warnings);
                }
            },
            shown);
        progress.Done();
        if (options->json) {
            json["lists"] = WrittenCountsJson(lists, hosts);
            // A constant, because this point is reached on success alone. The object for a failure
            // is written by the error handler in RunRulesTool.
            json["exit"] = kExitOk;
            WriteJsonLine(json, io.out);
            return kExitOk;
        }
        io.err << warnings.str();
        if (piped) {
            // The bytes reach standard output after the draft has been read back and has passed,
            // so a program reading the pipe does not get a rejected file.
            io.out << ReadWholeFile(path);
        }
        // The file itself may be on standard output: the summary then goes beside it.
        PrintWrittenCounts(shown, lists, hosts, piped ? io.err : io.out);
        return kExitOk;
    };
}

const char kImportDescription[] =
    "a feed's entries, one per line, for build\n"
    "\n"
    "Writes the entries of FEED (- for standard input), one per line. Blank\n"
    "lines and lines beginning with # or ! are skipped, a BOM and a CR before a\n"
    "LF dropped. urls: each line is an entry. domains: each line a host, written\n"
    "once, for build --allow-hosts or --block-hosts, whose host entry covers it\n"
    "and every subdomain; with --entries=patterns as the six entries that match\n"
    "it and every subdomain, any scheme, port and path (*://H, *://H/*, *://H:*,\n"
    "*.H, *.H/*, *.H:*). A domains line may be a filter list's ||H^ (one with\n"
    "options after $, an exception @@ or a path is refused) and may end with a\n"
    "comment, # after white space; an IP address is that address alone (as\n"
    "patterns *://A, *://A/*, *://A:*). hosts: a hosts file; the address is\n"
    "dropped and each name written once (a host entry then covers its\n"
    "subdomains too), or with --entries=patterns as *://H, *://H/*, *://H:*.\n"
    "csv: RFC 4180 with a header row, a comma inside quotes part of the field;\n"
    "--column names the column or gives its number from 1; --as domains reads\n"
    "it as a domains feed. An entry whose letter-folded form with a final \"/\"\n"
    "was written already is left out. A line that cannot be an entry (white\n"
    "space inside, a comma, a NUL byte, over 4095 bytes, a filter rule, no host)\n"
    "is reported as FEED:LINE: REASON [CODE] on standard error, then the counts,\n"
    "and the lines that gave no entry counted by code. At most 65536 bytes of a\n"
    "line are held: a longer one is refused with its length.";

const char kImportFooter[] =
    "Exit status: 0 every line taken; 1 a line refused; 2 FEED cannot be read,\n"
    "OUTPUT cannot be written or the CSV has no such column; 64 bad usage.";

const char kDiffDescription[] =
    "entries added and removed, and URLs whose answer\n"
    "changes\n"
    "\n"
    "Prints the entries removed from (-) and added to (+) each list, and with\n"
    "--urls every URL of FILE (one per line) whose result code, verdict or\n"
    "deciding entry changes, with both answers (~), then how many are newly\n"
    "blocked, newly allowed or decided by another entry, each with its first\n"
    "three URLs. One of OLD, NEW and FILE may be -, standard input.";

const char kDiffFooter[] =
    "Exit status: 0 no change; 1 a change; 2 a file cannot be read; 64 bad usage.";

const char kTestDescription[] =
    "URLs with their expected answers, checked\n"
    "\n"
    "Each line of EXPECTATIONS is URL<TAB>EXPECTED[<TAB>ENTRY]: EXPECTED a result\n"
    "code (0, 1, 3), its name (SCAN_SAFE, SCAN_PHISHING, SCAN_NO_RULES) or a\n"
    "verdict (VERDICT_WHITE, VERDICT_BLACK, VERDICT_LOOKALIKE, VERDICT_NONE);\n"
    "ENTRY the deciding entry as the file spells it. Blank lines and lines\n"
    "beginning with # are skipped. Each failure is printed with the answer and\n"
    "its explanation, then \"N passed, M failed\"; --tap prints TAP instead,\n"
    "--junit writes a JUnit XML report. FILE or EXPECTATIONS may be -, standard\n"
    "input.";

const char kTestFooter[] =
    "Exit status: 0 all passed; 1 a failure; 2 a file cannot be read or a line\n"
    "is malformed (each named with its line); 64 bad usage.";

const char kInstallDescription[] =
    "the update step: NEW in DEST's place, whole, or nothing\n"
    "\n"
    "Copies NEW beside DEST (DEST.new-XXXXXXXX, on DEST's file system), flushes\n"
    "the copy to disk, reads it with the module's own rule store, and only then\n"
    "renames it over DEST in one step: an object that reads DEST at that moment\n"
    "gets the old file or the new one, whole. On Windows the rename takes POSIX\n"
    "semantics where the system has them (Windows 10 1607 and later), which\n"
    "replace a file that the module is reading; elsewhere, while the module\n"
    "reads DEST, DEST is moved aside (DEST.old-XXXXXXXX, deleted once read) and\n"
    "the copy named DEST, and the module waits for that name. A reader that\n"
    "holds DEST without sharing delete makes it try again every 10 ms, up to\n"
    "500 times. Prints the lists' sizes and the retries. On any failure DEST\n"
    "is left as it was and nothing is left beside it.";

const char kInstallFooter[] =
    "Exit status: 0 installed; 1 the module cannot read NEW; 2 NEW cannot be\n"
    "read, or the copy cannot be written (a full disk, a directory not\n"
    "writable) or renamed over DEST; 64 bad usage.";

CommandRun DeclareInstall(CLI::App& command, const ToolStreams& io)
{
    // source and destination are the positional arguments NEW and DEST, told apart by the order in
    // which they are declared below.
    struct Options {
        bool json = false;
        std::string source;
        std::string destination;
    };
    auto options = std::make_shared<Options>();
    command
        .add_flag("--json", options->json,
                  "print one JSON object instead: installed or not,\nthe retries, the message")
        ->disable_flag_override();
    command.add_option("NEW", options->source, "the rules file to install; - for standard input")
        ->required()
        ->check(NonEmpty());
    command.add_option("DEST", options->destination, "the rules file to replace, PelorinLib.DAT")
        ->required()
        ->check(NonEmpty());
    return [options, io]() {
        const InputFile source(options->source, io.in);
        // In JSON mode the text that would go to standard output is caught here and becomes the
        // "message" member.
        std::ostringstream report;
        std::ostringstream refusal;
        // The last argument is the name used in messages, while the first is the path that is
        // read; they can differ when NEW is "-".
        const InstallResult result =
            InstallRules(source.Path(), options->destination, options->json ? report : io.out,
                         refusal, source.Name());
        // The refusal is written to standard error in JSON mode as well, so a log that keeps just
        // that stream still shows the reason.
        io.err << refusal.str();
        if (options->json) {
            // On success the message is the report, on failure the refusal. The line below cuts
            // the trailing newlines; for a text that is empty or all newlines find_last_not_of
            // gives npos, npos + 1 wraps to 0, and the whole text is erased without an error.
            std::string message = result.status == kExitOk ? report.str() : refusal.str();
            message.erase(message.find_last_not_of('\n') + 1);
            WriteJsonLine(Json{{"schema_version", kJsonSchemaVersion},
                               {"new", JsonBytes(source.Name())},
                               {"dest", JsonBytes(options->destination)},
                               {"installed", result.status == kExitOk},
                               {"retries", result.retries},
                               {"message", JsonBytes(message)},
                               {"exit", result.status}},
                          io.out);
        }
        return result.status;
    };
}

CommandRun DeclareImport(CLI::App& command, const ToolStreams& io)
{
    struct Options {
        std::string format;
        std::string column;
        // Together with "as" below, these defaults give one host a line for domain feeds and plain
        // URLs for a CSV column.
        std::string entries = "hosts";
        std::string as = "urls";
        ImportOutput output;
        std::string feed;
    };
    auto options = std::make_shared<Options>();
    command.add_option("--format", options->format, "the feed's format")
        ->type_name("urls|domains|hosts|csv")
        ->required()
        ->check(CLI::IsMember({"urls", "domains", "hosts", "csv"}));
    command.add_option("--column", options->column, "csv: the URL column, by name or number")
        ->type_name("NAME|N")
        ->check(NonEmpty());
    command
        .add_option("--as", options->as,
                    "csv: the column holds URLs (entries as they are)\n"
                    "or domains (read as --format domains reads a line)")
        ->type_name("urls|domains")
        ->check(CLI::IsMember({"urls", "domains"}));
    command
        .add_option("--entries", options->entries,
                    "domains, hosts, csv --as domains: hosts writes each\n"
                    "host once, for build --allow-hosts and --block-hosts;\n"
                    "patterns writes the patterns that match it (six a\n"
                    "domain, three a hosts-file name) for --allow, --block")
        ->type_name("hosts|patterns")
        ->check(CLI::IsMember({"hosts", "patterns"}));
    command
        .add_option("-o,--output", options->output.output,
                    "the file to write; standard output when none or -")
        ->type_name("OUTPUT")
        ->check(NonEmpty());
    command
        .add_flag("--json", options->output.json,
                  "print the counts and the refused lines as one\nJSON object (needs -o FILE)")
        ->disable_flag_override();
    command
        .add_flag("-v,--verbose", options->output.verbose,
                  "also list each line skipped on purpose (blank,\n"
                  "comment, repeated, a hosts file's own names)")
        ->disable_flag_override();
    command
        .add_flag("-q,--quiet", options->output.quiet,
                  "only the refused lines: no counts, no progress")
        ->disable_flag_override();
    command.add_option("FEED", options->feed, "the feed; - for standard input")
        ->required()
        ->check(NonEmpty());
    return [options, io]() {
        // The initial value does not matter in practice: --format is required and limited to the
        // four names, and FeedFormatNamed sets the variable by reference.
        FeedFormat format = FEED_URLS;
        FeedFormatNamed(options->format, format);
        // One comparison covers both mistakes. CSV without a column is true == true, and urls with
        // a column is false == false, so both throw; CSV with a column and urls without one
        // compare unequal and go on.
        if ((format == FEED_CSV) == options->column.empty()) {
            throw ToolError(kExitUsage, "import: --column goes with --format csv, and only there");
        }
        ImportChoice choice;
        choice.entries = options->entries == "hosts" ? IMPORT_HOSTS : IMPORT_PATTERNS;
        // Says how to read the CSV column, as hosts or as URLs. It is set whatever the format is,
        // and the default "urls" leaves it false.
        choice.csvHosts = options->as == "domains";
        // Works on a copy, since progress is not an option of the user's but follows from the
        // others and from whether standard error is a terminal.
        ImportOutput output = options->output;
        output.progress = !output.quiet && !output.json && tool_cli::IsTerminalError(io.err);
        return RunImport(options->feed, format, options->column, choice, output, io.in, io.out,
                         io.err);
    };
}

CommandRun DeclareDiff(CLI::App& command, const ToolStreams& io)
{
    struct Options {
        bool json = false;
        // Empty when --urls was not given; the entries are then compared and no URL is classified.
        std::string urls;
        std::string before;
        std::string after;
    };
    auto options = std::make_shared<Options>();
    command.add_flag("--json", options->json, kJsonHelp)->disable_flag_override();
    command.add_option("--urls", options->urls, "URLs to classify with both files, one per line")
        ->type_name("FILE")
        ->check(NonEmpty());
    command.add_option("OLD", options->before, "the rules file shipped")
        ->required()
        ->check(NonEmpty());
    command.add_option("NEW", options->after, "the rules file to ship")
        ->required()
        ->check(NonEmpty());
    return [options, io]() {
        return RunDiff(options->before, options->after, options->urls, options->json, io.in, io.out,
                       &io.err);
    };
}

CommandRun DeclareTest(CLI::App& command, const ToolStreams& io)
{
    struct Options {
        bool json = false;
        bool tap = false;
        std::string junit;
        std::string file;
        std::string expectations;
    };
    auto options = std::make_shared<Options>();
    // The option is kept so that --tap can exclude it: the parser then refuses the pair by itself,
    // and the closure does not have to.
    CLI::Option* json =
        command.add_flag("--json", options->json, "print one JSON object with every case instead")
            ->disable_flag_override();
    command.add_flag("--tap", options->tap, "print the cases as TAP (version 13) instead")
        ->disable_flag_override()
        ->excludes(json);
    command
        .add_option("--junit", options->junit,
                    "also write a JUnit XML report to FILE; with -,\n"
                    "print it instead of the report")
        ->type_name("FILE")
        ->check(NonEmpty());
    AddRulesFile(command, options->file);
    command
        .add_option("EXPECTATIONS", options->expectations,
                    "the expected answers; - for standard input")
        ->required()
        ->check(NonEmpty());
    return [options, io]() {
        // This clash depends on the value of --junit, since a file name goes well with --json or
        // --tap and just "-" does not. The parser's excludes cannot express that, so it is tested
        // here.
        if (options->junit == kStandardStream && (options->json || options->tap)) {
            throw ToolError(kExitUsage, "test: --junit - prints the JUnit report on standard "
                                        "output, where --json or --tap would go");
        }
        TestOutput output;
        // The order of the tests does not matter, as --json and --tap cannot both be set here;
        // with neither, the text report is printed.
        output.report = options->json  ? TEST_REPORT_JSON
                        : options->tap ? TEST_REPORT_TAP
                                       : TEST_REPORT_TEXT;
        output.junit = options->junit;
        output.in = &io.in;
        output.err = &io.err;
        return RunExpectations(options->file, options->expectations, io.out, output);
    };
}

// Every command of pelorin-rules, in the order its help lists them.
struct CommandEntry {
    // Also compared with the raw arguments by CommandOf, so it has to be the exact word the user
    // types.
    const char* name;
    const char* description; // the first paragraph is the line in the tool's help
    const char* footer;
    DeclareCommand declare;
};

// A new command needs one line here and a Declare function; the parser, the search for the command
// to run and the JSON errors all work from this table.
const CommandEntry kCommands[] = {
    {"check", kCheckDescription, kCheckFooter, DeclareCheck},
    {"explain", kExplainDescription, kExplainFooter, DeclareExplain},
    {"build", kBuildDescription, kBuildFooter, DeclareBuild},
    {"import", kImportDescription, kImportFooter, DeclareImport},
    {"diff", kDiffDescription, kDiffFooter, DeclareDiff},
    {"test", kTestDescription, kTestFooter, DeclareTest},
    {"install", kInstallDescription, kInstallFooter, DeclareInstall},
};

// Whether the command line has --json, before any "--": a failure is then
// JSON too, even one that stopped the parse before --json was read.
bool AsksForJson(const std::vector<std::string>& args)
{
    // Reads the raw arguments, because after a failed parse the Options structs may not be filled.
    // Behind "--" the words are positional, so a "--json" there is a value and not a request.
    for (const std::string& arg : args) {
        if (arg == "--") {
            break;
        }
        if (arg == "--json") {
            return true;
        }
    }
    return false;
}

// The command that args name, or null.
Json CommandOf(const std::vector<std::string>& args)
{
    for (const std::string& arg : args) {
        for (const CommandEntry& entry : kCommands) {
            // Takes the first argument that equals a command's name: {"explain", "check"} gives
            // "explain", although the second word is a command's name too. A misspelled command
            // finds nothing and gives null.
            if (arg == entry.name) {
                return entry.name;
            }
        }
    }
    return Json();
}

} // namespace

// Prints the report in the order sizes, costs per build, findings, conclusion, and returns the
// status RatedFindings worked out. The printing has no influence on that status.
int PrintCheck(const RulesReport& report, std::ostream& out, const FindingChoice& choice)
{
    const RatedFindings rated(report, choice);
    // Quiet mode leaves out the sizes and the conclusion, but the status is the same as without
    // it, so scripts can rely on it either way.
    if (choice.quiet) {
        PrintFindings(rated, choice, report.Path(), out);
        return rated.ExitStatus();
    }
    out << report.Path() << ":\n";
    std::size_t hosts = 0;
    for (ListKind kind : kListKinds) {
        const std::string name = ListElementName(kind);
        const RuleList& list = StoreList(report.Rules(), kind);
        // Pads the name to 17 columns: "SensitivityList" has 15 characters and gets 2 spaces,
        // "WriteList" has 9 and gets 8. A name longer than 17 would make the unsigned subtraction
        // wrap to a huge count, so the width has to grow with the names; the build names below
        // depend on it too.
        out << "  " << name << std::string(17 - name.size(), ' ')
            << Counted(list.Count(), "entry", "entries") << " (" << ListRole(kind);
        if (list.HostCount() != 0) {
            out << ", " << Counted(list.HostCount(), "host entry", "host entries");
        }
        out << ")\n";
        hosts += list.HostCount();
    }
    if (hosts != 0) {
        out << "  " << kHostEntriesNote << "\n";
    }
    // The costs per build exist just for a report that was measured, so ArenaOf and BuildReads are
    // asked behind this test.
    if (report.Measured()) {
        for (RulesBuild build : kRulesBuildList) {
            const std::string name = RulesBuildName(build);
            out << "  " << name << std::string(17 - name.size(), ' ')
                << (report.BuildReads(build) ? "reads it" : "cannot read it")
                << ": its parse takes " << ByteSize(report.ArenaOf(build)) << " of the "
                << ByteSize(CostsOf(build).budget) << " it allows\n";
        }
    }
    PrintFindings(rated, choice, report.Path(), out);
    const int status = rated.ExitStatus();
    const std::string counts = FindingCounts(rated);
    // Printed in the kExitLost case alone, where too many warnings may be the reason for the
    // failure or come on top of another.
    const std::string over =
        rated.OverMaxWarnings()
            ? "; more than " + std::to_string(choice.maxWarnings) + " warnings (--max-warnings)"
            : std::string();
    switch (status) {
    case kExitOk:
        // Success does not mean that there are no errors: without --strict some are tolerated, and
        // the text then says that --strict would fail on them.
        out << "the module reads the file as written (" << counts
            << (rated.Count(SEVERITY_ERROR) != 0 && !choice.strict
                    ? "; --strict fails on the errors"
                    : "")
            << ")\n";
        break;
    case kExitLost:
        // Status 1 has several causes. Lost findings are named first, with their number; without
        // any, the cause is an error, --strict or the warning limit, and the general wording is
        // used.
        out << (rated.Count(SEVERITY_LOST) != 0
                    ? Counted(rated.Count(SEVERITY_LOST), "finding", "findings") +
                          " of what the module does not read"
                    : std::string("check fails the file"))
            << " (" << counts << ")" << over << "\n";
        break;
    default:
        out << "the module cannot read this file: a scan object's first scan answers "
               "SCAN_NO_RULES (3), and every later one allows the URL\n";
    }
    return status;
}

// Produces one line of JSON by hand, so commas and braces between the pieces are this function's
// duty, while each value inside goes through the JSON library.
int PrintCheckJson(const RulesReport& report, std::ostream& out, const FindingChoice& choice)
{
    const RatedFindings rated(report, choice);
    // Written piece by piece: a tree of a million entries and findings
    // would take several times the report's own memory.
    const auto json = [](const Json& value) { return value.dump(-1, ' ', true); };
    // Stays an empty object when the report was not measured, so the "builds" member is there in
    // any case.
    Json builds = Json::object();
    if (report.Measured()) {
        for (RulesBuild build : kRulesBuildList) {
            builds[RulesBuildName(build)] = {{"reads", report.BuildReads(build)},
                                             {"arena_bytes", report.ArenaOf(build)},
                                             {"budget_bytes", CostsOf(build).budget}};
        }
    }
    const int status = rated.ExitStatus();
    out << "{\"schema_version\":" << kJsonSchemaVersion
        << ",\"file\":" << json(JsonBytes(report.Path()))
        << ",\"readable\":" << json(report.Loaded()) << ",\"exit\":" << status << ",\"lists\":{";
    for (ListKind kind : kListKinds) {
        const RuleList& list = StoreList(report.Rules(), kind);
        // The comma goes before each element but the first, here and in the loops below, which
        // keeps the text valid for empty lists as well.
        out << (kind == kListKinds[0] ? "" : ",") << json(ListElementName(kind))
            << ":{\"role\":" << json(ListRole(kind)) << ",\"count\":" << list.Count()
            << ",\"entries\":[";
        for (std::size_t i = 0; i < list.Count(); ++i) {
            // The attribute's name becomes the member's name, so a reader can tell a host entry
            // from a pattern: {"host": ..., "line": ...} or {"key": ..., "line": ...}.
            const char* attribute = list.IsHost(i) ? "host" : "key";
            out << (i == 0 ? "" : ",")
                << json({{attribute, JsonBytes(std::string(list.At(i), list.LengthAt(i)))},
                         {"line", report.EntryLine(kind, i)}});
        }
        out << "]";
        // Added only when it is not 0, so for a file without host entries the member is absent; a
        // reader should take that as 0.
        if (list.HostCount() != 0) {
            out << ",\"host_entries\":" << list.HostCount();
        }
        out << "}";
    }
    out << "},\"builds\":" << json(builds) << ",\"codes\":" << json(CodeCounts(rated))
        << ",\"findings\":[";
    bool first = true;
    for (const RatedFindings::Rated& r : rated.All()) {
        out << (first ? "" : ",") << json(RatedFindingJson(r));
        first = false;
    }
    out << "]}\n";
    return status;
}

// near tells whether --near was given. It matters for the message on the broad test at the end;
// the ranked entries themselves are printed according to e.nearTested.
void PrintExplanation(const Explanation& e, std::ostream& out, bool near)
{
    out << Printable(e.url) << "\n"
        << "  result   " << e.result << " " << ResultName(e.result) << ", verdict "
        << VerdictName(e.verdict) << "\n"
        << "  stage    " << StageText(e) << "\n";
    if (e.decided) {
        PrintDecision(e, out);
    }
    PrintHost(e, out);
    for (const NearMiss& note : e.notes) {
        // Explains a URL that passed: the distance and score are those the host would have had
        // without the named part, such as a port, so they do not contradict the verdict above.
        out << "  note     without its " << note.kind << ", the host " << Printable(note.host)
            << " would be a lookalike of SensitivityList entry " << note.index + 1 << " (line "
            << note.line << ") " << Printable(note.entry) << ": distance " << note.distance
            << ", score " << Signed(note.score)
            << "; the lookalike test keeps that part, so it passed over this URL\n";
    }
    if (e.nearTested) {
        PrintNear(e, out);
    } else if (near && e.broad) {
        out << "  near     not ranked: this file asks for the broad test (Lookalike=\"broad\"), "
               "which --near does not rank entries by\n";
    }
}

// Writes the explanation as one line. Indexes count from 0 here, and members that belong to a
// certain verdict or test are left out when it does not apply, while "host", "near" and "notes"
// are there in every case.
void PrintExplanationJson(const Explanation& e, std::ostream& out)
{
    Json json{{"schema_version", kJsonSchemaVersion},
              {"url", JsonBytes(e.url)},
              {"result", e.result},
              {"result_name", ResultName(e.result)},
              {"verdict", VerdictName(e.verdict)},
              {"stage", StageName(e)}};
    if (e.decided) {
        json["list"] = ListElementName(e.list);
        json["index"] = e.index;
        json["line"] = e.line;
        json["entry"] = JsonBytes(e.entry);
        json["matched"] = JsonBytes(e.matched);
        // A lookalike entry is not matched in one of the three forms, so "form" is left out for
        // it, as the text leaves out its "matched" line.
        if (e.verdict != VERDICT_LOOKALIKE) {
            json["form"] = e.form == MATCH_HOST        ? "host entry"
                           : e.form == MATCH_WITH_HTTP ? "with http://"
                                                       : "as written";
        }
    }
    json["host"] = e.hasHost ? JsonBytes(e.host) : Json();
    // Present just for a file with host entries; null then means that a browser would connect to
    // no host for this URL.
    if (e.hostEntries) {
        json["url_host"] = e.urlHasHost ? JsonBytes(e.urlHost) : Json();
    }
    if (e.verdict == VERDICT_LOOKALIKE) {
        json["distance"] = e.distance;
        json["score"] = e.score;
    }
    // Only a file that chose the extended test adds its fields.
    if (e.extended) {
        json["lookalike_test"] = e.broad ? kLookalikeBroad : kLookalikeExtended;
        // Null when no host could be tested. The member after it separates an IP literal from the
        // other causes.
        json["tested"] = e.testedLength > 0 ? JsonBytes(e.tested) : Json();
        json["ip_literal"] = e.testedLength == kIpLiteralHost;
    }
    if (e.extended && e.verdict == VERDICT_LOOKALIKE) {
        json["kind"] = LookalikeKindName(e.evidence.kind);
        json["tested_name"] = JsonBytes(e.tested.substr(e.evidence.nameStart));
        json["position"] = e.evidence.position;
        // Null for kinds without a pair of confusable characters, so the member is there for any
        // lookalike of the extended or broad test.
        json["pair"] = e.evidence.kind == KIND_CONFUSABLE ? JsonBytes(e.evidence.pair) : Json();
        if (e.broad) {
            json["keyword_length"] =
                e.evidence.kind == KIND_KEYWORD ? Json(e.evidence.length) : Json();
            json["scripts"] = ScriptNames(e.evidence.scripts);
        }
    }
    Json near = Json::array();
    for (const NearEntry& entry : e.near) {
        near.push_back(NearJson(entry));
    }
    json["near"] = std::move(near);
    Json notes = Json::array();
    for (const NearMiss& note : e.notes) {
        notes.push_back({{"kind", note.kind},
                         {"host", JsonBytes(note.host)},
                         {"entry", JsonBytes(note.entry)},
                         {"index", note.index},
                         {"line", note.line},
                         {"distance", note.distance},
                         {"score", note.score}});
    }
    json["notes"] = std::move(notes);
    WriteJsonLine(json, out);
}

std::string RulesToolVersionNote()
{
    // Answers about hosts depend on these two data tables, so their versions are part of the
    // version text that SetConventions receives from RunRulesTool.
    return std::string("Public Suffix List: Debian's publicsuffix ") + PublicSuffixListVersion() +
           "\nConfusables: " + ConfusableDataVersion();
}

int RunRulesTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                 std::ostream& err)
{
    CLI::App app(kDescription, kProgram);
    SetConventions(app, kFooter, RulesToolVersionNote());
    const ToolStreams streams{in, out, err};
    // Keeps a command's parser and its closure together in table order. The pointers belong to
    // app, which therefore has to outlive this vector's use.
    std::vector<std::pair<CLI::App*, CommandRun>> runs;
    for (const CommandEntry& entry : kCommands) {
        CLI::App* command = AddCommand(app, entry.name, entry.description, entry.footer);
        // All commands are declared before the parse, since the parser must know their options;
        // declaring reads no file, as that work waits in the closures.
        runs.emplace_back(command, entry.declare(*command, streams));
    }
    return RunTool(
        app, args, out, err,
        [&runs]() {
            // Called after a successful parse. The first command marked as parsed is run and its
            // status returned; kExitUsage remains for a command line that named none.
            for (const auto& [command, run] : runs) {
                if (command->parsed()) {
                    return run();
                }
            }
            return kExitUsage;
        },
        [&args, &out](int status, const std::string& message) {
            // Adds a JSON object on standard output for a failed run that asked for JSON, so a
            // reader of that stream finds the message and the status there. It goes by the raw
            // arguments, as the failure may have come from the parser itself.
            if (AsksForJson(args)) {
                WriteJsonLine(Json{{"schema_version", kJsonSchemaVersion},
                                   {"command", CommandOf(args)},
                                   {"error", JsonBytes(message)},
                                   {"exit", status}},
                              out);
            }
        });
}

} // namespace pelorin::rules_tool
