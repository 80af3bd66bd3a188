// JPEG pictures through libjpeg-turbo.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/image.h"

namespace imaging {

// Decodes a baseline or progressive JPEG in colour, greyscale or CMYK (Adobe-inverted or not)
// into opaque pixels. Nullopt when the data is damaged, ends early or is too large.
std::optional<Image> DecodeJpeg(std::span<const std::uint8_t> data);

}  // namespace imaging
