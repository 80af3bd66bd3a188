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

}  // namespace platform::windows
