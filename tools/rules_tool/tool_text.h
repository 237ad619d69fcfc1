// Text helpers of pelorin-rules: reading files and lines, and writing bytes
// for a terminal, for JSON and for an XML attribute.
#ifndef PELORIN_TOOL_TEXT_H
#define PELORIN_TOOL_TEXT_H

#include <cstdint>
#include <fstream>
#include <istream>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "tool_cli/tool_cli.h"

namespace pelorin::rules_tool {

using tool_cli::kExitOk;
using tool_cli::kExitUnreadable;
using tool_cli::kExitUsage;
using tool_cli::ToolError;
constexpr int kExitLost = tool_cli::kExitFailed; // check: entries lost; build: an input refused

using Json = nlohmann::ordered_json;

// The version of every JSON object the commands print; it changes when a
// field changes meaning or goes, not when one is added.
constexpr int kJsonSchemaVersion = 1;

// The file argument that stands for standard input, or for standard output
// where a command writes one file.
constexpr char kStandardStream[] = "-";
// How messages name standard input.
constexpr char kStandardInputName[] = "standard input";

// The file at path opened to read, bytes as they are; ToolError as
// ReadWholeFile says.
std::ifstream OpenToRead(const std::string& path);

// A file written beside path (PATH.new) and renamed over it by Commit, so
// that a failure half way leaves path as it was; without Commit the draft
// goes with the object. ToolError with kExitUnreadable when it cannot be
// written or renamed.
class DraftFile {
  public:
    explicit DraftFile(const std::string& path);
    ~DraftFile();
    DraftFile(const DraftFile&) = delete;
    DraftFile& operator=(const DraftFile&) = delete;

    std::ostream& Stream() { return m_file; }
    void Commit();

  private:
    std::string m_path;
    std::string m_draft;
    std::ofstream m_file;
    bool m_committed = false;
};

// ReadWholeFile, or all of in for "-".
std::string ReadInput(const std::string& path, std::istream& in);
// How messages name the input path: "standard input" for "-".
std::string InputName(const std::string& path);

// A name for a new file in the system's temporary directory, removed (if
// it was made) when the object goes.
class TemporaryFile {
  public:
    TemporaryFile();
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& Path() const { return m_path; }

  private:
    std::string m_path;
};

// A file argument that the module's own reader opens by its path: the file
// itself, or for "-" standard input, copied to a temporary file.
class InputFile {
  public:
    InputFile(const std::string& argument, std::istream& in);

    // What to open.
    const std::string& Path() const { return m_copy ? m_copy->Path() : m_path; }
    // What messages call it.
    std::string Name() const { return m_copy ? kStandardInputName : m_path; }

  private:
    std::string m_path;
    std::unique_ptr<TemporaryFile> m_copy;
};

// Refuses a command line on which more than one of arguments is "-": only
// one argument can read standard input.
void OneStandardInput(const std::vector<std::string>& arguments);

// The whole content of the file at path, bytes as they are. ToolError with
// kExitUnreadable, saying why, when it is missing, a directory or unreadable.
std::string ReadWholeFile(const std::string& path);

// Why the file at path cannot be read, from what the system says about it
// (call right after a failed fopen, while errno still tells).
std::string WhyUnreadable(const std::string& path);

// Writes text to the file at path, replacing it. ToolError with
// kExitUnreadable when it cannot be written.
void WriteText(const std::string& text, const std::string& path);

// Splits text into lines as tool_cli::LineReader reads them: a line
// holding a NUL byte is refused with ToolError (kExitLost).
std::vector<std::string> SplitLines(const std::string& text, const std::string& source);
// The same lines, NUL bytes kept, for a reader that reports such a line
// and goes on.
std::vector<std::string> TextLines(const std::string& text);

// Every line of stream, as SplitLines makes them.
std::vector<std::string> ReadLines(std::istream& stream, const std::string& source);

// bytes as "850 bytes", "12.3 KB", "45.6 MB" or "1.0 GB" (units of 1024).
std::string ByteSize(std::uint64_t bytes);

// bytes for a terminal: control bytes as \t, \n, \r or \xHH, a backslash as
// \\, everything else (bytes from 0x80 up included) as it is.
std::string Printable(const std::string& bytes);

// bytes as a JSON string, each byte the character of that code point, so
// that a script gets the exact bytes back by encoding the string as
// Latin-1: written with WriteJsonLine, bytes from 0x80 up become \u0080 to
// \u00ff.
Json JsonBytes(const std::string& bytes);

// value on one line, ASCII only.
void WriteJsonLine(const Json& value, std::ostream& out);

// bytes for a double-quoted attribute value that TinyXML gives back exactly
// in a document declared ISO-8859-1: & < > " as entity references, and every
// byte outside 0x20 to 0x7E as a character reference, since TinyXML turns a
// CR into a LF and would read bytes from 0x80 up as UTF-8 without that
// declaration.
std::string XmlAttributeValue(const std::string& bytes);

} // namespace pelorin::rules_tool

#endif // PELORIN_TOOL_TEXT_H
