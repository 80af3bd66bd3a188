// The digest of bytes in lower-case hex, through CNG.
#include "platform/windows/md5.h"

namespace platform::windows {

Text Md5Hex(const Bytes& bytes) {
  const auto digest = Md5Of(bytes);
  return digest ? HexOf(*digest) : Text{};
}

}  // namespace platform::windows
