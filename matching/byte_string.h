// A growable byte string that reports allocation failure instead of throwing.
#ifndef PELORIN_BYTE_STRING_H
#define PELORIN_BYTE_STRING_H

#include <cstddef>

#include "pod_array.h"

namespace pelorin {

class ByteString {
  public:
    ByteString() = default;
    ~ByteString() = default;
    ByteString(const ByteString&) = delete;
    ByteString& operator=(const ByteString&) = delete;

    // Each returns false, leaving the string as it was, when memory is short
    // or the length cannot be represented. text does not lie inside this
    // string.
    bool Assign(const char* text, std::size_t length);
    bool Assign(const char* text);
    bool Append(const char* text, std::size_t length) { return Insert(Length(), text, length); }
    bool Append(char c) { return Append(&c, 1); }
    bool Prepend(const char* text, std::size_t length) { return Insert(0, text, length); }

    void Clear() { m_bytes.Clear(); }

    // Always NUL-terminated; "" while nothing is held.
    const char* CStr() const { return m_bytes.Count() != 0 ? m_bytes.Data() : ""; }
    std::size_t Length() const { return m_bytes.Count() != 0 ? m_bytes.Count() - 1 : 0; }
    bool EndsWith(char c) const { return Length() != 0 && m_bytes[Length() - 1] == c; }

  private:
    // Puts length bytes of text at position at (at most Length()).
    bool Insert(std::size_t at, const char* text, std::size_t length);
    // Room for length bytes and the NUL after them.
    bool Reserve(std::size_t length);
    void Terminate(std::size_t length);

    PodArray<char> m_bytes; // the bytes and their NUL; empty while nothing is held
};

} // namespace pelorin

#endif // PELORIN_BYTE_STRING_H
