// Replacing a file whole, as an update of the rules file must: the new bytes
// written beside the old file and flushed to disk, then renamed over it, so
// that a reader finds the old file or the new one, never part of either.
// For the tools; the module never writes a file.
#ifndef PELORIN_FILE_REPLACE_H
#define PELORIN_FILE_REPLACE_H

#include <cstddef>
#include <cstdio>
#include <string>

#include "platform.h"

namespace pelorin {

// path, then suffix, then eight hexadecimal digits drawn at random: a name
// beside path that no other update takes at the same time.
inline std::string PlatformNameBeside(const std::string& path, const char* suffix)
{
    unsigned char random[4] = {};
    PlatformRandomBytes(random, sizeof(random));
    char digits[9];
    std::snprintf(digits, sizeof(digits), "%02x%02x%02x%02x", random[0], random[1], random[2],
                  random[3]);
    return path + suffix + digits;
}

// What an update's new copy of a file is named: the file's own name, this,
// and more. While one lies beside the rules file, an update is renaming it
// over that file, and on Windows a reader that finds no file waits for it.
constexpr char kPlatformDraftSuffix[] = ".new-";

// Creates path, which must not exist, writes size bytes into it and flushes
// them to disk (fsync, FlushFileBuffers) before closing it. False, with the
// system's error code in *error (errno, or GetLastError()) and no file left
// at path, when any step fails: a full disk, say.
bool PlatformWriteNewFile(const char* path, const void* bytes, std::size_t size,
                          unsigned long* error);

// Renames from over to in one step, on the same file system: a reader of to
// opens the old file or the new one. POSIX: rename(2), then the directory is
// flushed. Windows: first the rename with POSIX semantics
// (SetFileInformationByHandle, FILE_RENAME_FLAG_POSIX_SEMANTICS, Windows 10
// 1607 and later), which replaces a file that readers hold open; where the
// system has none, MoveFileExA with MOVEFILE_REPLACE_EXISTING and
// MOVEFILE_WRITE_THROUGH, which fails while a reader holds to open, and then
// to moved aside (its readers share delete), from moved to its name and the
// old file deleted: a reader that finds no file meanwhile sees from beside
// it and waits. A reader that holds to without sharing delete refuses that
// too, and the replacement is tried again, kPlatformReplaceRetries times,
// kPlatformReplaceRetryMilliseconds apart. *retries counts the tries again.
// False, with the system's error code in *error and both files as they
// were, when it fails.
constexpr int kPlatformReplaceRetries = 500;
constexpr unsigned long kPlatformReplaceRetryMilliseconds = 10;
bool PlatformReplaceFile(const char* from, const char* to, int* retries, unsigned long* error);

// Removes path; false when it cannot be.
bool PlatformRemoveFile(const char* path);

} // namespace pelorin

#endif // PELORIN_FILE_REPLACE_H
