// The loops that both systems share: the reading behind
// PlatformReadPlainFile, one buffer sized from what the open file states,
// grown only when the file turns out longer (a file of /proc states 0),
// never past the limit; and the taking of an arena behind PlatformArenaTake.
#ifndef PELORIN_READ_WHOLE_H
#define PELORIN_READ_WHOLE_H

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform.h"

namespace pelorin {

// Gives back every range of an arena through release(range, size).
template <typename Release> void PlatformGiveArena(PlatformArena* arena, Release release)
{
    while (arena->count > 0) {
        --arena->count;
        release(arena->ranges[arena->count], arena->sizes[arena->count]);
    }
    *arena = PlatformArena{};
}

// Takes an arena of bytes in at most kPlatformArenaPieces ranges through
// reserve(size), which answers a range or null; when a range is refused,
// gives back what it got through release(range, size) and answers false.
template <typename Reserve, typename Release>
bool PlatformTakeArena(std::size_t bytes, Reserve reserve, Release release, PlatformArena* arena)
{
    *arena = PlatformArena{};
    const std::size_t piece = bytes / kPlatformArenaPieces + 1;
    for (std::size_t left = bytes; left > 0;) {
        const std::size_t size = left < piece ? left : piece;
        void* range = reserve(size);
        if (range == nullptr) {
            PlatformGiveArena(arena, release);
            return false;
        }
        arena->ranges[arena->count] = range;
        arena->sizes[arena->count++] = size;
        left -= size;
    }
    return true;
}

// read(into, most) answers the bytes it read into into, 0 at the end of the
// file and a negative number when reading failed; most is never 0.
template <typename Read>
PlatformReadStatus PlatformReadWhole(std::uint64_t statedSize, std::size_t limit, Read read,
                                     PlatformFileBytes* bytes)
{
    if (statedSize > limit) {
        return PLATFORM_READ_TOO_LARGE;
    }
    std::size_t capacity = static_cast<std::size_t>(statedSize) + 1; // the NUL's byte too
    char* data = static_cast<char*>(std::malloc(capacity));
    if (data == nullptr) {
        return PLATFORM_READ_NO_MEMORY;
    }
    std::size_t size = 0;
    PlatformReadStatus status = PLATFORM_READ_DONE;
    for (;;) {
        // Once the buffer is full, the rest is read aside, so that a file of
        // the size it stated is never copied to find its end.
        char probe[4096];
        const bool full = size + 1 == capacity;
        const long long got =
            full ? read(probe, sizeof(probe)) : read(data + size, capacity - 1 - size);
        if (got <= 0) {
            status = got == 0 ? PLATFORM_READ_DONE : PLATFORM_READ_CANNOT_READ;
            break;
        }
        const std::size_t more = static_cast<std::size_t>(got);
        if (!full) {
            size += more;
            continue;
        }
        if (more > limit - size) {
            status = PLATFORM_READ_TOO_LARGE;
            break;
        }
        const std::size_t doubled = capacity > (limit + 1) / 2 ? limit + 1 : 2 * capacity;
        const std::size_t grownCapacity = doubled > size + more ? doubled : size + more + 1;
        char* grown = static_cast<char*>(std::realloc(data, grownCapacity));
        if (grown == nullptr) {
            status = PLATFORM_READ_NO_MEMORY;
            break;
        }
        data = grown;
        capacity = grownCapacity;
        std::memcpy(data + size, probe, more);
        size += more;
    }
    if (status != PLATFORM_READ_DONE) {
        std::free(data);
        return status;
    }
    data[size] = '\0';
    bytes->data = data;
    bytes->size = size;
    return PLATFORM_READ_DONE;
}

} // namespace pelorin

#endif // PELORIN_READ_WHOLE_H
