/*
 * Runs the built module from a copy and hands out scanners made by that copy's factory. The
 * constructor copies, loads and looks up the factory; a failed load or lookup is recorded as a
 * test failure and leaves a null pointer, which Create and the destructor check for. Scanners must
 * be released before their ModuleHost is destroyed, because unloading takes their code away.
 */
#include "module_host.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "module_loader.h"

using namespace pelorin;

namespace pelorin_test {

const char* BuiltModulePath()
{
    return PELORIN_MODULE_FILE;
}

// m_directory is built from m_temp, so m_temp has to stay declared before it.
ModuleHost::ModuleHost(const std::string& directory, const std::string& fileName)
    : m_directory(directory.empty() ? m_temp.Path().string() : directory)
{
    const std::filesystem::path copy =
        std::filesystem::path(m_directory) /
        (fileName.empty() ? std::filesystem::path(BuiltModulePath()).filename()
                          : std::filesystem::path(fileName));
    // copy_file throws when the target exists, so two hosts cannot share both directory and file
    // name.
    std::filesystem::copy_file(BuiltModulePath(), copy);
    m_module = PlatformLoadModule(copy.string().c_str());
    EXPECT_NE(m_module, nullptr) << PlatformLoaderError();
    if (m_module != nullptr) {
        m_factory =
            reinterpret_cast<PelorinFactoryFn>(PlatformFindExport(m_module, PELORIN_FACTORY_NAME));
        EXPECT_NE(m_factory, nullptr) << PlatformLoaderError();
    }
}

ModuleHost::~ModuleHost()
{
    if (m_module != nullptr) {
        PlatformUnloadModule(m_module);
    }
}

IPelorin* ModuleHost::Create()
{
    IPelorin* scanner = m_factory != nullptr ? m_factory() : nullptr;
    EXPECT_NE(scanner, nullptr);
    return scanner;
}

std::string ModuleHost::RulesPath() const
{
    return (std::filesystem::path(m_directory) / "PelorinLib.DAT").string();
}

void ModuleHost::WriteRules(const std::string& content)
{
    WriteFile(RulesPath(), content);
}

void ExpectNoRulesRead(const std::string& directory, const std::string& fileName)
{
    ModuleHost host(directory, fileName);
    IPelorin* scanner = host.Create();
    ASSERT_NE(scanner, nullptr);
    EXPECT_FALSE(scanner->LoadRules());
    EXPECT_FALSE(scanner->LoadRules());
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(scanner->Scan("http://anything.test/"), SCAN_NO_RULES);
        EXPECT_STREQ(scanner->GetMatchedRule(), "");
    }
    scanner->Release();
}

} // namespace pelorin_test
