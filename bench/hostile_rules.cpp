// Figures for hostile rules files, each loaded into a rule store on a thread
// with a 1 MB stack, the Windows default.
//   inputs        every input of the hostile-files tests: its answer and
//                 the time its load took (the bound a test must not time)
//   SHAPE [MB]    a file of about MB (16) megabytes of one shape: the load's
//                 answer and time, one scan, and the process's peak memory
//                 per byte of file (natively; under Wine measure the peak
//                 from outside), one shape per run so that each peak is its
//                 own
//   tinyxml-depth N  N nested elements parsed by TinyXML alone on such a
//                 thread, for finding the depth at which its recursion
//                 overflows
//   arena urls N | arena domains N  a file of N real block entries (the
//                 benchmark's URLs, or N domains as the importer writes
//                 them, six entries each): the arena that the count gives
//                 each build, and in this one the arena taken over the
//                 arena drawn, the time of the count and of the load, the
//                 answers of every thousandth entry, and the memory of the
//                 lists and of their prepared form
//   list LIST N FILE  writes FILE, a rules file of N entries in LIST (allow,
//                 block or sensitive), each tenth a copy of an earlier one,
//                 for check at scale (scripts/bench-rules-tool.sh)
//   feed DIR      writes DIR/blocked.txt, allowed.txt and sensitive.txt, a
//                 phishing-domain feed of 13,750 blocked and 1,140 allowed
//                 domains, for import and build as maintainers run them
// Usage: pelorin-hostile-rules inputs | SHAPE [MB] | tinyxml-depth N | arena KIND N |
//        list LIST N FILE | feed DIR
#include <pthread.h>
#include <tinyxml.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "hostile_inputs.h"
#include "internal/rules_document.h"
#include "nesting.h"
#include "rules.h"
#include "rules_generator.h"
#include "test_support.h"
#include "text.h"
#include "tree_size.h"

using namespace pelorin;

namespace {

constexpr std::size_t kHostStack = 1 << 20;

struct Job {
    std::string path;
    std::string url;
    int loaded = -1;
    int verdict = -1;
    double seconds = 0;
};

void* LoadAndScan(void* argument)
{
    Job* job = static_cast<Job*>(argument);
    const auto start = std::chrono::steady_clock::now();
    CRules rules;
    job->loaded = rules.Load(job->path.c_str());
    job->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char buffer[kMatchedRuleSize] = {};
    job->verdict = rules.Classify(job->url.c_str(), buffer);
    return nullptr;
}

void RunOnHostStack(void* (*body)(void*), void* argument)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kHostStack);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, body, argument) != 0) {
        std::perror("pthread_create");
        std::exit(2);
    }
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// Writes head, then unit until the file holds about bytes, then tail;
// answers the size.
std::size_t WriteRepeated(const std::string& path, const std::string& head, const std::string& unit,
                          std::size_t bytes, const std::string& tail)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << head;
    std::string block;
    while (block.size() < 65536) {
        block += unit;
    }
    const std::size_t count = bytes / unit.size();
    std::size_t written = 0;
    while (written < count * unit.size()) {
        const std::size_t n = std::min(block.size(), count * unit.size() - written);
        out.write(block.data(), static_cast<std::streamsize>(n));
        written += n;
    }
    out << tail;
    return head.size() + written + tail.size();
}

struct Shape {
    const char* name;
    std::string unit; // repeated inside the block list
};

// One element with count attributes, each named apart.
std::string ElementWithAttributes(std::size_t count)
{
    std::string element = "<a";
    for (std::size_t i = 0; i < count; ++i) {
        element += " a" + std::to_string(i) + "=''";
    }
    return element + "/>";
}

// What costs TinyXML the most memory per byte of file, and real entries.
const Shape kShapes[] = {
    {"attributes-at-bound", ElementWithAttributes(kMaxRulesAttributes)},
    {"attributes-100000", ElementWithAttributes(100000)},
    {"entries", "<E Key=\"http://phish.example/*\"/>\n"},
    {"short-entries", "<E Key=\"a\"/>"},
    {"long-entries",
     "<E Key=\"http://xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
     "xxxxxxxx.test/*\"/>\n"},
    {"empty-elements", "<a/>"},
    {"unknown-nodes", "<>"},
    // Two nodes in three bytes, the densest: one that TinyXML does not know
    // and a text of one byte (a node of each kind, in the parse's arena).
    {"unknown-texts", "<>b"},
    {"element-texts", "<a/>b"},
    {"comments", "<!---->"},
    {"texts", "<a>b</a>"},
    {"attributes", "<a b='' c='' d='' e='' f='' g='' h='' i='' j='' k='' l='' m=''/>"},
};

