// POSIX side of replacing a file: open with O_EXCL, write and fsync, then
// rename(2) and fsync of the directory.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "file_replace.h"
#include "platform_posix_calls.h"

namespace pelorin {

namespace {

bool WriteAll(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t wrote = g_posixCalls.write(fd, bytes, size);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            errno = wrote == 0 ? ENOSPC : errno;
            return false;
        }
        bytes += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return true;
}

// The directory of path, where a rename's new entry lies.
std::string DirectoryOf(const char* path)
{
    const char* separator = std::strrchr(path, '/');
    if (separator == nullptr) {
        return ".";
    }
    return separator == path ? "/" : std::string(path, separator);
}

} // namespace

bool PlatformWriteNewFile(const char* path, const void* bytes, std::size_t size,
                          unsigned long* error)
{
    const int fd = g_posixCalls.open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = static_cast<unsigned long>(errno);
        return false;
    }
    const bool written =
        WriteAll(fd, static_cast<const char*>(bytes), size) && g_posixCalls.fsync(fd) == 0;
    const int saved = errno;
    const bool closed = g_posixCalls.close(fd) == 0;
    if (written && closed) {
        return true;
    }
    *error = static_cast<unsigned long>(written ? errno : saved);
    g_posixCalls.unlink(path);
    return false;
}

bool PlatformReplaceFile(const char* from, const char* to, int* retries, unsigned long* error)
{
    *retries = 0;
    if (g_posixCalls.rename(from, to) != 0) {
        *error = static_cast<unsigned long>(errno);
        return false;
    }
    // The rename itself reaches the disk with its directory. A failure here
    // leaves the file replaced: it is not reported.
    const int directory = g_posixCalls.open(DirectoryOf(to).c_str(), O_RDONLY | O_CLOEXEC);
    if (directory >= 0) {
        g_posixCalls.fsync(directory);
        g_posixCalls.close(directory);
    }
    return true;
}

bool PlatformRemoveFile(const char* path)
{
    return g_posixCalls.unlink(path) == 0;
}

} // namespace pelorin
