// Decoding the bytes of a picture box's Picture property.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/image.h"

namespace imaging {

// The still picture held by `data`, recognised by DetectPictureFormat: a JPEG, a Windows
// bitmap, the chosen image of an icon or cursor file, or a PCX picture. Nullopt for GIF (which
// the GIF player decodes), for unrecognised data and for anything damaged.
std::optional<Image> DecodePicture(std::span<const std::uint8_t> data);

}  // namespace imaging
