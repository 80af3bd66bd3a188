// Files as the core reads and writes them, from the operating system.
//
// Paths are GB18030 texts, the core's code page; an implementation turns a path into its native
// form (UTF-8 bytes on POSIX, UTF-16 on Windows) just before the call that uses it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "common/types.h"

namespace platform {

// How a file will be read, so the system can read ahead where that pays.
enum class ReadPattern { kRandom, kSequential };

// A regular file opened for reading, closed with the object.
class ReadableFile {
 public:
  // Null when `path` is empty, cannot be opened, or is not a regular file (a folder, a pipe or
  // a device would block or never end). Opening never waits for a writer or a device.
  static std::unique_ptr<ReadableFile> Open(const Text& path,
                                            ReadPattern pattern = ReadPattern::kRandom);
  ~ReadableFile();
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;

  // The length when the file was opened.
  std::uint64_t size() const { return size_; }
  // Reads at the current position into `out`: the count read, 0 at the end, -1 on an error.
  std::int64_t Read(std::span<std::uint8_t> out);
  // Fills `out` from `offset` without moving the current position; false on an error or when
  // the file ends first (it shrank since it was opened).
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const;

 private:
  struct Handle;
  ReadableFile(std::unique_ptr<Handle> handle, std::uint64_t size);
  std::unique_ptr<Handle> handle_;
  std::uint64_t size_;
};

// What the directory entry of a path records; a symbolic link is followed to what it names.
struct PathEntry {
  bool folder = false;
  std::int64_t size = 0;
};
std::optional<PathEntry> LookUpPath(const Text& path);

// The names in a folder (without "." and ".."), in the core's code page; empty when the folder
// cannot be listed.
std::vector<Text> FolderEntries(const Text& folder);

// Makes the file at `path` hold exactly `bytes`, or leaves it as it was.
//
// The bytes go to a new temporary file in the same folder (created exclusively, readable by the
// user alone), which is flushed to disk and then renamed over the path, so a reader sees the old
// file or the new one, never a part. A failure at any step (no such folder, a full disk, the
// path is a folder) removes the temporary file and leaves the old file untouched.
//
// A symbolic link at the path is never followed: the rename replaces the link itself with the
// new file, and whatever the link pointed to stays as it was.
bool ReplaceFileAtomically(const Text& path, std::span<const std::uint8_t> bytes);

// Makes sure the folder `path` exists as a folder of the current user that only this user can
// enter: missing folders along the path are created private, and the last one is made private
// if it is more open. false when the path cannot be created, or when it is not a real folder (a
// symbolic link, for instance) or belongs to someone else.
bool EnsurePrivateFolder(const Text& path);

}  // namespace platform
