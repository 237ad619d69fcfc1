// Figures for hostile rules files: each case writes its file to a temporary
// directory and loads it into a rule store on a thread with a 1 MB stack,
// the Windows default, then prints the load's answer and time, one scan,
// and the process's peak memory. One case per run, so that each peak is its
// own. "tinyxml-depth N" parses N nested elements with TinyXML alone on such
// a thread, for finding the depth at which TinyXML's recursion overflows.
// Usage: pelorin-hostile-rules CASE | tinyxml-depth N
#include <pthread.h>
#include <sys/resource.h>
#include <tinyxml.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "nested_xml.h"
#include "rules.h"
#include "text.h"

using namespace pelorin;

namespace {

constexpr std::size_t kHostStack = 1 << 20;

struct Job {
    std::string path;
    std::string url;
    int loaded = -1;
    int verdict = -1;
    int answer = -1;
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
    job->answer = rules.Classify(job->url.c_str(), job->verdict, buffer);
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

// Writes count copies of unit between head and tail; answers the size.
std::size_t WriteRepeated(const std::string& path, const std::string& head, const std::string& unit,
                          std::size_t count, const std::string& tail)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << head;
    std::string block;
    for (int i = 0; i < 4096; ++i) {
        block += unit;
    }
    for (std::size_t done = 0; done < count; done += 4096) {
        const std::size_t n = count - done < 4096 ? count - done : 4096;
        out.write(block.data(), static_cast<std::streamsize>(n * unit.size()));
    }
    out << tail;
    return head.size() + count * unit.size() + tail.size();
}

std::size_t WriteCase(const std::string& name, const std::string& path, std::string* url)
{
    *url = "http://phish.test";
    const std::string list = "<R><BlackList><E Key=\"phish.test\"/>";
    if (name == "nesting-100000") {
        std::string closings;
        for (int i = 0; i < 100000; ++i) {
            closings += "</n>";
        }
        return WriteRepeated(path, list + "</BlackList>", "<n>", 100000, closings + "</R>");
    }
    if (name == "entries-10000000") {
        *url = "http://unlisted.test";
        return WriteRepeated(path, list, "<E Key=\"a\"/>", 10000000, "</BlackList></R>");
    }
    if (name == "file-200MB") {
        const std::string entry = "<E Key=\"http://" + std::string(160, 'x') + ".test/*\"/>\n";
        return WriteRepeated(path, list, entry, 200000000 / entry.size(), "</BlackList></R>");
    }
    std::fprintf(stderr, "unknown case %s\n", name.c_str());
    std::exit(2);
}

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::size_t g_depth = 0;
bool g_parsed = false;

void* ParseNested(void*)
{
    TiXmlDocument doc;
    doc.Parse(pelorin_bench::NestedElements(g_depth).c_str());
    g_parsed = !doc.Error();
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "tinyxml-depth") == 0) {
        g_depth = std::strtoul(argv[2], nullptr, 10);
        RunOnHostStack(ParseNested, nullptr);
        return g_parsed ? 0 : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CASE | tinyxml-depth N\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pelorin-hostile-" + std::to_string(getpid()));
    std::filesystem::create_directory(dir);
    Job job;
    job.path = (dir / "PelorinLib.DAT").string();
    const std::size_t size = WriteCase(argv[1], job.path, &job.url);
    const long before = PeakKilobytes();
    RunOnHostStack(LoadAndScan, &job);
    std::filesystem::remove_all(dir);
    std::printf("%-18s %7.1f MB  Load %d in %6.2f s  Classify(%s) %d verdict %d  peak %ld MB "
                "(%ld MB before loading)\n",
                argv[1], static_cast<double>(size) / 1e6, job.loaded, job.seconds, job.url.c_str(),
                job.answer, job.verdict, PeakKilobytes() / 1024, before / 1024);
    return 0;
}
