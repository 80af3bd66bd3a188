// Windows bitmaps: "BM" files and the device-independent bitmaps stored inside icon and cursor
// files.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/image.h"

namespace imaging {

// A bitmap file: the 14-byte "BM" file header, a BITMAPCOREHEADER, BITMAPINFOHEADER, V4 or V5
// header, the colour table and the pixels at the offset the file header gives. 1, 2, 4, 8, 16,
// 24 and 32 bits per pixel; uncompressed, bit fields, RLE8 and RLE4; bottom-up and top-down.
// Every pixel comes out opaque (a bitmap's fourth byte is not an alpha channel when it is
// shown). Nullopt when the data is damaged, truncated or too large.
std::optional<Image> DecodeBitmapFile(std::span<const std::uint8_t> data);

// The bitmap of one icon or cursor image: a bitmap header without file header, whose height is
// twice the image's, then the colour table, the colour bits and the 1-bit AND mask, each row
// of them bottom-up. The image is as wide as the header says and half as tall as it stores.
// Mask bits of 1 give transparent pixels; a 32-bit image whose fourth bytes are not all 0 takes
// its transparency from them instead (values of 128 and above count as opaque).
std::optional<Image> DecodeIconBitmap(std::span<const std::uint8_t> data);

}  // namespace imaging
