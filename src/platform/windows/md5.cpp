// MD5 through Windows' CNG (bcrypt.dll).
#include "platform/md5.h"

// windows.h first: bcrypt.h needs its types.
#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <climits>

namespace platform {
namespace {

bool Succeeded(NTSTATUS status) {
  return status >= 0;
}

}  // namespace

struct Md5::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = false;

  State() {
    if (!Succeeded(::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0))) {
      algorithm = nullptr;
      return;
    }
    // Since Windows 7 CNG keeps the hash object's memory itself when none is given.
    if (!Succeeded(::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0))) {
      hash = nullptr;
      return;
    }
    ok = true;
  }
  ~State() {
    if (hash != nullptr)
      ::BCryptDestroyHash(hash);
    if (algorithm != nullptr)
      ::BCryptCloseAlgorithmProvider(algorithm, 0);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;
};

Md5::Md5() : state_(std::make_unique<State>()) {}

Md5::~Md5() = default;

bool Md5::Update(std::span<const std::uint8_t> bytes) {
  while (state_->ok && !bytes.empty()) {
    const auto piece = static_cast<ULONG>(std::min<std::size_t>(bytes.size(), ULONG_MAX));
    // BCryptHashData does not write to the input, whatever its prototype says.
    state_->ok =
        Succeeded(::BCryptHashData(state_->hash, const_cast<PUCHAR>(bytes.data()), piece, 0));
    bytes = bytes.subspan(piece);
  }
  return state_->ok;
}

std::optional<Md5Digest> Md5::Finish() {
  if (!state_->ok)
    return std::nullopt;
  state_->ok = false;  // a hash object is finished once
  Md5Digest digest{};
  if (!Succeeded(
          ::BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0)))
    return std::nullopt;
  return digest;
}

}  // namespace platform
