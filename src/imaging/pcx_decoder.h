// PCX pictures (ZSoft Paintbrush).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/image.h"

namespace imaging {

// Decodes a PCX picture, run-length coded or plain: 8 bits in one plane with the 256-colour
// table at the end of the file (grey levels when it has none), 8 bits in three or four planes
// (red, green, blue; a fourth plane is ignored), 1 bit in one plane (black and white) and 1 bit
// in two to four planes with the 16-colour table of the header. Opaque pixels. Nullopt when the
// data is damaged, truncated or too large, or uses another layout.
std::optional<Image> DecodePcx(std::span<const std::uint8_t> data);

}  // namespace imaging
