// Where the Linux module looks for its rules file: beside the name it was
// loaded by, made absolute when it was loaded, whatever directory the host
// moves to afterwards and wherever a symlink leads.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "PelorinLib.h"
#include "module_host.h"
#include "module_loader.h"
#include "test_support.h"

using namespace pelorin;

namespace {

namespace fs = std::filesystem;
using pelorin_test::RulesXml;
using pelorin_test::TempDir;
using pelorin_test::WriteFile;

// Puts into directory a rules file that blocks http://TAG.test/login, so
// that a scan tells which of several files the module read.
void WriteTaggedRules(const fs::path& directory, const std::string& tag)
{
    fs::create_directories(directory);
    WriteFile((directory / "PelorinLib.DAT").string(),
              RulesXml({}, {"http://" + tag + ".test/*"}, {}));
}

// Restores the working directory a test changed.
class WorkingDirectory {
  public:
    WorkingDirectory() : m_saved(fs::current_path()) {}
    ~WorkingDirectory() { fs::current_path(m_saved); }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

  private:
    fs::path m_saved;
};

TEST(ModuleLocation, IsTheNameItWasLoadedByMadeAbsoluteAtLoad)
{
    const struct {
        const char* what;
        const char* loadAs; // from the root, relative unless it starts with '/'
        bool changeDirectory;
        const char* reads;
    } cases[] = {
        {"absolute name", "/real/PelorinLib.so", false, "real"},
        {"relative name, then chdir", "real/PelorinLib.so", true, "real"},
        {"relative name with dots, then chdir", "./link/../real/PelorinLib.so", true, "real"},
        {"through a symlink", "/link/PelorinLib.so", false, "link"},
        {"through a symlink by a relative name, then chdir", "link/PelorinLib.so", true, "link"},
    };
    for (const auto& c : cases) {
        // root/real holds the module, root/link a symlink to it, each with a
        // rules file of its own; root/elsewhere mirrors both with a third.
        TempDir root;
        const fs::path real = root.Path() / "real";
        WriteTaggedRules(real, "real");
        fs::copy_file(pelorin_test::BuiltModulePath(), real / "PelorinLib.so");
        WriteTaggedRules(root.Path() / "link", "link");
        fs::create_symlink("../real/PelorinLib.so", root.Path() / "link" / "PelorinLib.so");
        WriteTaggedRules(root.Path() / "elsewhere" / "real", "elsewhere");
        WriteTaggedRules(root.Path() / "elsewhere" / "link", "elsewhere");

        WorkingDirectory saved;
        fs::current_path(root.Path());
        const std::string name = c.loadAs[0] == '/' ? root.Path().string() + c.loadAs : c.loadAs;
        void* module = PlatformLoadModule(name.c_str());
        ASSERT_NE(module, nullptr) << c.what << ": " << PlatformLoaderError();
        if (c.changeDirectory) {
            fs::current_path(root.Path() / "elsewhere");
        }
        auto factory =
            reinterpret_cast<PelorinFactoryFn>(PlatformFindExport(module, PELORIN_FACTORY_NAME));
        ASSERT_NE(factory, nullptr) << c.what;
        IPelorin* scanner = factory();
        ASSERT_NE(scanner, nullptr) << c.what;
        const std::string url = std::string("http://") + c.reads + ".test/login";
        EXPECT_EQ(scanner->Scan(url.c_str()), SCAN_PHISHING) << c.what;
        scanner->Release();
        PlatformUnloadModule(module);
    }
}

} // namespace
