// PNG pictures, as stored inside icon files, through the operating system's PNG library.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/image.h"

namespace platform {

// Decodes a PNG of any colour type and depth. Alpha of 128 and above counts as opaque, below as
// transparent. Nullopt when the data is damaged, truncated or too large.
std::optional<imaging::Image> DecodePng(std::span<const std::uint8_t> data);

}  // namespace platform
