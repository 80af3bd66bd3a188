// Paints the window into its RGBA canvas: the background picture at natural size over the
// background colour, then every shown control from the lowest to the topmost, each clipped to
// its own rectangle, the window and the area being repainted.
#pragma once

#include <span>

#include "common/image.h"
#include "platform/ports.h"
#include "window/controls.h"

namespace window {

struct Scene {
  const imaging::Image& background;
  imaging::Pixel backgroundColour;
  std::span<const LiveControl> controls;  // topmost first
};

// Recomposes `area` (clipped to the canvas) of `canvas`. Labels draw only their text, through
// ports.DrawLabelText; everything else is drawn here.
void ComposeArea(imaging::Image& canvas, const Rect& area, const Scene& scene,
                 platform::Ports& ports);

// The drawing steps, exposed for the picture box's own use and for tests.
void FillRect(imaging::Image& canvas, const Rect& rect, imaging::Pixel colour);
// Draws `picture` with its top-left corner at (x, y), within `clip`; pixels blend by alpha.
void DrawPicture(imaging::Image& canvas, const imaging::Image& picture, int x, int y,
                 const Rect& clip);
// Draws `picture` scaled to `target` (averaging the source pixels each target pixel covers).
void DrawPictureScaled(imaging::Image& canvas, const imaging::Image& picture, const Rect& target,
                       const Rect& clip);
// Where a picture of `width` x `height` lands in `box` by display mode `mode`.
Rect PlacePicture(const Rect& box, int width, int height, DisplayMode mode);

}  // namespace window
