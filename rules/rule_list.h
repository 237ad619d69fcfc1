// RuleList: the entries of one list of the rules file, in document order,
// as the file gave them. Duplicates and empty entries stay.
#ifndef PELORIN_RULE_LIST_H
#define PELORIN_RULE_LIST_H

#include <cstddef>

class RuleList {
  public:
    RuleList() = default;
    ~RuleList();
    RuleList(const RuleList&) = delete;
    RuleList& operator=(const RuleList&) = delete;

    // Appends a copy of the NUL-terminated entry; false when memory is short,
    // and the list is then as it was.
    bool Append(const char* entry);
    void Clear();

    std::size_t Count() const { return m_count; }
    const char* At(std::size_t index) const { return m_text + m_offsets[index]; }
    std::size_t LengthAt(std::size_t index) const;

    // Heap bytes the list holds.
    std::size_t MemoryBytes() const
    {
        return m_textCapacity + m_offsetCapacity * sizeof(std::size_t);
    }

  private:
    // All entries live NUL-separated in one block, so a list of millions of
    // short entries costs one allocation per doubling, not one per entry.
    char* m_text = nullptr;
    std::size_t m_textUsed = 0;
    std::size_t m_textCapacity = 0;
    std::size_t* m_offsets = nullptr;
    std::size_t m_count = 0;
    std::size_t m_offsetCapacity = 0;
};

#endif // PELORIN_RULE_LIST_H
