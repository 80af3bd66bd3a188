// Feeds arbitrary bytes to the JPEG decoder: libjpeg's errors must come back as no picture
// (never an exit or a jump into freed state), and a decoded picture must be whole and opaque.
#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/decode_limits.h"
#include "imaging/jpeg_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto image = imaging::DecodeJpeg(std::span<const std::uint8_t>(data, size));
  if (!image)
    return 0;
  if (!imaging::ImageSizeAllowed(image->width, image->height) ||
      image->pixels.size() != static_cast<std::size_t>(image->width) * image->height) {
    __builtin_trap();
  }
  for (const imaging::Pixel p : image->pixels) {
    if (imaging::AlphaOf(p) != 255)
      __builtin_trap();
  }
  return 0;
}
