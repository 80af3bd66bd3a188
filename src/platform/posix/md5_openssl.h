// MD5 through a libcrypto loaded at run time: what platform::Md5 does on POSIX systems, with the
// library given, so that a missing one can be shown to fail as any other failure does.
#pragma once

#include <memory>
#include <optional>
#include <span>

#include "platform/md5.h"
#include "platform/posix/libcrypto.h"

namespace platform::posix {

// One digest, fed in pieces. With a null `crypto` (no library) every step fails: Update gives
// false and Finish nullopt, as after any failure of the library.
class EvpMd5 {
 public:
  explicit EvpMd5(std::shared_ptr<const LibCrypto> crypto);
  ~EvpMd5();
  EvpMd5(const EvpMd5&) = delete;
  EvpMd5& operator=(const EvpMd5&) = delete;

  bool Update(std::span<const std::uint8_t> bytes);
  std::optional<Md5Digest> Finish();

 private:
  std::shared_ptr<const LibCrypto> crypto_;
  EVP_MD_CTX* context_ = nullptr;
  bool ok_ = false;
};

}  // namespace platform::posix
