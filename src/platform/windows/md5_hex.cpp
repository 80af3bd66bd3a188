// intake::Md5Hex on Windows: the digest through CNG.
#include "intake/md5.h"
#include "platform/windows/md5.h"

namespace intake {

Text Md5Hex(const Bytes& bytes) {
  const auto digest = platform::windows::Md5Of(bytes);
  return digest ? platform::windows::HexOf(*digest) : Text{};
}

}  // namespace intake
