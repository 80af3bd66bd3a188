// Pictures decoded by Windows Imaging Component (windowscodecs.dll).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/image.h"

namespace platform::windows {

enum class WicContainer { kJpeg, kPng };

// Decodes the first frame of a picture in the given container format into pixels with straight
// alpha as stored (0 to 255). nullopt when the bytes are not such a picture, are damaged, or
// the picture is larger than imaging::kMaxImageSide / kMaxImagePixels (checked before its
// pixels are decoded). Callable from any thread: COM is entered for the call when the thread
// has not entered it.
std::optional<imaging::Image> DecodeWithWic(std::span<const std::uint8_t> data,
                                            WicContainer container);

// The core's JPEG and PNG decoding through WIC: a JPEG comes out opaque (and one with more
// scans than any encoder writes is refused), a PNG's alpha is cut to 0 or 255 at 128.
std::optional<imaging::Image> DecodeJpeg(std::span<const std::uint8_t> data);
std::optional<imaging::Image> DecodePng(std::span<const std::uint8_t> data);

}  // namespace platform::windows
