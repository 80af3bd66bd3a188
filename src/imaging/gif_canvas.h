// Composing GIF frames onto a canvas: drawing a frame and saving and restoring the area under
// it, all clipped to the canvas.
#pragma once

#include "common/image.h"
#include "imaging/gif_decoder.h"

namespace imaging {

// A copy of part of a canvas and where it came from.
struct SavedArea {
  int x = 0;
  int y = 0;
  Image pixels;
};

// Copies the part of `canvas` inside the rectangle (clipped to the canvas; possibly empty).
SavedArea SaveCanvasArea(const Image& canvas, int x, int y, int width, int height);
// Puts a saved area back where it came from.
void RestoreCanvasArea(Image& canvas, const SavedArea& area);

// Draws `frame` at its position; pixels with alpha 0 leave the canvas as it is.
void DrawGifFrame(Image& canvas, const GifFrame& frame);

// The colour a GIF canvas starts with: opaque white.
constexpr Pixel kGifCanvasWhite = MakePixel(255, 255, 255);

}  // namespace imaging
