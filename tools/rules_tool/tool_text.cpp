/*
 * Moves text between files, standard input and memory, and escapes bytes for a terminal, JSON or
 * XML. Failures to read or write surface as ToolError, and many of the messages take their reason
 * from errno through WhyUnreadable, which must therefore run before anything else disturbs it.
 * DraftFile replaces a file by way of a draft and a rename, while InputFile gives standard input a
 * path by copying it to a TemporaryFile.
 */
#include "tool_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "file_replace.h"
#include "platform.h"

namespace pelorin::rules_tool {

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

std::string Hex(unsigned char byte)
{
    // High half first: 0x1F gives "1F".
    return std::string{kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]};
}

// The file at path opened to be replaced.
std::ofstream OpenToWrite(const std::string& path)
{
    // A stream need not set errno when opening fails; with 0 here, WhyUnreadable uses its general
    // wording instead of an older error.
    errno = 0;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        throw ToolError(kExitUnreadable, path + ": cannot be written: " + WhyUnreadable(path));
    }
    return file;
}

// Closes file; ToolError when a write failed.
void FinishWriting(std::ofstream& file, const std::string& path)
{
    // Closing flushes the buffer, so a failed write may show only now; the stream's state has to
    // be tested after it.
    file.close();
    if (!file) {
        throw ToolError(kExitUnreadable, path + ": cannot be written");
    }
}

} // namespace

std::string ByteSize(std::uint64_t bytes)
{
    if (bytes < 1024) {
        return std::to_string(bytes) + " bytes";
    }
    static const char* const kUnits[] = {"KB", "MB", "GB"};
    double size = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    // Stops at GB, so larger sizes grow in that unit: 1536 bytes give "1.5 KB", and 5 * 1024 GB
    // give "5120.0 GB".
    for (; size >= 1024 && unit + 1 < 3; ++unit) {
        size /= 1024;
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f %s", size, kUnits[unit]);
    return text;
}

std::string WhyUnreadable(const std::string& path)
{
    // Saved first, because the status call below may overwrite errno.
    const int saved = errno;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        return "no such file";
    }
    if (status.type() == std::filesystem::file_type::directory) {
        return "is a directory";
    }
    if (status.type() != std::filesystem::file_type::regular) {
        return "not an ordinary file (a FIFO, a socket or a device)";
    }
    return saved != 0 ? std::strerror(saved) : "cannot be read";
}

