// RuleList: entries appended to one block of text.
#include "rule_list.h"

#include <cstring>

namespace pelorin {

// Packs entries end to end in one text block, with an offset for each and, once a host entry
// arrives, a parallel row of marks. Append and AppendHost both go through AppendAs, which keeps
// these arrays in step.
bool RuleList::Append(const char* entry)
{
    return AppendAs(entry, false);
}

bool RuleList::AppendHost(const char* value)
{
    return AppendAs(value, true);
}

bool RuleList::AppendAs(const char* entry, bool host)
{
    const std::size_t offset = m_text.Count();
    const std::size_t count = Count();
    std::size_t bytes = 0;
    const bool marks = host || m_hosts.Count() != 0;
    // The text is appended last because it alone changes a count; a failed Reserve leaves the
    // contents untouched.
    if (!AddSizes(std::strlen(entry), 1, bytes) || !m_offsets.Reserve(count + 1) ||
        (marks && !m_hosts.Reserve(count + 1)) || !m_text.Append(entry, bytes)) {
        return false;
    }
    // Room made above: none of these can fail.
    m_offsets.Append(&offset, 1);
    if (marks) {
        const unsigned char mark = host ? 1 : 0;
        // Patterns added before the first host entry get their marks now: a host after three
        // patterns gives 0, 0, 0, 1.
        while (m_hosts.Count() < count) {
            const unsigned char pattern = 0;
            m_hosts.Append(&pattern, 1);
        }
        m_hosts.Append(&mark, 1);
        m_hostCount += mark;
    }
    return true;
}

std::size_t RuleList::LengthAt(std::size_t index) const
{
    // The last entry ends where the text does. The 1 taken off is the NUL: "ab" and "c" start at 0
    // and 3, giving 3 - 0 - 1 = 2.
    const std::size_t end = index + 1 < Count() ? m_offsets[index + 1] : m_text.Count();
    return end - m_offsets[index] - 1;
}

void RuleList::Clear()
{
    m_text.Clear();
    m_offsets.Clear();
    m_hosts.Clear();
    m_hostCount = 0;
}

} // namespace pelorin
