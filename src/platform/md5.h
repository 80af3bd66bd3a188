// MD5 digests (RFC 1321), computed by the operating system's crypto library.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace platform {

using Md5Digest = std::array<std::uint8_t, 16>;

// One digest, fed in pieces. Any failure of the library is kept: Finish then gives nullopt.
class Md5 {
 public:
  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;

  // Adds `bytes` to the digest; false once any step has failed.
  bool Update(std::span<const std::uint8_t> bytes);
  // The digest of everything added; nullopt after a failure. Call once.
  std::optional<Md5Digest> Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
