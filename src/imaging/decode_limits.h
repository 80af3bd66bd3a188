// The size check every decoder makes before it allocates a picture.
#pragma once

#include <cstdint>

#include "common/image.h"

namespace imaging {

// True when a picture of `width` x `height` pixels may be allocated: both sides positive, neither
// above kMaxImageSide and the area not above kMaxImagePixels.
constexpr bool ImageSizeAllowed(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

}  // namespace imaging
