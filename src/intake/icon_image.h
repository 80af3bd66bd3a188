// The images of one icon group and the values the icon file directory is computed from.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/types.h"

namespace intake {

// One image of an icon, its bytes as stored in the source. Most images start with a bitmap
// information header (40 bytes: width at 4, doubled height at 8, planes at 12, bit count at
// 14, image-size field at 20); newer icons store large images as PNG files instead.
struct IconImage {
  Bytes bytes;
  bool png = false;
  std::int32_t width = 0;
  std::int32_t height = 0;  // the picture's height: half the stored height of a bitmap
  std::uint16_t planes = 0;
  std::uint16_t bitCount = 0;
};

// The images of one icon group, in group order.
using IconSet = std::vector<IconImage>;

// The bitmap information header every bitmap image must hold in full.
inline constexpr std::size_t kBitmapHeaderSize = 40;

// Icon images of a group together may not exceed this many bytes (nor the size of their
// source): a real icon group holds a few hundred kilobytes, and a hostile file that lists one
// large resource many times must not make us allocate without bound.
inline constexpr std::uint64_t kMaxIconSetBytes = 64u << 20;

// Reads the header of an image's bytes: a PNG file gives its IHDR width and height, planes 1
// and bit depth times channels; anything else must hold a whole bitmap information header.
// nullopt for bytes too short for their header or a PNG of unknown colour type.
std::optional<IconImage> MakeIconImage(Bytes bytes);

}  // namespace intake
