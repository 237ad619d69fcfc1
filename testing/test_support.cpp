/*
 * Gives tests their files and inputs: a directory that lives as long as its object, files of a
 * chosen content, size or path length, rules XML, and strings to try. Both rules builders go
 * through AppendList, which escapes each value. Creating something that fails throws, while the
 * clean-up ignores errors.
 */
#include "test_support.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>
#endif

namespace pelorin_test {

TempDir::TempDir()
{
    // Shared by the process's objects, so two made at the same clock reading, even on different
    // threads, still get different names.
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate =
            base / ("pelorin-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        std::error_code error;
        // False without an error when the directory already exists, so a taken name leads to
        // another attempt, not to a shared directory.
        if (std::filesystem::create_directory(candidate, error)) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir()
{
    std::error_code error;
    // A test may have taken rights away from the directory, which could stop the removal below.
    // The error_code forms keep both calls from throwing out of the destructor.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(m_path, error);
}

void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

void WriteSparse(const std::string& path, const std::string& head, std::uintmax_t size)
{
    // Written first, as the extension keeps the bytes already there; a size below head's length
    // would cut head short.
    WriteFile(path, head);
#ifdef _WIN32
    // mingw's ftruncate, under std::filesystem::resize_file, refuses to grow
    // a file past the volume's free space, as if every byte were written.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot open " + path);
    }
    DWORD returned = 0;
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    // Marked sparse before the end moves, so that the new range needs no disk space. The first
    // call to fail skips the others, and the handle is closed before the throw.
    const bool extended =
        DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr) != 0 &&
        SetFilePointerEx(file, end, nullptr, FILE_BEGIN) != 0 && SetEndOfFile(file) != 0;
    CloseHandle(file);
    if (!extended) {
        throw std::runtime_error("cannot extend " + path);
    }
#else
    std::filesystem::resize_file(path, size);
#endif
}

std::filesystem::path MakeDeepDirectory(const std::filesystem::path& root, std::size_t length)
{
    std::filesystem::path deep = root;
    // Each round adds a separator and at most 200 characters, within the usual 255 limit on one
    // name. From a root of 20 to a length of 300: 200 characters give 221, then 78 give 300.
    while (deep.string().size() + 1 < length) {
        const std::size_t room = length - deep.string().size() - 1;
        deep /= std::string(room < 200 ? room : 200, 'd');
    }
    // Checked before a directory is created, so a length that cannot be met leaves nothing on
    // disk.
    if (deep.string().size() != length) {
        throw std::runtime_error("cannot make a path of that length under " + root.string());
    }
    std::filesystem::create_directories(deep);
    return deep;
}

std::string XmlEscape(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        // One pass over the input, so the "&" of an inserted entity is not escaped again: "a<b"
        // becomes "a&lt;b".
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

static void AppendList(std::string& xml, const char* name, const std::vector<ListEntry>& entries)
{
    xml += "  <";
    xml += name;
    xml += ">\n";
    for (const ListEntry& entry : entries) {
        xml += std::string("    <Item ") + (entry.host ? "Host" : "Key") + "=\"" +
               XmlEscape(entry.value) + "\"/>\n";
    }
    xml += "  </";
    xml += name;
    xml += ">\n";
}

static std::vector<ListEntry> Keys(const std::vector<std::string>& entries)
{
    std::vector<ListEntry> keys;
    keys.reserve(entries.size());
    for (const std::string& entry : entries) {
        keys.push_back(ListEntry{entry, false});
    }
    return keys;
}

std::string RulesXml(const std::vector<std::string>& allow, const std::vector<std::string>& block,
                     const std::vector<std::string>& sensitive)
{
    return RulesXmlWithHosts(Keys(allow), Keys(block), sensitive);
}

std::string RulesXmlWithHosts(const std::vector<ListEntry>& allow,
                              const std::vector<ListEntry>& block,
                              const std::vector<std::string>& sensitive)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<Rules>\n";
    AppendList(xml, "WriteList", allow);
    AppendList(xml, "BlackList", block);
    AppendList(xml, "SensitivityList", Keys(sensitive));
    xml += "</Rules>\n";
    return xml;
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::vector<std::string> AllStrings(const std::string& alphabet, std::size_t most)
{
    std::vector<std::string> strings{""};
    // The vector is also the work queue: strings appended here are extended in their turn,
    // shortest first. It is walked by index because push_back may move the elements. Those of full
    // length are not extended, which ends the loop: "ab" with most 2 gives 1 + 2 + 4 = 7 strings.
    for (std::size_t from = 0; from < strings.size(); ++from) {
        if (strings[from].size() == most) {
            continue;
        }
        for (char c : alphabet) {
            strings.push_back(strings[from] + c);
        }
    }
    return strings;
}

} // namespace pelorin_test
