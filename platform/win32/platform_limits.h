// Sizes the core needs at compile time, for Windows.
#ifndef PELORIN_PLATFORM_LIMITS_H
#define PELORIN_PLATFORM_LIMITS_H

#include <cstddef>

namespace pelorin {

// MAX_PATH: the buffer GetModuleFileNameA fills, its terminating NUL included.
constexpr std::size_t kPlatformMaxPath = 260;

// The directory separator that PlatformLastSeparator finds.
constexpr char kPlatformSeparator = '\\';

// An open of the rules file that another handle's sharing refuses, or that
// finds no file while an update's copy lies beside it, is tried again this
// many times, this far apart: half a second in all, so that a writer's short
// hold (an update channel's, an indexer's) or an update's moment between
// moving the old file aside and naming the new one never blinds an object,
// and one that holds on costs a first scan at most that wait.
constexpr int kPlatformOpenRetries = 50;
constexpr unsigned long kPlatformOpenRetryMilliseconds = 10;

// Room for a CRITICAL_SECTION (24 bytes on 32-bit Windows, 40 on 64-bit);
// the implementation checks that it fits.
constexpr std::size_t kPlatformLockSize = 40;
constexpr std::size_t kPlatformLockAlign = 8;

// What a block drawn from a parse's arena is aligned to, and its size
// rounded up to: enough for any type, in both DLLs.
constexpr std::size_t kPlatformArenaAlign = 16;

} // namespace pelorin

#endif // PELORIN_PLATFORM_LIMITS_H
