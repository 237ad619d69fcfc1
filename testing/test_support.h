// Fixtures shared by the tests: temporary directories and rules files.
#ifndef PELORIN_TEST_SUPPORT_H
#define PELORIN_TEST_SUPPORT_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pelorin_test {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

  private:
    std::filesystem::path m_path;
};

void WriteFile(const std::string& path, const std::string& content);

// A file that holds head at its start and states size bytes, with no disk
// behind the rest.
void WriteSparse(const std::string& path, const std::string& head, std::uintmax_t size);

// Creates under root a chain of directories whose path is exactly length
// characters long (more than root's, plus one), and returns that path.
std::filesystem::path MakeDeepDirectory(const std::filesystem::path& root, std::size_t length);

// Escapes text for use inside a double-quoted XML attribute value.
std::string XmlEscape(const std::string& text);

// A rules file with the three lists, each entry an element carrying "Key".
std::string RulesXml(const std::vector<std::string>& allow, const std::vector<std::string>& block,
                     const std::vector<std::string>& sensitive);

// An allow or block entry: a pattern ("Key") or a host entry ("Host").
struct ListEntry {
    std::string value;
    bool host = false;
};

// The same with host entries among the allow and block entries.
std::string RulesXmlWithHosts(const std::vector<ListEntry>& allow,
                              const std::vector<ListEntry>& block,
                              const std::vector<std::string>& sensitive);

// The entries of a list (a RuleList, say) as strings, in list order.
template <typename List> std::vector<std::string> Entries(const List& list)
{
    return {list.begin(), list.end()};
}

// The lines of a text file that are not empty, in order; none when it cannot be read.
std::vector<std::string> ReadLines(const std::string& path);

// Every string over alphabet of up to most bytes, the empty one first: for
// exhaustive checks over a tiny alphabet.
std::vector<std::string> AllStrings(const std::string& alphabet, std::size_t most);

} // namespace pelorin_test

#endif // PELORIN_TEST_SUPPORT_H
