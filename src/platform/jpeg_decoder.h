// JPEG pictures, through the operating system's JPEG library.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/image.h"

namespace platform {

// Decodes a baseline or progressive JPEG in colour, greyscale or CMYK (Adobe-inverted or not)
// into opaque pixels. Nullopt when the data is damaged, ends early or is too large.
std::optional<imaging::Image> DecodeJpeg(std::span<const std::uint8_t> data);

}  // namespace platform
