// Palette selection for the GIF pictures: median cut refined by a few k-means passes.
#pragma once

#include <cstdint>
#include <vector>

#include "encoders.h"

namespace artwork {

// Chooses up to `count` colours that represent `pixels` well. The result is sorted by
// brightness so that it does not depend on the order of the pixels.
std::vector<Rgb8> ChoosePalette(const std::vector<Rgb8>& pixels, std::size_t count);

// The index of the palette entry nearest to c; entries listed in `skip` are never chosen.
std::uint8_t Nearest(const std::vector<Rgb8>& palette, Rgb8 c, int skip = -1);

}  // namespace artwork
