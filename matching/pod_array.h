// PodArray: the one growable array of plain values on the heap. It reports
// allocation failure by value instead of throwing, and every size it computes
// is checked, so a count that cannot be represented (on a 32-bit build
// above all) fails like a short memory, never wraps.
#ifndef PELORIN_POD_ARRAY_H
#define PELORIN_POD_ARRAY_H

#include <cassert>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace pelorin {

constexpr std::size_t kMaxSize = static_cast<std::size_t>(-1);

// The capacity, in values of size bytes, that room for needed values grows to
// from capacity: doubling from at least 16, so that n appends cost O(n). 0
// when needed values, or their bytes, cannot be represented.
inline std::size_t GrownCapacity(std::size_t capacity, std::size_t needed, std::size_t size)
{
    std::size_t grown = capacity < 16 ? 16 : capacity;
    while (grown < needed) {
        if (grown > kMaxSize / 2) {
            grown = needed;
            break;
        }
        grown *= 2;
    }
    return grown > kMaxSize / size ? 0 : grown;
}

// Whether a + b can be represented; the sum goes to sum when it can.
inline bool AddSizes(std::size_t a, std::size_t b, std::size_t& sum)
{
    if (a > kMaxSize - b) {
        return false;
    }
    sum = a + b;
    return true;
}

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
        m_count = m_capacity = count;
        return true;
    }

    // Makes room for at least count values, keeping those held; false when
    // memory is short or the size cannot be represented, and the array is
    // then as it was.
    bool Reserve(std::size_t count)
    {
        if (count <= m_capacity) {
            return true;
        }
        const std::size_t grown = GrownCapacity(m_capacity, count, sizeof(T));
        if (grown == 0) {
            return false;
        }
        // NOLINTNEXTLINE(cppcoreguidelines-no-malloc): failure by value
        void* resized = std::realloc(m_data, grown * sizeof(T));
        if (resized == nullptr) {
            return false;
        }
        m_data = static_cast<T*>(resized);
        m_capacity = grown;
        return true;
    }

    // Appends count values; false, with the array as it was, when room for
    // them cannot be had.
    bool Append(const T* values, std::size_t count)
    {
        std::size_t total = 0;
        if (!AddSizes(m_count, count, total) || !Reserve(total)) {
            return false;
        }
        if (count != 0) {
            std::memcpy(m_data + m_count, values, count * sizeof(T));
        }
        m_count = total;
        return true;
    }

    // Sets how many values are held, within the room already made.
    void SetCount(std::size_t count)
    {
        assert(count <= m_capacity);
        m_count = count;
    }

    void Clear()
    {
        std::free(m_data); // NOLINT(cppcoreguidelines-no-malloc)
        m_data = nullptr;
        m_count = 0;
        m_capacity = 0;
    }

    void Zero()
    {
        if (m_data != nullptr) {
            std::memset(m_data, 0, m_count * sizeof(T));
        }
    }

    T& operator[](std::size_t index)
    {
        assert(index < m_count);
        return m_data[index];
    }
    const T& operator[](std::size_t index) const
    {
        assert(index < m_count);
        return m_data[index];
    }
    T* Data() { return m_data; }
    const T* Data() const { return m_data; }
    std::size_t Count() const { return m_count; }
    std::size_t Bytes() const { return m_count * sizeof(T); }
    // Heap bytes held, the room not yet used included.
    std::size_t CapacityBytes() const { return m_capacity * sizeof(T); }

  private:
    T* m_data = nullptr;
    std::size_t m_count = 0;
    std::size_t m_capacity = 0;
};

} // namespace pelorin

#endif // PELORIN_POD_ARRAY_H
