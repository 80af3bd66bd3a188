// MD5 digests (RFC 1321) rendered as 32 lowercase hexadecimal digits.
#pragma once

#include <cstdint>
#include <optional>

#include "common/types.h"

namespace intake {

// The digest of the bytes; empty bytes give the digest of empty input.
Text Md5Hex(const Bytes& bytes);

// The digest of a file's contents, read once from start to end in fixed-size chunks, so any
// size is digested in constant memory. The bytes digested are as many as the file holds when it
// is opened: a file that grows meanwhile is digested as it was, one that shrinks gives the bytes
// that did arrive, and a file that reports a length of 0 (those of /proc) gives the digest of
// empty input. nullopt when the file cannot be read: missing, not a regular file (a folder, a
// device, a pipe), no access, or a read error. A readable empty file gives the digest of empty
// input.
std::optional<Text> Md5OfFile(const Text& path);

// The same digest with the length the file had when it was opened, which is the size that
// belongs with the digest.
struct FileDigest {
  Text md5;
  std::uint64_t length = 0;
};
std::optional<FileDigest> DigestFile(const Text& path);

}  // namespace intake
