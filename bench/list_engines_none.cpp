// The list benchmark without the other matchers.
#include "list_engines.h"

namespace pelorin_bench {

std::vector<std::unique_ptr<ListEngine>> OtherEngines()
{
    return {};
}

} // namespace pelorin_bench
