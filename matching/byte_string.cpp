// ByteString: growth and copies that report a short memory by value.
#include "byte_string.h"

#include <cstring>

namespace pelorin {

// Each change reserves room first, then writes the bytes, then lets Terminate set the count and
// the NUL, so a failed Reserve returns before a held byte is touched.
bool ByteString::Reserve(std::size_t length)
{
    std::size_t bytes = 0;
    return AddSizes(length, 1, bytes) && m_bytes.Reserve(bytes);
}

void ByteString::Terminate(std::size_t length)
{
    m_bytes.SetCount(length + 1);
    m_bytes[length] = '\0';
}

bool ByteString::Assign(const char* text, std::size_t length)
{
    if (!Reserve(length)) {
        return false;
    }
    // A zero length skips the copy, so text may then be null.
    if (length != 0) {
        std::memcpy(m_bytes.Data(), text, length);
    }
    Terminate(length);
    return true;
}

bool ByteString::Assign(const char* text)
{
    return Assign(text, std::strlen(text));
}

bool ByteString::Insert(std::size_t at, const char* text, std::size_t length)
{
    const std::size_t held = Length();
    std::size_t total = 0;
    if (!AddSizes(held, length, total) || !Reserve(total)) {
        return false;
    }
    if (length != 0) {
        // The tail moves first, by memmove as its old and new places can overlap: putting "ab" at
        // 1 in "xyz" shifts "yz" from 1 to 3.
        std::memmove(m_bytes.Data() + at + length, m_bytes.Data() + at, held - at);
        std::memcpy(m_bytes.Data() + at, text, length);
    }
    Terminate(total);
    return true;
}

} // namespace pelorin
