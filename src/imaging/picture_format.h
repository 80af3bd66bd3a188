// Recognition of the picture formats a picture box accepts, by the first bytes of the data.
#pragma once

#include <cstdint>
#include <span>

namespace imaging {

enum class PictureFormat { kNone, kJpeg, kBitmap, kIcon, kCursor, kGif, kPcx };

// The format of `data` judged by its first bytes alone; kNone when no format matches or the
// data is not longer than 5 bytes. Recognised data may still turn out to be undecodable.
PictureFormat DetectPictureFormat(std::span<const std::uint8_t> data);

}  // namespace imaging
