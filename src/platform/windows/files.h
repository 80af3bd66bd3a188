// Files on Windows: opened by their UTF-16 names through CreateFileW, so every name a user can
// give reaches the file system unchanged. Failures are values: nullopt, false, -1, empty.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "common/types.h"

namespace platform::windows {

// The whole contents of a regular file of at most `maxSize` bytes. The length is taken once,
// when the file is opened, and no more than that is read: a file that grows meanwhile gives
// its length at open, one that shrinks gives what arrived. nullopt when the file cannot be
// opened, is not a file on disk (a folder, a pipe, a device), is larger than `maxSize`, a read
// fails or the contents do not fit in memory. Other programs may read, write or delete the
// file while it is open.
std::optional<Bytes> ReadFileUpTo(const std::wstring& path, std::uint64_t maxSize);

// The size of a file in full, 0 for a folder, -1 when nothing is found under the name.
std::int64_t FileSizeOf(const std::wstring& path);

// Makes the file at `path` hold exactly `bytes`, or leaves it as it was: the bytes go to a new
// file beside it, are flushed to disk, and that file then takes the name with
// MoveFileExW(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH), so a reader sees the old file
// or the new one, never a part. On failure the new file is deleted.
bool ReplaceFileAtomically(const std::wstring& path, std::span<const std::uint8_t> bytes);

// The icon file's path: the user's temporary folder (GetTempPathW) + "1.ico"; empty when
// Windows gives no temporary folder.
std::wstring IconFilePath();

}  // namespace platform::windows
