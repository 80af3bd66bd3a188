// MD5 (RFC 1321) through Windows' CNG (bcrypt.dll).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "common/types.h"

namespace platform::windows {

using Md5Digest = std::array<std::uint8_t, 16>;

// A digest computed over bytes given in pieces.
class Md5Stream {
 public:
  // nullptr when CNG gives no MD5 provider.
  static std::unique_ptr<Md5Stream> Create();
  ~Md5Stream();
  Md5Stream(const Md5Stream&) = delete;
  Md5Stream& operator=(const Md5Stream&) = delete;

  // false when CNG refuses the bytes; the stream is then of no further use.
  bool Update(std::span<const std::uint8_t> bytes);
  // The digest of everything given; the stream is of no further use afterwards.
  std::optional<Md5Digest> Finish();

 private:
  struct Handles;
  explicit Md5Stream(std::unique_ptr<Handles> handles);
  std::unique_ptr<Handles> handles_;
};

std::optional<Md5Digest> Md5Of(std::span<const std::uint8_t> bytes);

// The digest of a file's contents, read once from start to end in fixed-size pieces, so any
// size is digested in constant memory. nullopt when the file cannot be opened, is not a file on
// disk (a folder, a pipe, a device) or a read fails. An empty file gives the digest of empty
// input.
std::optional<Md5Digest> Md5OfFile(const std::wstring& path);

// 32 lowercase hexadecimal digits.
Text HexOf(const Md5Digest& digest);
// The digest of `bytes` in lower-case hex; empty when CNG fails.
Text Md5Hex(const Bytes& bytes);

}  // namespace platform::windows
