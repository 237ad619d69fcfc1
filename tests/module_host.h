// A host's view of the module for the tests: a private copy of the built
// module in a temporary directory, loaded at run time and reached only
// through the public header, with its rules file beside it.
#ifndef PELORIN_MODULE_HOST_H
#define PELORIN_MODULE_HOST_H

#include <string>

#include "PelorinLib.h"
#include "test_support.h"

namespace pelorin_test {

class ModuleHost {
  public:
    // Copies the module into directory (a fresh TempDir of its own when
    // empty) under fileName (the built module's own name when empty) and
    // loads it; gtest assertions fail when that does not work.
    explicit ModuleHost(const std::string& directory = "", const std::string& fileName = "");
    ~ModuleHost();
    ModuleHost(const ModuleHost&) = delete;
    ModuleHost& operator=(const ModuleHost&) = delete;

    // A new scan object from the factory; never null in a passing test.
    IPelorin* Create();
    // The module's factory itself, for tests in which null is an answer.
    PelorinFactoryFn Factory() const { return m_factory; }
    void WriteRules(const std::string& content);
    std::string RulesPath() const;
    const std::string& Directory() const { return m_directory; }

  private:
    TempDir m_temp;
    std::string m_directory;
    void* m_module = nullptr;
    PelorinFactoryFn m_factory = nullptr;
};

// The path of the module as built, from the build system.
const char* BuiltModulePath();

// Loads the module from directory (as fileName) and expects it to read no
// rules file and say so at every attempt, as when its rules file's path
// cannot be built: LoadRules answers false and every scan SCAN_NO_RULES with
// an empty buffer.
void ExpectNoRulesRead(const std::string& directory, const std::string& fileName = "");

} // namespace pelorin_test

#endif // PELORIN_MODULE_HOST_H
