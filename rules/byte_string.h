// A growable byte string that reports allocation failure instead of throwing.
#ifndef PELORIN_BYTE_STRING_H
#define PELORIN_BYTE_STRING_H

#include <cstddef>

class ByteString {
  public:
    ByteString() = default;
    ~ByteString();
    ByteString(const ByteString&) = delete;
    ByteString& operator=(const ByteString&) = delete;

    // Each returns false, leaving the string as it was, when memory is short.
    bool Assign(const char* text, std::size_t length);
    bool Assign(const char* text);
    bool Append(const char* text, std::size_t length);
    bool Append(char c) { return Append(&c, 1); }
    bool Prepend(const char* text, std::size_t length);

    void Clear();

    // Always NUL-terminated; "" while nothing is held.
    const char* CStr() const { return m_data != nullptr ? m_data : ""; }
    std::size_t Length() const { return m_length; }
    bool EndsWith(char c) const { return m_length != 0 && m_data[m_length - 1] == c; }

  private:
    bool Reserve(std::size_t length);

    char* m_data = nullptr;
    std::size_t m_length = 0;
    std::size_t m_capacity = 0;
};

#endif // PELORIN_BYTE_STRING_H
