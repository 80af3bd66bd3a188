// PNG pictures, as stored inside icon files.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/image.h"

namespace imaging {

// True when `data` starts with the PNG signature.
bool HasPngSignature(std::span<const std::uint8_t> data);

// Decodes a PNG of any colour type and depth. Alpha of 128 and above counts as opaque, below as
// transparent. Nullopt when the data is damaged, truncated or too large.
std::optional<Image> DecodePng(std::span<const std::uint8_t> data);

}  // namespace imaging
