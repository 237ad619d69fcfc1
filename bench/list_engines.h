// The matchers the list benchmark measures side by side: the prepared lists
// of the module, and general multi-pattern matchers given the same entries.
#ifndef PELORIN_LIST_ENGINES_H
#define PELORIN_LIST_ENGINES_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace pelorin_bench {

// The answer of the allow list, then the block list: the first entry of the
// first list that matches, and its form (0 as written, 1 with "http://").
struct ListAnswer {
    int list = -1; // -1 none, 0 allow, 1 block
    std::size_t index = 0;
    int form = 0;
    bool operator==(const ListAnswer& other) const
    {
        return list == other.list && (list < 0 || (index == other.index && form == other.form));
    }
};

class ListEngine {
  public:
    virtual ~ListEngine() = default;
    virtual const char* Name() const = 0;
    // False with a reason in error when the engine cannot take the lists.
    virtual bool Prepare(const std::vector<std::string>& allow,
                         const std::vector<std::string>& block, std::string& error) = 0;
    // url as given to the module, and the same made to end with "/".
    virtual ListAnswer Match(const std::string& url, const std::string& slashed) = 0;
    // What the engine holds once prepared, where it says; else -1 and the
    // heap it kept is counted.
    virtual long long HeldBytes() const { return -1; }
};

// Hyperscan and RE2::Set where the benchmark was built with them, else none.
std::vector<std::unique_ptr<ListEngine>> OtherEngines();

} // namespace pelorin_bench

#endif // PELORIN_LIST_ENGINES_H
