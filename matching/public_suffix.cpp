// The Public Suffix List's rules, looked up label by label from the end of a
// name in the compiled table.
#include "public_suffix.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace pelorin {

namespace {

struct SuffixGroup {
    std::uint16_t label;     // in kSuffixLabels
    std::uint32_t rests;     // where the group's rests begin in kSuffixRests
    std::uint16_t firstRest; // in kSuffixRestOffsets
    std::uint16_t restCount;
};

// The rules' rests are one literal longer than the 65,536 bytes the
// standard asks every compiler to take; the compilers that build the module
// take it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverlength-strings"
#include "tables/public_suffix_table.inc"
#pragma GCC diagnostic pop

constexpr std::size_t kGroupCount = sizeof(kSuffixGroups) / sizeof(kSuffixGroups[0]);

// A byte range compared as the table's strings are sorted: bytes unsigned,
// a shorter string before the longer one it starts.
int CompareText(const char* text, const char* key, std::size_t keyLength)
{
    for (std::size_t i = 0; i < keyLength; ++i) {
        const auto a = static_cast<unsigned char>(text[i]);
        const auto b = static_cast<unsigned char>(key[i]);
        if (a != b) {
            // A text that ends here (its NUL) is the shorter, before the key.
            return a < b ? -1 : 1;
        }
    }
    return text[keyLength] == '\0' ? 0 : 1;
}

const SuffixGroup* FindGroup(const char* label, std::size_t length)
{
    std::size_t low = 0;
    std::size_t high = kGroupCount;
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        const int order = CompareText(kSuffixLabels + kSuffixGroups[middle].label, label, length);
        if (order == 0) {
            return &kSuffixGroups[middle];
        }
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return nullptr;
}

bool HoldsRest(const SuffixGroup& group, const char* rest, std::size_t length)
{
    const char* text = kSuffixRests + group.rests;
    const std::uint16_t* offsets = kSuffixRestOffsets + group.firstRest;
    std::size_t low = 0;
    std::size_t high = group.restCount;
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        const int order = CompareText(text + offsets[middle], rest, length);
        if (order == 0) {
            return true;
        }
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return false;
}

// Whether the group holds marker (nothing, "*" or "!") followed by the name's bytes
// [from, to); to may equal from.
bool HoldsRule(const SuffixGroup& group, const char* marker, const char* name, std::size_t from,
               std::size_t to)
{
    const std::size_t markerLength = std::strlen(marker);
    const std::size_t restLength = to - from;
    if (markerLength == 0) {
        return HoldsRest(group, name + from, restLength);
    }
    // A rest longer than a host cannot be in the table's groups anyway.
    char key[256];
    if (markerLength + 1 + restLength > sizeof(key)) {
        return false;
    }
    std::copy(marker, marker + markerLength, key);
    std::size_t used = markerLength;
    if (*marker == '*' && restLength != 0) {
        key[used++] = '.';
    }
    std::copy(name + from, name + to, key + used);
    return HoldsRest(group, key, used + restLength);
}

// Whether a group holds exceptions ("!") and wildcards ("*"): most hold
// neither. Both sort before any label's first byte, after the empty rest.
struct Markers {
    bool exceptions;
    bool wildcards;
};

Markers MarkersOf(const SuffixGroup& group)
{
    const char* text = kSuffixRests + group.rests;
    const std::uint16_t* offsets = kSuffixRestOffsets + group.firstRest;
    std::size_t i = 0;
    while (i < group.restCount && text[offsets[i]] == '\0') {
        ++i;
    }
    Markers markers = {i < group.restCount && text[offsets[i]] == '!', false};
    while (i < group.restCount && text[offsets[i]] == '!') {
        ++i;
    }
    markers.wildcards = i < group.restCount && text[offsets[i]] == '*';
    return markers;
}

} // namespace

const char* PublicSuffixListVersion()
{
    return kPublicSuffixListVersion;
}

std::size_t PublicSuffixLabels(const char* name, std::size_t length)
{
    std::size_t last = length;
    while (last > 0 && name[last - 1] != '.') {
        --last;
    }
    const SuffixGroup* group = FindGroup(name + last, length - last);
    if (group == nullptr || last == 0) {
        return 1;
    }
    const Markers markers = MarkersOf(*group);
    // Suffixes of more and more labels, [start, length); rest is [start, last - 1).
    std::size_t best = 1;
    std::size_t labels = 1;
    std::size_t previous = last; // where the suffix of labels - 1 labels begins
    for (std::size_t end = last - 1;;) {
        std::size_t start = end;
        while (start > 0 && name[start - 1] != '.') {
            --start;
        }
        ++labels;
        if (markers.exceptions && HoldsRule(*group, "!", name, start, last - 1)) {
            return labels - 1;
        }
        const bool wildcard = markers.wildcards &&
                              (previous == last ? HoldsRule(*group, "*", name, 0, 0)
                                                : HoldsRule(*group, "*", name, previous, last - 1));
        if (wildcard || HoldsRule(*group, "", name, start, last - 1)) {
            best = labels;
        }
        if (start == 0) {
            return best;
        }
        previous = start;
        end = start - 1;
    }
}

} // namespace pelorin
