// RuleList: entries appended to one block of text.
#include "rule_list.h"

#include <cstring>

namespace pelorin {

bool RuleList::Append(const char* entry)
{
    const std::size_t offset = m_text.Count();
    std::size_t bytes = 0;
    if (!AddSizes(std::strlen(entry), 1, bytes) || !m_offsets.Reserve(m_offsets.Count() + 1) ||
        !m_text.Append(entry, bytes)) {
        return false;
    }
    return m_offsets.Append(&offset, 1); // room made above: cannot fail
}

std::size_t RuleList::LengthAt(std::size_t index) const
{
    const std::size_t end = index + 1 < Count() ? m_offsets[index + 1] : m_text.Count();
    return end - m_offsets[index] - 1;
}

void RuleList::Clear()
{
    m_text.Clear();
    m_offsets.Clear();
}

} // namespace pelorin
