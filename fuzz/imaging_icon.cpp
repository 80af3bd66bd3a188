// Feeds arbitrary bytes to the icon and cursor decoder (directory, bitmap with mask, PNG through
// libpng) and, as a bare bitmap, to the icon bitmap decoder: nothing may read out of bounds,
// overflow or crash, and every pixel of a decoded picture is either opaque or transparent.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "imaging/bmp_decoder.h"
#include "imaging/decode_limits.h"
#include "imaging/icon_decoder.h"

namespace {

void Check(const std::optional<imaging::Image>& image) {
  if (!image)
    return;
  if (!imaging::ImageSizeAllowed(image->width, image->height) ||
      image->pixels.size() != static_cast<std::size_t>(image->width) * image->height) {
    __builtin_trap();
  }
  for (const imaging::Pixel p : image->pixels) {
    if (imaging::AlphaOf(p) != 0 && imaging::AlphaOf(p) != 255)
      __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  Check(imaging::DecodeIconFile(bytes));
  Check(imaging::DecodeIconBitmap(bytes));
  return 0;
}
