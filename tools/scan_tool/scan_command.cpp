/*
 * Implements a host that loads the module at run time, gets a scan object from its exported
 * factory and prints one tab-separated row per URL. RunScanTool binds the command line to Options
 * and hands Scan to RunTool, which calls it only after parsing succeeds. Scan owns the module
 * through LoadedModule, so the module is unloaded on exceptions too. Failures to load end in
 * ToolError, while missing rules only add one notice on standard error.
 */
#include "scan_command.h"

#include "PelorinLib.h"
#include "module_loader.h"
#include "packaged_module.h"
#include "platform.h"
#include "rules_path.h"
#include "tool_cli/tool_cli.h"

namespace pelorin::scan_tool {

using tool_cli::kExitFailed;
using tool_cli::kExitOk;
using tool_cli::ToolError;

namespace {

const char kProgram[] = "pelorin-scan";

const char kDescription[] = "Scans each URL (or, with none, each line of standard input) with the\n"
                            "module and prints: result name, result code, URL, matched rule,\n"
                            "separated by tabs. The module reads PelorinLib.DAT from its own\n"
                            "directory; when it cannot, the data lines stay as the module answers\n"
                            "and standard error names the file.";

const char kFooter[] = "Exit status: 0 done; 1 the module cannot be loaded, a line of standard\n"
                       "input holds a NUL byte, or standard output cannot be written; 64 a bad\n"
                       "command line.";

// The defaults hold for whatever the command line leaves out. An empty urls means that standard
// input is read.
struct Options {
    std::string module = PackagedModulePath();
    bool load = false;
    std::vector<std::string> urls;
};

// An unlisted code gets a name of its own, and the row still shows its number beside it.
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

// The module and one scan object from its factory, given back in reverse.
class LoadedModule {
  public:
    // When a constructor throws, its destructor does not run, so each failure after loading must
    // unload the module itself. Once the constructor returns, m_scanner is not null, which the
    // destructor and Scanner rely on.
    explicit LoadedModule(const std::string& path) : m_module(PlatformLoadModule(path.c_str()))
    {
        if (m_module == nullptr) {
            throw ToolError(kExitFailed,
                            "cannot load module " + path + ": " + PlatformLoaderError());
        }
        // The only way to reach the factory from a host that loads at run time.
        m_factory = PlatformFindExport(m_module, PELORIN_FACTORY_NAME);
        if (m_factory == nullptr) {
            // Taken before unloading, since that call may replace the loader's last error.
            const std::string why = PlatformLoaderError();
            PlatformUnloadModule(m_module);
            throw ToolError(kExitFailed, path + " has no export " PELORIN_FACTORY_NAME ": " + why);
        }
        m_scanner = reinterpret_cast<PelorinFactoryFn>(m_factory)();
        if (m_scanner == nullptr) {
            PlatformUnloadModule(m_module);
            throw ToolError(kExitFailed, "the module could not create a scan object");
        }
    }
    ~LoadedModule()
    {
        // The object's code lives in the module, so it must be released while the module is still
        // loaded.
        m_scanner->Release();
        PlatformUnloadModule(m_module);
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    IPelorin& Scanner() { return *m_scanner; }

    // The rules file the module reads, by the module's own rule; empty when
    // its name cannot be had.
    std::string RulesPath() const
    {
        char path[kPlatformMaxPath];
        // MakeRulesPath works on the buffer that the first call filled, so the order matters and
        // both must succeed. The result is copied into a std::string before the local buffer goes.
        return PlatformLoadedModuleFileName(m_module, m_factory, path, sizeof(path)) &&
                       MakeRulesPath(path, sizeof(path))
                   ? path
                   : "";
    }

  private:
    void* m_module;
    void* m_factory = nullptr;
    IPelorin* m_scanner = nullptr;
};

// Says once, on standard error, that the module cannot read its rules file.
class NoRulesNotice {
  public:
    // Keeps references only, so the module and the stream must outlive the notice. In Scan it is
    // declared after the module and so is destroyed first.
    NoRulesNotice(const LoadedModule& module, std::ostream& err) : m_module(module), m_err(err) {}

    void Note(bool noRules)
    {
        // The rows of a long input can all lack rules, but only the first such answer gets past
        // this test.
        if (!noRules || m_given) {
            return;
        }
        m_given = true;
        const std::string path = m_module.RulesPath();
        if (path.empty()) {
            m_err << kProgram << ": the module cannot read its rules file " << kRulesFileName
                  << " (its own directory cannot be had)\n";
            return;
        }
        m_err << kProgram << ": the module cannot read its rules file " << path
              << "; 'pelorin-rules check \"" << path << "\"' tells why\n";
    }

  private:
    const LoadedModule& m_module;
    std::ostream& m_err;
    bool m_given = false;
};

int Scan(const Options& options, std::istream& in, std::ostream& out, std::ostream& err)
{
    LoadedModule module(options.module);
    IPelorin& scanner = module.Scanner();
    NoRulesNotice notice(module, err);
    // This comes before the first scan. A failed load does not stop the run: the URLs are still
    // scanned and a later notice is suppressed.
    if (options.load) {
        const bool loaded = scanner.LoadRules();
        out << "LoadRules\t" << (loaded ? "true" : "false") << "\n";
        notice.Note(!loaded);
    }
    const auto scan = [&](const std::string& url) {
        // GetMatchedRule is read after Scan in a separate statement, so that it belongs to this
        // URL.
        const int code = scanner.Scan(url.c_str());
        out << ResultName(code) << '\t' << code << '\t' << url << '\t' << scanner.GetMatchedRule()
            << '\n';
        notice.Note(code == SCAN_NO_RULES);
    };
    if (options.urls.empty()) {
        tool_cli::LineReader lines(in, "standard input");
        std::string url;
        // The output is tested first, so that no further line is read once a write has failed.
        // RunTool then reports the failure.
        while (out && lines.Next(url)) {
            scan(url);
        }
    }
    for (const std::string& url : options.urls) {
        scan(url);
    }
    // Scan results do not affect the status: phishing or missing rules still end in 0.
    return kExitOk;
}

} // namespace

int RunScanTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err)
{
    CLI::App app(kDescription, kProgram);
    tool_cli::SetConventions(app, kFooter);
    // The parser writes into this object and the lambda below reads it by reference, so it must
    // live until RunTool returns.
    Options options;
    app.add_option("--module", options.module,
                   std::string("the module file to load (default: the package's,\nat ") +
                       kModuleFromProgramDirectory + kPlatformModuleFileName +
                       " from this program)")
        ->type_name("PATH")
        ->check(tool_cli::NonEmpty());
    // Disabling the override makes --load=false a usage error.
    app.add_flag("--load", options.load, "call LoadRules first and print its answer")
        ->disable_flag_override();
    app.add_option("URL", options.urls, "the URLs; each line of standard input when none");
    return tool_cli::RunTool(app, args, out, err, [&]() { return Scan(options, in, out, err); });
}

} // namespace pelorin::scan_tool
