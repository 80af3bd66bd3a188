// Stand-in MD5 for a system without its own implementation yet: every digest fails.
#include "platform/md5.h"

namespace platform {

struct Md5::State {};

Md5::Md5() : state_(std::make_unique<State>()) {}

Md5::~Md5() = default;

bool Md5::Update(std::span<const std::uint8_t>) {
  return false;
}

std::optional<Md5Digest> Md5::Finish() {
  return std::nullopt;
}

}  // namespace platform
