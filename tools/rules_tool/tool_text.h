// Text helpers of pelorin-rules: reading files and lines, and writing bytes
// for a terminal, for JSON and for an XML attribute.
#ifndef PELORIN_TOOL_TEXT_H
#define PELORIN_TOOL_TEXT_H

#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelorin::rules_tool {

// Exit statuses of every command.
constexpr int kExitOk = 0;
constexpr int kExitLost = 1;       // check: entries lost; build: an input refused
constexpr int kExitUnreadable = 2; // a file cannot be read or written
constexpr int kExitUsage = 64;     // a bad command line

// A failure that ends a command with status and message.
class ToolError : public std::runtime_error {
  public:
    ToolError(int status, const std::string& message)
        : std::runtime_error(message), m_status(status)
    {
    }
    int Status() const { return m_status; }

  private:
    int m_status;
};

// The whole content of the file at path, bytes as they are. ToolError with
// kExitUnreadable, saying why, when it is missing, a directory or unreadable.
std::string ReadWholeFile(const std::string& path);

// Why the file at path cannot be read, from what the system says about it
// (call right after a failed fopen, while errno still tells).
std::string WhyUnreadable(const std::string& path);

// Splits text into lines: each ends at a LF, and a CR right before that LF,
// or at the end of the text, goes with the line's end. A last line without
// LF counts; nothing follows a final LF. ToolError with kExitLost names the
// (1-based) line of a NUL byte, which no entry or URL can hold.
std::vector<std::string> SplitLines(const std::string& text, const std::string& source);

// Every line of stream, as SplitLines makes them.
std::vector<std::string> ReadLines(std::istream& stream, const std::string& source);

// bytes for a terminal: control bytes as \t, \n, \r or \xHH, a backslash as
// \\, everything else (bytes from 0x80 up included) as it is.
std::string Printable(const std::string& bytes);

// bytes as a JSON string with its quotes. Bytes from 0x80 up become \u0080
// to \u00FF, one per byte, so a script gets the exact bytes back by encoding
// the string as Latin-1.
std::string JsonString(const std::string& bytes);

// bytes for a double-quoted attribute value that TinyXML gives back exactly
// in a document declared ISO-8859-1: & < > " as entity references, and every
// byte outside 0x20 to 0x7E as a character reference, since TinyXML turns a
// CR into a LF and would read bytes from 0x80 up as UTF-8 without that
// declaration.
std::string XmlAttributeValue(const std::string& bytes);

} // namespace pelorin::rules_tool

#endif // PELORIN_TOOL_TEXT_H
