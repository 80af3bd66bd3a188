// The characters 查杀, lettered by hand as brush strokes in a 100 x 100 box.
#pragma once

#include "raster.h"

namespace artwork {

enum class Glyph { Cha, Sha };

// The glyph's strokes placed in the square whose top-left corner is `origin` and side `size`;
// `weight` is the stroke width in pixels.
Shape GlyphShape(Glyph g, Pt origin, double size, double weight);

}  // namespace artwork
