// MD5 through OpenSSL's libcrypto (EVP).
#include "platform/md5.h"

#include <openssl/evp.h>

namespace platform {

struct Md5::State {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  bool ok = context != nullptr && EVP_DigestInit_ex(context, EVP_md5(), nullptr) == 1;
  ~State() { EVP_MD_CTX_free(context); }
};

Md5::Md5() : state_(std::make_unique<State>()) {}

Md5::~Md5() = default;

bool Md5::Update(std::span<const std::uint8_t> bytes) {
  if (state_->ok && !bytes.empty())
    state_->ok = EVP_DigestUpdate(state_->context, bytes.data(), bytes.size()) == 1;
  return state_->ok;
}

std::optional<Md5Digest> Md5::Finish() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!state_->ok || EVP_DigestFinal_ex(state_->context, digest, &size) != 1 ||
      size != Md5Digest{}.size()) {
    state_->ok = false;
    return std::nullopt;
  }
  state_->ok = false;  // a context is finished once
  Md5Digest out{};
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = digest[i];
  return out;
}

}  // namespace platform
