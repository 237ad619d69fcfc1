// Text helpers of pelorin-rules: reading files and lines, and writing bytes
// for a terminal, for JSON and for an XML attribute.
#ifndef PELORIN_TOOL_TEXT_H
#define PELORIN_TOOL_TEXT_H

#include <cstdint>
#include <istream>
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