std::string ReadWholeFile(const std::string& path)
{
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    std::string content;
    // A directory opens on some systems and then reads as nothing.
    std::error_code error;
    if (file && !std::filesystem::is_directory(path, error)) {
        // These iterators read the stream buffer directly, so reaching the end sets no failbit and
        // an empty file yields an empty string, not an error.
        content.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    if (!file || file.bad() || std::filesystem::is_directory(path, error)) {
        throw ToolError(kExitUnreadable, path + ": " + WhyUnreadable(path));
    }
    return content;
}

std::ifstream OpenToRead(const std::string& path)
{
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    std::error_code error;
    if (!file || std::filesystem::is_directory(path, error)) {
        throw ToolError(kExitUnreadable, path + ": " + WhyUnreadable(path));
    }
    return file;
}

// m_draft is declared before m_file and so is ready when OpenToWrite uses it. The file at path
// itself is not touched until Commit.
DraftFile::DraftFile(const std::string& path)
    : m_path(path), m_draft(path + ".new"), m_file(OpenToWrite(m_draft))
{
}

DraftFile::~DraftFile()
{
    // Also runs after a Commit that threw, since the flag is set last. The file is closed first
    // because Windows may refuse to remove an open one.
    if (!m_committed) {
        m_file.close();
        PlatformRemoveFile(m_draft.c_str());
    }
}

void DraftFile::Commit()
{
    // The draft must be complete and closed before the rename, or a truncated file could replace
    // the good one.
    FinishWriting(m_file, m_path);
    std::error_code error;
    std::filesystem::rename(m_draft, m_path, error);
    if (error) {
        throw ToolError(kExitUnreadable, m_path + ": cannot be written: " + error.message());
    }
    m_committed = true;
}

std::string ReadInput(const std::string& path, std::istream& in)
{
    if (path != kStandardStream) {
        return ReadWholeFile(path);
    }
    std::string content(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
    if (in.bad()) {
        throw ToolError(kExitUnreadable, std::string(kStandardInputName) + ": read error");
    }
    return content;
}

std::string InputName(const std::string& path)
{
    return path == kStandardStream ? kStandardInputName : path;
}

TemporaryFile::TemporaryFile()
{
    std::error_code error;
    const std::filesystem::path directory = std::filesystem::temp_directory_path(error);
    unsigned char random[4] = {};
    PlatformRandomBytes(random, sizeof(random));
    char name[32];
    std::snprintf(name, sizeof(name), "pelorin-rules-%02x%02x%02x%02x", random[0], random[1],
                  random[2], random[3]);
    // Only a name is made here; the file appears when an owner of the object writes to Path().
    m_path = (directory / name).string();
}

TemporaryFile::~TemporaryFile()
{
    PlatformRemoveFile(m_path.c_str());
}

InputFile::InputFile(const std::string& argument, std::istream& in) : m_path(argument)
{
    if (argument != kStandardStream) {
        return;
    }
    const std::string bytes = ReadInput(argument, in);
    // Set before the write, so that if the write fails and the constructor throws, destroying this
    // member removes a partial copy. From here on Path() and Name() speak of the copy and of
    // standard input.
    m_copy = std::make_unique<TemporaryFile>();
    unsigned long code = 0;
    if (!PlatformWriteNewFile(m_copy->Path().c_str(), bytes.data(), bytes.size(), &code)) {
        throw ToolError(kExitUnreadable, std::string(kStandardInputName) +
                                             ": cannot be copied to a temporary file (" +
                                             m_copy->Path() + ")");
    }
}

void OneStandardInput(const std::vector<std::string>& arguments)
{
    std::size_t count = 0;
    for (const std::string& argument : arguments) {
        count += argument == kStandardStream ? 1U : 0U;
    }
    if (count > 1) {
        throw ToolError(kExitUsage, "only one file argument can be - (standard input)");
    }
}

std::vector<std::string> SplitLines(const std::string& text, const std::string& source)
{
    std::istringstream stream(text);
    return ReadLines(stream, source);
}

void WriteText(const std::string& text, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        throw ToolError(kExitUnreadable, path + ": cannot be written: " + WhyUnreadable(path));
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose stands first so that the file is closed even after a short write; it also reports
    // errors from the final flush.
    if (std::fclose(file) != 0 || !written) {
        throw ToolError(kExitUnreadable, path + ": cannot be written");
    }
}

std::vector<std::string> TextLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // "a\r\n\nb" gives "a", "" and "b". A final newline adds no empty line, and empty text gives
    // no lines.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos) {
            end = text.size();
        }
        // The end > start test keeps an empty line from looking at the byte before its own start.
        if (end > start && text[end - 1] == '\r') {
            --end;
        }
        lines.push_back(text.substr(start, end - start));
        start = next;
    }
    return lines;
}

std::vector<std::string> ReadLines(std::istream& stream, const std::string& source)
{
    tool_cli::LineReader reader(stream, source);
    std::vector<std::string> lines;
    std::string line;
    while (reader.Next(line)) {
        lines.push_back(line);
    }
    return lines;
}

std::string Printable(const std::string& bytes)
{
    std::string out;
    for (char c : bytes) {
        // char may be signed, and then bytes from 0x80 up would be negative and pass the test for
        // control bytes below.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\\') {
            // Doubled so that a backslash followed by n in the input stays distinct from an
            // escaped newline.
            out += "\\\\";
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\x" + Hex(byte);
        } else {
            out += c;
        }
    }
    return out;
}

Json JsonBytes(const std::string& bytes)
{
    std::string utf8;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            // Two-byte UTF-8 for code points 0x80 to 0xFF: 0xE9 becomes 0xC3 0xA9. The result is
            // valid UTF-8 whatever the input, which dump needs, as it throws on invalid sequences
            // by default.
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

void WriteJsonLine(const Json& value, std::ostream& out)
{
    // Indent -1 keeps the value on one line, and the last argument escapes all that is not ASCII.
    out << value.dump(-1, ' ', true) << "\n";
}

std::string XmlAttributeValue(const std::string& bytes)
{
    std::string out;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            // 0xE9 becomes "&#xE9;". A single quote passes unchanged, which is why the value must
            // stand in double quotes.
            if (byte < 0x20 || byte > 0x7E) {
                out += "&#x" + Hex(byte) + ";";
            } else {
                out += c;
            }
        }
    }
    return out;
}

} // namespace pelorin::rules_tool
