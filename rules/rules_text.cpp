/*
 * Holds a rules file as one heap buffer, compares two such buffers byte for byte, and passes the
 * held bytes to the XML loader. RulesText::Read comes first; ParseRulesText then works from memory
 * and does not open the path again. The loader takes a FILE, so a temporary stream carries the
 * bytes to it.
 */
#include "rules_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "internal/rules_document.h"
#include "platform.h"

namespace pelorin {

namespace {

class FileCloser {
  public:
    // The stream must not be null, since fclose takes no null; both users check before building
    // one.
    explicit FileCloser(std::FILE* file) : m_file(file) {}
    ~FileCloser() { std::fclose(m_file); }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

  private:
    std::FILE* m_file;
};

} // namespace

bool RulesText::SameAs(const RulesText& other) const
{
    return Size() == other.Size() && std::memcmp(Data(), other.Data(), Size()) == 0;
}

void RulesText::Clear()
{
    std::free(m_data); // NOLINT(cppcoreguidelines-no-malloc)
    m_data = nullptr;
    m_size = 0;
}

RulesFileStatus RulesText::Read(const char* path)
{
    Clear();
    std::FILE* file = PlatformIsPlainFile(path) ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr) {
        return RULES_FILE_CANNOT_OPEN;
    }
    FileCloser closer(file);
    std::size_t capacity = 0;
    for (;;) {
        if (m_size == capacity) {
            // The block has one byte beyond capacity for the closing NUL: 65536 bytes of data get
            // 65537.
            capacity = capacity == 0 ? 65536 : capacity * 2;
            // NOLINTNEXTLINE(cppcoreguidelines-no-malloc)
            char* grown = static_cast<char*>(std::realloc(m_data, capacity + 1));
            // A failed realloc leaves the old block allocated and still in m_data, so Clear can
            // free it.
            if (grown == nullptr) {
                Clear();
                return RULES_FILE_CANNOT_READ;
            }
            m_data = grown;
        }
        const std::size_t got = std::fread(m_data + m_size, 1, capacity - m_size, file);
        m_size += got;
        if (got == 0) {
            break;
        }
    }
    if (std::ferror(file) != 0) {
        Clear();
        return RULES_FILE_CANNOT_READ;
    }
    if (m_size == 0) {
        Clear();
        return RULES_FILE_EMPTY;
    }
    m_data[m_size] = '\0';
    return RULES_FILE_PARSED;
}

RulesFileStatus ParseRulesText(const RulesText& text, TiXmlDocument& doc)
{
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        return RULES_FILE_CANNOT_READ;
    }
    FileCloser closer(file);
    // A stream needs repositioning between writing and reading; without the seek the loader would
    // start at the end.
    if (std::fwrite(text.Data(), 1, text.Size(), file) != text.Size() ||
        std::fseek(file, 0, SEEK_SET) != 0) {
        return RULES_FILE_CANNOT_READ;
    }
    return LoadRulesFile(file, doc);
}

} // namespace pelorin
