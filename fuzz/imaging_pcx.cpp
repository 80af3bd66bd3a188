// Feeds arbitrary bytes to the PCX decoder: nothing may read out of bounds, overflow or crash,
// and a decoded picture must be whole and opaque.
#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/decode_limits.h"
#include "imaging/pcx_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto image = imaging::DecodePcx(std::span<const std::uint8_t>(data, size));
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