std::size_t WriteCase(const std::string& name, std::size_t megabytes, const std::string& path,
                      std::string* url)
{
    *url = "http://phish.test";
    const std::string list = "<R><BlackList><E Key=\"phish.test\"/>";
    if (name == "nesting-100000") {
        std::string closings;
        for (int i = 0; i < 100000; ++i) {
            closings += "</n>";
        }
        return WriteRepeated(path, list + "</BlackList>", "<n>", 300000, closings + "</R>");
    }
    for (const Shape& shape : kShapes) {
        if (name == shape.name) {
            return WriteRepeated(path, list, shape.unit, megabytes << 20, "</BlackList></R>");
        }
    }
    std::fprintf(stderr, "unknown case %s\n", name.c_str());
    std::exit(2);
}

// 0 under Wine, which keeps no peak: scripts/hostile-rules.sh measures the
// process from outside there.
double PeakMegabytes()
{
#ifdef _WIN32
    return 0;
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024;
#endif
}

std::size_t g_depth = 0;
bool g_parsed = false;

void* ParseNested(void*)
{
    std::string xml;
    for (std::size_t i = 0; i < g_depth; ++i) {
        xml += "<n>";
    }
    for (std::size_t i = 0; i < g_depth; ++i) {
        xml += "</n>";
    }
    TiXmlDocument doc;
    doc.Parse(xml.c_str());
    g_parsed = !doc.Error();
    return nullptr;
}

// Each input as the tests write it, with the locale they set.
void TimeInputs()
{
    for (const pelorin_test::HostileInput& input : pelorin_test::HostileInputs()) {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                          ("pelorin-hostile-input-" + std::to_string(std::rand()));
        std::filesystem::create_directory(dir);
        Job job;
        job.path = (dir / "PelorinLib.DAT").string();
        job.url = "http://phish.test";
        input.write(job.path);
        if (input.locale != nullptr) {
            std::setlocale(LC_ALL, input.locale);
        }
        RunOnHostStack(LoadAndScan, &job);
        std::setlocale(LC_ALL, "C");
        std::filesystem::remove_all(dir);
        std::printf("%-48s Load %d in %7.3f s, then verdict %d\n", input.name, job.loaded,
                    job.seconds, job.verdict);
    }
}

// count block entries of the kind, and the URLs that every thousandth of
// them blocks.
std::vector<std::string> RealEntries(const std::string& kind, std::size_t count,
                                     std::vector<std::string>& blocked)
{
    std::vector<std::string> entries;
    if (kind == "urls") {
        entries = pelorin_bench::GenerateRules(count, 1000 + count).block;
        for (std::size_t i = 0; i < entries.size(); i += 1000) {
            if (entries[i].find_first_of("*?") == std::string::npos) {
                blocked.push_back(entries[i]);
            }
        }
        return entries;
    }
    pelorin_bench::Random random(count);
    for (std::size_t d = 0; d < count; ++d) {
        std::string host;
        for (std::size_t n = 6 + random.Below(12); n > 0; --n) {
            host += static_cast<char>('a' + random.Below(26));
        }
        host += "-" + std::to_string(d) + (random.Percent(50) ? ".com" : ".info");
        for (const char* form : {"*://", "*://", "*://", "*.", "*.", "*."}) {
            entries.push_back(form + host);
        }
        const std::size_t last = entries.size();
        entries[last - 5] += "/*";
        entries[last - 4] += ":*";
        entries[last - 2] += "/*";
        entries[last - 1] += ":*";
        if (d % 1000 == 0) {
            blocked.push_back("https://" + host + "/login");
        }
    }
    return entries;
}

// One row of the table that scripts/hostile-rules.sh heads.
int MeasureArena(const std::string& kind, std::size_t count)
{
    const pelorin_test::TempDir dir;
    const std::string path = dir.File("PelorinLib.DAT");
    std::vector<std::string> blocked;
    pelorin_test::WriteFile(path,
                            pelorin_test::RulesXml({}, RealEntries(kind, count, blocked), {}));
    RulesText text;
    if (text.Read(path.c_str()) != RULES_FILE_PARSED) {
        std::printf("%s %zu: the file cannot be read\n", kind.c_str(), count);
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    const RulesTextShape shape =
        MeasureRulesText(text.Data(), text.Size(), kMaxRulesNesting, kMaxRulesAttributes);
    const double countMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::size_t drawn = 0;
    {
        RulesDocument doc;
        const RulesFileStatus status = LoadRulesDocument(path.c_str(), doc);
        for (int i = 0; i < doc.arena.arena.count; ++i) {
            drawn += doc.arena.arena.used[i];
        }
        if (status != RULES_FILE_PARSED) {
            std::printf("%s %zu: not parsed, status %d\n", kind.c_str(), count, status);
            return 1;
        }
    }
    CRules rules;
    const auto loadStart = std::chrono::steady_clock::now();
    const int loaded = rules.Load(path.c_str());
    const double loadMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - loadStart)
            .count();
    std::size_t answered = 0;
    char buffer[kMatchedRuleSize] = {};
    for (const std::string& url : blocked) {
        answered += rules.Classify(url.c_str(), buffer) == VERDICT_BLACK ? 1U : 0U;
    }
    const double file = static_cast<double>(text.Size()) / (1 << 20);
    std::printf("| %s | %zu | %.1f |", kind.c_str(), rules.BlockList().Count(), file);
    for (RulesBuild build : kRulesBuildList) {
        std::printf(" %.1f |", static_cast<double>(ArenaBytes(shape.tree, build)) / (1 << 20));
    }
    const double taken = static_cast<double>(ArenaBytes(shape.tree, ThisRulesBuild()));
    std::printf(
        " %s | %.2f | %.0f | %.0f | %zu of %zu | %.1f | %.1f |\n",
        drawn != 0 ? std::to_string(taken / static_cast<double>(drawn)).substr(0, 4).c_str() : "-",
        taken / static_cast<double>(text.Size()), countMs, loadMs, answered, blocked.size(),
        static_cast<double>(rules.AllowList().MemoryBytes() + rules.BlockList().MemoryBytes() +
                            rules.SensitivityList().MemoryBytes()) /
            (1 << 20),
        static_cast<double>(rules.PreparedBytes()) / (1 << 20));
    return loaded == 1 && answered == blocked.size() ? 0 : 1;
}

