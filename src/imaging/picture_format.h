// Recognition of the picture formats a picture box accepts, by the first bytes of the data.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace imaging {

enum class PictureFormat { kNone, kJpeg, kBitmap, kIcon, kCursor, kGif, kPcx };

// The format of `data` judged by its first bytes alone; kNone when no format matches or the
// data is not longer than 5 bytes. Recognised data may still turn out to be undecodable.
PictureFormat DetectPictureFormat(std::span<const std::uint8_t> data);

// The eight bytes a PNG starts with (PNG pictures appear inside icon files).
inline constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P',  'N',  'G',
                                                              '\r', '\n', 0x1A, '\n'};

inline bool HasPngSignature(std::span<const std::uint8_t> data) {
  return data.size() >= kPngSignature.size() &&
         std::equal(kPngSignature.begin(), kPngSignature.end(), data.begin());
}

}  // namespace imaging
