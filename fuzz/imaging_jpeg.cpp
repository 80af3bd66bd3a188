// Feeds arbitrary bytes to the JPEG decoder: libjpeg's errors must come back as no picture
// (never an exit or a jump into freed state), and a decoded picture must be whole and opaque.
#include <cstddef>
#include <cstdint>
#include <span>

#include "picture_checks.h"

#include "platform/jpeg_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::CheckDecodedPicture(platform::DecodeJpeg(std::span<const std::uint8_t>(data, size)),
                               fuzzing::Alpha::kOpaque);
  return 0;
}
