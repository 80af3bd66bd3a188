// Reading and sizing the files a user drops on the window.
//
// Paths are GB18030 texts, the core's code page; the OS services (platform/files.h) turn each
// into the native form just before the file is opened. Failures are values: empty bytes, a size
// of -1.
#pragma once

#include <cstdint>
#include <optional>

#include "common/types.h"

namespace intake {

// The whole contents of a regular file. Empty when the path is empty, the file cannot be opened
// or is not a regular file (a folder, a device), its length is 0, a read fails, or the contents
// do not fit in memory. A file that shrinks while it is read gives the bytes that did arrive.
Bytes ReadWholeFile(const Text& path);

// The size recorded in the file's directory entry, in full: -1 when no entry is found, 0 for a
// folder. A symbolic link is followed to what it names.
std::int64_t FileSizeOf(const Text& path);

// The whole contents of a regular file of at most `max_size` bytes; nullopt when the file cannot
// be read (as above) or is larger. An empty file gives empty bytes.
std::optional<Bytes> ReadFileUpTo(const Text& path, std::uint64_t max_size);

}  // namespace intake
