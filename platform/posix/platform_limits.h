// Sizes the core needs at compile time, for POSIX systems.
#ifndef PELORIN_PLATFORM_LIMITS_H
#define PELORIN_PLATFORM_LIMITS_H

#include <climits>
#include <cstddef>

namespace pelorin {

// The path buffer is the system's own limit, its terminating NUL included.
constexpr std::size_t kPlatformMaxPath = PATH_MAX;

// The directory separator that PlatformLastSeparator finds.
constexpr char kPlatformSeparator = '/';

// Room for a pthread_mutex_t; the implementation checks that it fits.
constexpr std::size_t kPlatformLockSize = 64;
constexpr std::size_t kPlatformLockAlign = 8;

} // namespace pelorin

#endif // PELORIN_PLATFORM_LIMITS_H
