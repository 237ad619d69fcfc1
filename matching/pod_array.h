// PodArray: a fixed-size array of plain values on the heap that reports
// allocation failure instead of throwing, for the prepared lists.
#ifndef PELORIN_POD_ARRAY_H
#define PELORIN_POD_ARRAY_H

#include <cstddef>
#include <cstdlib>
#include <cstring>

template <typename T> class PodArray {
  public:
    PodArray() = default;
    ~PodArray() { Clear(); }
    PodArray(const PodArray&) = delete;
    PodArray& operator=(const PodArray&) = delete;

    // Replaces the contents with count zeroed values; false when memory is
    // short or the size cannot be represented, and the array is then empty.
    bool Reset(std::size_t count)
    {
        Clear();
        if (count == 0) {
            return true;
        }
        // NOLINTNEXTLINE(cppcoreguidelines-no-malloc): failure by value
        m_data = static_cast<T*>(std::calloc(count, sizeof(T)));
        if (m_data == nullptr) {
            return false;
        }
        m_count = count;
        return true;
    }

    void Clear()
    {
        std::free(m_data); // NOLINT(cppcoreguidelines-no-malloc)
        m_data = nullptr;
        m_count = 0;
    }

    void Zero()
    {
        if (m_data != nullptr) {
            std::memset(m_data, 0, m_count * sizeof(T));
        }
    }

    T& operator[](std::size_t index) { return m_data[index]; }
    const T& operator[](std::size_t index) const { return m_data[index]; }
    T* Data() { return m_data; }
    const T* Data() const { return m_data; }
    std::size_t Count() const { return m_count; }
    std::size_t Bytes() const { return m_count * sizeof(T); }

  private:
    T* m_data = nullptr;
    std::size_t m_count = 0;
};

// The smallest power of two that is at least twice count, so that an open
// hash table stays at most half full; 0 when it cannot be represented.
inline std::size_t HashTableSize(std::size_t count)
{
    std::size_t size = 16;
    while (size / 2 < count) {
        if (size > static_cast<std::size_t>(-1) / 4) {
            return 0;
        }
        size *= 2;
    }
    return size;
}

#endif // PELORIN_POD_ARRAY_H
