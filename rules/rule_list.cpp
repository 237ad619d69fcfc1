/*
 * Keeps strings back to back in one block and the start of each in a second, so a length follows
 * from the next start. Append grows both blocks before it writes anything, and Clear frees them
 * and returns the list to its first state.
 */
#include "rule_list.h"

#include <cstdlib>
#include <cstring>

// realloc reports failure by value, which the module boundary needs.

RuleList::~RuleList()
{
    Clear();
}

// Grows block to hold at least needed elements of size bytes; false when the
// size cannot be represented or memory is short.
static bool Grow(void** block, std::size_t* capacity, std::size_t needed, std::size_t size)
{
    if (needed <= *capacity) {
        return true;
    }
    std::size_t grown = *capacity < 64 ? 64 : *capacity;
    while (grown < needed) {
        if (grown > static_cast<std::size_t>(-1) / 2) {
            return false;
        }
        grown *= 2;
    }
    if (grown > static_cast<std::size_t>(-1) / size) {
        return false;
    }
    void* resized = std::realloc(*block, grown * size);
    if (resized == nullptr) {
        return false;
    }
    *block = resized;
    *capacity = grown;
    return true;
}

bool RuleList::Append(const char* entry)
{
    const std::size_t length = std::strlen(entry);
    // The test is >= rather than > so that the NUL fits too: length + 1 cannot wrap below.
    if (length >= static_cast<std::size_t>(-1) - m_textUsed) {
        return false;
    }
    void* text = m_text;
    void* offsets = m_offsets;
    const bool grown = Grow(&text, &m_textCapacity, m_textUsed + length + 1, 1);
    // Growing may have moved the text, so its new address is kept even if the offsets then fail to
    // grow.
    m_text = static_cast<char*>(text);
    if (!grown || !Grow(&offsets, &m_offsetCapacity, m_count + 1, sizeof(std::size_t))) {
        return false;
    }
    m_offsets = static_cast<std::size_t*>(offsets);
    std::memcpy(m_text + m_textUsed, entry, length + 1);
    m_offsets[m_count++] = m_textUsed;
    m_textUsed += length + 1;
    return true;
}

std::size_t RuleList::LengthAt(std::size_t index) const
{
    // Needs index < Count(). For "ab" and "c" the offsets are 0 and 3 with 5 bytes used, giving 3
    // - 0 - 1 = 2 and 5 - 3 - 1 = 1.
    const std::size_t end = index + 1 < m_count ? m_offsets[index + 1] : m_textUsed;
    return end - m_offsets[index] - 1;
}

void RuleList::Clear()
{
    std::free(m_text);
    std::free(m_offsets);
    m_text = nullptr;
    m_offsets = nullptr;
    m_textUsed = m_textCapacity = m_count = m_offsetCapacity = 0;
}
