// The document that the TinyXML depth measurements parse: depth nested
// elements and nothing else.
#ifndef PELORIN_NESTED_XML_H
#define PELORIN_NESTED_XML_H

#include <cstddef>
#include <string>

namespace pelorin_bench {

inline std::string NestedElements(std::size_t depth)
{
    std::string xml;
    xml.reserve(depth * 7);
    for (std::size_t i = 0; i < depth; ++i) {
        xml += "<n>";
    }
    for (std::size_t i = 0; i < depth; ++i) {
        xml += "</n>";
    }
    return xml;
}

} // namespace pelorin_bench

#endif // PELORIN_NESTED_XML_H
