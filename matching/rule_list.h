// RuleList: the entries of one list of the rules file, in document order,
// as the file gave them. Duplicates and empty entries stay. An entry of the
// allow or the block list is a pattern (a "Key") or a host entry (a "Host").
#ifndef PELORIN_RULE_LIST_H
#define PELORIN_RULE_LIST_H

#include <cstddef>
#include <iterator>
#include <string_view>

#include "pod_array.h"

namespace pelorin {

class RuleList {
  public:
    RuleList() = default;
    ~RuleList() = default;
    RuleList(const RuleList&) = delete;
    RuleList& operator=(const RuleList&) = delete;

    // Appends a copy of the NUL-terminated entry; false when memory is short,
    // and the list is then as it was.
    bool Append(const char* entry);
    // The same for a host entry's value.
    bool AppendHost(const char* value);
    void Clear();

    bool IsHost(std::size_t index) const { return index < m_hosts.Count() && m_hosts[index] != 0; }
    std::size_t HostCount() const { return m_hostCount; }

    std::size_t Count() const { return m_offsets.Count(); }
    const char* At(std::size_t index) const { return m_text.Data() + m_offsets[index]; }
    std::size_t LengthAt(std::size_t index) const;
    std::string_view EntryAt(std::size_t index) const { return {At(index), LengthAt(index)}; }

    // The entries in list order, as views into the list.
    class Iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::string_view*;
        using reference = std::string_view;

        Iterator(const RuleList& list, std::size_t index) : m_list(&list), m_index(index) {}
        std::string_view operator*() const { return m_list->EntryAt(m_index); }
        Iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_index == other.m_index; }
        bool operator!=(const Iterator& other) const { return m_index != other.m_index; }

      private:
        const RuleList* m_list;
        std::size_t m_index;
    };
    Iterator begin() const { return {*this, 0}; }
    Iterator end() const { return {*this, Count()}; }

    // Heap bytes the list holds.
    std::size_t MemoryBytes() const
    {
        return m_text.CapacityBytes() + m_offsets.CapacityBytes() + m_hosts.CapacityBytes();
    }

  private:
    // All entries live NUL-separated in one block, so a list of millions of
    // short entries costs one allocation per doubling, not one per entry.
    PodArray<char> m_text;
    PodArray<std::size_t> m_offsets;
    // 1 for a host entry, 0 for a pattern; empty until the first host entry,
    // so that a list of patterns alone costs nothing more.
    PodArray<unsigned char> m_hosts;
    std::size_t m_hostCount = 0;

    bool AppendAs(const char* entry, bool host);
};

} // namespace pelorin

#endif // PELORIN_RULE_LIST_H
