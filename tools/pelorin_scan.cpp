// pelorin-scan: an example host. It loads the module, obtains a scan object
// and scans each URL given on the command line, or each line of standard
// input, printing the result code, the URL and the rule that decided.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "PelorinLib.h"
#include "module_loader.h"
#include "packaged_module.h"
#include "pelorin_version.h"

using namespace pelorin;

namespace {

const char* ResultName(int code)
{
    switch (code) {
    case SCAN_SAFE:
        return "SCAN_SAFE";
    case SCAN_PHISHING:
        return "SCAN_PHISHING";
    case SCAN_NO_RULES:
        return "SCAN_NO_RULES";
    default:
        return "SCAN_UNKNOWN";
    }
}

void PrintUsage(std::FILE* out)
{
    std::fprintf(out,
                 "usage: pelorin-scan [--module PATH] [--load] [URL...]\n"
                 "\n"
                 "Scans each URL (or, with none, each line of standard input) with the\n"
                 "module and prints: result name, result code, URL, matched rule,\n"
                 "separated by tabs. The module reads PelorinLib.DAT from its own\n"
                 "directory.\n"
                 "\n"
                 "  --module PATH  the module file to load (default: the package's,\n"
                 "                 %s%s from this program's directory)\n"
                 "  --load         call LoadRules first and report its answer\n"
                 "  --version      print the version and exit\n"
                 "  --help         print this help and exit\n",
                 kModuleFromProgramDirectory, kPlatformModuleFileName);
}

void ScanOne(IPelorin* scanner, const char* url)
{
    const int code = scanner->Scan(url);
    std::printf("%s\t%d\t%s\t%s\n", ResultName(code), code, url, scanner->GetMatchedRule());
}

} // namespace

int main(int argc, char** argv)
{
    std::string modulePath = PackagedModulePath();
    bool loadFirst = false;
    std::vector<const char*> urls;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (optionsDone || arg[0] != '-' || arg[1] == '\0') {
            urls.push_back(arg);
        } else if (std::strcmp(arg, "--") == 0) {
            optionsDone = true;
        } else if (std::strcmp(arg, "--module") == 0 && i + 1 < argc) {
            modulePath = argv[++i];
        } else if (std::strcmp(arg, "--load") == 0) {
            loadFirst = true;
        } else if (std::strcmp(arg, "--help") == 0) {
            PrintUsage(stdout);
            return 0;
        } else if (std::strcmp(arg, "--version") == 0) {
            std::printf("pelorin-scan %s\n", PELORIN_VERSION);
            return 0;
        } else {
            std::fprintf(stderr, "pelorin-scan: unknown option or missing value: %s\n", arg);
            PrintUsage(stderr);
            return 2;
        }
    }

    void* module = PlatformLoadModule(modulePath.c_str());
    if (module == nullptr) {
        std::fprintf(stderr, "pelorin-scan: cannot load module %s: %s\n", modulePath.c_str(),
                     PlatformLoaderError());
        return 1;
    }
    // The only way to reach the factory from a host that loads at run time.
    auto factory =
        reinterpret_cast<PelorinFactoryFn>(PlatformFindExport(module, PELORIN_FACTORY_NAME));
    if (factory == nullptr) {
        std::fprintf(stderr, "pelorin-scan: %s has no export %s: %s\n", modulePath.c_str(),
                     PELORIN_FACTORY_NAME, PlatformLoaderError());
        PlatformUnloadModule(module);
        return 1;
    }
    IPelorin* scanner = factory();
    if (scanner == nullptr) {
        std::fprintf(stderr, "pelorin-scan: the module could not create a scan object\n");
        PlatformUnloadModule(module);
        return 1;
    }

    if (loadFirst) {
        std::printf("LoadRules\t%s\n", scanner->LoadRules() ? "true" : "false");
    }
    if (!urls.empty()) {
        for (const char* url : urls) {
            ScanOne(scanner, url);
        }
    } else {
        std::string line;
        int c = 0;
        while ((c = std::getchar()) != EOF) {
            if (c != '\n') {
                line.push_back(static_cast<char>(c));
                continue;
            }
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            ScanOne(scanner, line.c_str());
            line.clear();
        }
        if (!line.empty()) {
            ScanOne(scanner, line.c_str());
        }
    }
    scanner->Release();
    PlatformUnloadModule(module);
    return 0;
}
