// MD5 through OpenSSL's libcrypto (EVP), loaded when the first digest is made.
#include "platform/posix/md5_openssl.h"

#include <utility>

namespace platform {
namespace posix {

// ok_ becomes true only when a context was made and set to MD5. Otherwise it stays false, and
// Update and Finish then fail without calling the library.
EvpMd5::EvpMd5(std::shared_ptr<const LibCrypto> crypto) : crypto_(std::move(crypto)) {
  if (!crypto_)
    return;
  context_ = crypto_->EVP_MD_CTX_new();
  ok_ =
      context_ != nullptr && crypto_->EVP_DigestInit_ex(context_, crypto_->EVP_md5(), nullptr) == 1;
}

// The context is freed through the library whenever one is present, whether or not the digest was
// finished or failed.
EvpMd5::~EvpMd5() {
  if (crypto_)
    crypto_->EVP_MD_CTX_free(context_);
}

bool EvpMd5::Update(std::span<const std::uint8_t> bytes) {
  // An empty span changes nothing. Once one update fails, ok_ stays false for the rest of this
  // digest's life.
  if (ok_ && !bytes.empty())
    ok_ = crypto_->EVP_DigestUpdate(context_, bytes.data(), bytes.size()) == 1;
  return ok_;
}

std::optional<Md5Digest> EvpMd5::Finish() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // The library must report exactly as many bytes as Md5Digest holds; any other size counts as a
  // failure.
  if (!ok_ || crypto_->EVP_DigestFinal_ex(context_, digest, &size) != 1 ||
      size != Md5Digest{}.size()) {
    ok_ = false;
    return std::nullopt;
  }
  ok_ = false;  // a context is finished once
  Md5Digest out{};
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = digest[i];
  return out;
}

}  // namespace posix

struct Md5::State {
  // Each Md5 asks for the process's libcrypto. When that can't be loaded, EvpMd5 receives null and
  // every step fails.
  posix::EvpMd5 digest{posix::ProcessLibCrypto()};
};

Md5::Md5() : state_(std::make_unique<State>()) {}

Md5::~Md5() = default;

bool Md5::Update(std::span<const std::uint8_t> bytes) {
  return state_->digest.Update(bytes);
}

std::optional<Md5Digest> Md5::Finish() {
  return state_->digest.Finish();
}

}  // namespace platform
