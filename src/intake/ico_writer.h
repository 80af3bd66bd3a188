// Writes an icon set as an icon file (the ICO format), or its first image as a bitmap file.
#pragma once

#include <optional>

#include "common/types.h"
#include "intake/icon_image.h"

namespace intake {

// The icon file of `icons`: a 6-byte header (0, type 1, count), one 16-byte directory entry
// per image computed from the image itself (width and height as their low 8 bits, so 256
// gives 0; colour count 2^(planes x bit count) below 8 bits per pixel, else (and for PNG) 0;
// planes; bit count; byte size; offset), then the images in order. A bitmap image is written with
// its image-size field (bytes 20..23) as 0; a PNG image is written unchanged.
Bytes EncodeIconFile(const IconSet& icons);

// A bitmap file (.bmp) holding a bitmap icon image: a 14-byte file header, then the image's
// header with the height halved (an icon stores colour bits and mask under one doubled
// height) and its image-size field 0, then its palette and pixels. The mask that follows the
// colour bits stays behind them; bitmap readers stop after the colour rows. nullopt for a
// PNG image or a header whose palette does not fit in the image.
std::optional<Bytes> EncodeBitmapFile(const IconImage& image);

}  // namespace intake
