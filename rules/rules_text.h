// A rules file read whole, once: the bytes that are parsed and the bytes by
// which two loads are told to be of the same file.
#ifndef PELORIN_RULES_TEXT_H
#define PELORIN_RULES_TEXT_H

#include <cstddef>

#include "rules_file.h"

namespace pelorin {

class RulesText {
  public:
    RulesText() = default;
    ~RulesText() { Clear(); }
    RulesText(const RulesText&) = delete;
    RulesText& operator=(const RulesText&) = delete;

    // Size() bytes, then a NUL; "" while nothing is held.
    const char* Data() const { return m_data != nullptr ? m_data : ""; }
    std::size_t Size() const { return m_size; }
    bool SameAs(const RulesText& other) const;
    void Clear();

    // Reads the file at path into this text, replacing what it held:
    // RULES_FILE_PARSED once read, and on failure the text holds nothing.
    RulesFileStatus Read(const char* path);

  private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace pelorin

#endif // PELORIN_RULES_TEXT_H
