// What every decoded picture must satisfy, for the picture decoders' fuzz harnesses: a size
// within the limits, one pixel for every place, and alpha 255 (opaque formats) or 0 or 255.
#pragma once

#include <cstddef>
#include <optional>

#include "common/image.h"
#include "imaging/decode_limits.h"

namespace fuzzing {

enum class Alpha { kOpaque, kOpaqueOrTransparent };

inline void CheckDecodedPicture(const std::optional<imaging::Image>& image, Alpha alpha) {
  if (!image)
    return;
  if (!imaging::ImageSizeAllowed(image->width, image->height) ||
      image->pixels.size() !=
          static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height)) {
    __builtin_trap();
  }
  for (const imaging::Pixel p : image->pixels) {
    const auto a = imaging::AlphaOf(p);
    if (a != 255 && (alpha == Alpha::kOpaque || a != 0))
      __builtin_trap();
  }
}

}  // namespace fuzzing
