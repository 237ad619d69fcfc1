// A small seeded generator for the randomised tests: the same cases on every
// machine (splitmix64).
#ifndef PELORIN_TEST_RANDOM_H
#define PELORIN_TEST_RANDOM_H

#include <cstddef>
#include <cstdint>

namespace pelorin_test {

class Random {
  public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t Next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
    bool OneIn(std::size_t n) { return Below(n) == 0; }

  private:
    std::uint64_t m_state;
};

} // namespace pelorin_test

#endif // PELORIN_TEST_RANDOM_H
