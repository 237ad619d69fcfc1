/*
 * Keeps the text in one heap block: Assign, Append and Prepend first get room from Reserve, then
 * copy and write the closing NUL, so a failed growth returns before anything changes.
 */
#include "byte_string.h"

#include <cstdlib>
#include <cstring>

// malloc and realloc report failure by value, which the module boundary needs.

ByteString::~ByteString()
{
    std::free(m_data);
}

bool ByteString::Reserve(std::size_t length)
{
    if (length < m_capacity) {
        return true;
    }
    std::size_t capacity = m_capacity < 16 ? 16 : m_capacity;
    // Stays above length to leave a byte for the NUL: from empty, length 15 gets 16 bytes, length
    // 16 gets 32.
    while (capacity <= length) {
        capacity *= 2;
    }
    // On failure realloc leaves the old block valid, so m_data must keep pointing to it.
    char* data = static_cast<char*>(std::realloc(m_data, capacity));
    if (data == nullptr) {
        return false;
    }
    m_data = data;
    m_capacity = capacity;
    return true;
}

bool ByteString::Assign(const char* text, std::size_t length)
{
    if (!Reserve(length)) {
        return false;
    }
    std::memmove(m_data, text, length);
    m_length = length;
    m_data[m_length] = '\0';
    return true;
}

bool ByteString::Assign(const char* text)
{
    return Assign(text, std::strlen(text));
}

bool ByteString::Append(const char* text, std::size_t length)
{
    if (!Reserve(m_length + length)) {
        return false;
    }
    std::memcpy(m_data + m_length, text, length);
    m_length += length;
    m_data[m_length] = '\0';
    return true;
}

bool ByteString::Prepend(const char* text, std::size_t length)
{
    if (!Reserve(m_length + length)) {
        return false;
    }
    // Moves the old bytes before the front is overwritten; the ranges can overlap, hence memmove.
    std::memmove(m_data + length, m_data, m_length);
    std::memcpy(m_data, text, length);
    m_length += length;
    m_data[m_length] = '\0';
    return true;
}

void ByteString::Clear()
{
    std::free(m_data);
    // Null lets a later Reserve allocate afresh and the destructor free nothing.
    m_data = nullptr;
    m_length = 0;
    m_capacity = 0;
}
