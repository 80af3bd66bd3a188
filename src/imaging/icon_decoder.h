// Icon (.ico) and cursor (.cur) files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/image.h"

namespace imaging {

// One entry of an icon or cursor directory, as stored. A width or height byte of 0 stands for
// 256; colourCount is 0 for images of 256 colours or more.
struct IconDirectoryEntry {
  std::uint8_t width = 0;
  std::uint8_t height = 0;
  std::uint8_t colourCount = 0;
  std::uint32_t bytesInResource = 0;
  std::uint32_t imageOffset = 0;
};

// The directory of an icon (type 1) or cursor (type 2) file; nullopt when the header is not
// one of those, counts no image, or the entries run past the data.
std::optional<std::vector<IconDirectoryEntry>> ReadIconDirectory(
    std::span<const std::uint8_t> data);

// The index of the image shown: the first entry 32 wide with 16 colours or more, otherwise
// the last entry. `entries` must not be empty.
std::size_t ChooseIconImage(std::span<const IconDirectoryEntry> entries);

// The chosen image of an icon or cursor file at its own size: a bitmap with its AND mask (or
// alpha channel) giving transparent pixels, or a PNG. Nullopt when the file or the chosen
// image is damaged or too large.
std::optional<Image> DecodeIconFile(std::span<const std::uint8_t> data);

}  // namespace imaging