// A rules file of count entries in one list (allow, block or sensitive),
// realistic in shape, each tenth a copy of an earlier entry, at path.
int WriteOneList(const std::string& list, std::size_t count, const std::string& path)
{
    std::vector<std::string> entries = list == "sensitive"
                                           ? pelorin_bench::GenerateSensitive(count, count)
                                           : pelorin_bench::GenerateDomainBlock(count, count);
    pelorin_bench::Random random(count + 1);
    for (std::size_t i = 10; i < entries.size(); i += 10) {
        entries[i] = entries[random.Below(i)];
    }
    const std::vector<std::string> none;
    pelorin_test::WriteFile(path, list == "allow"   ? pelorin_test::RulesXml(entries, none, none)
                                  : list == "block" ? pelorin_test::RulesXml(none, entries, none)
                                                    : pelorin_test::RulesXml(none, none, entries));
    return list == "allow" || list == "block" || list == "sensitive" ? 0 : 2;
}

// A phishing-domain feed of about the size of a public one, as three plain
// lists in dir: blocked.txt, allowed.txt, sensitive.txt.
int WriteFeed(const std::string& dir)
{
    const pelorin_bench::DomainFeed feed = pelorin_bench::GenerateDomainFeed(13750, 1140, 31);
    for (const auto& [name, lines] : {std::make_pair("blocked.txt", &feed.blocked),
                                      std::make_pair("allowed.txt", &feed.allowed),
                                      std::make_pair("sensitive.txt", &feed.sensitive)}) {
        std::string text;
        for (const std::string& line : *lines) {
            text += line + "\n";
        }
        pelorin_test::WriteFile((std::filesystem::path(dir) / name).string(), text);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "arena") == 0) {
        return MeasureArena(argv[2], std::strtoul(argv[3], nullptr, 10));
    }
    if (argc == 3 && std::strcmp(argv[1], "feed") == 0) {
        return WriteFeed(argv[2]);
    }
    if (argc == 5 && std::strcmp(argv[1], "list") == 0) {
        return WriteOneList(argv[2], std::strtoul(argv[3], nullptr, 10), argv[4]);
    }
    if (argc == 2 && std::strcmp(argv[1], "inputs") == 0) {
        TimeInputs();
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "tinyxml-depth") == 0) {
        g_depth = std::strtoul(argv[2], nullptr, 10);
        RunOnHostStack(ParseNested, nullptr);
        return g_parsed ? 0 : 1;
    }
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr,
                     "usage: %s inputs | SHAPE [MB] | tinyxml-depth N | arena KIND N | "
                     "list LIST N FILE | feed DIR\n",
                     argv[0]);
        return 2;
    }
    const std::size_t megabytes = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 16;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("pelorin-hostile-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directory(dir);
    Job job;
    job.path = (dir / "PelorinLib.DAT").string();
    const std::size_t size = WriteCase(argv[1], megabytes, job.path, &job.url);
    const double before = PeakMegabytes();
    RunOnHostStack(LoadAndScan, &job);
    std::filesystem::remove_all(dir);
    const double peak = PeakMegabytes();
    std::printf("%-16s %7.1f MB  Load %d in %6.2f s  verdict %d", argv[1],
                static_cast<double>(size) / (1 << 20), job.loaded, job.seconds, job.verdict);
    if (peak > 0) {
        std::printf("  peak %.0f MB (%.0f before), %.1f bytes per byte of file", peak, before,
                    (peak - before) * (1 << 20) / static_cast<double>(size));
    }
    std::printf("\n");
    return 0;
}
