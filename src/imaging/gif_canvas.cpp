#include "imaging/gif_canvas.h"

#include <algorithm>
#include <cstdint>

namespace imaging {
namespace {

struct Span2D {
  int x0, y0, x1, y1;  // half-open, in canvas coordinates
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// The part of the rectangle inside the canvas. Computed in 64 bits: frame positions and sizes
// come from the file.
Span2D Clip(const Image& canvas, std::int64_t x, std::int64_t y, std::int64_t width,
            std::int64_t height) {
  const std::int64_t x0 = std::max<std::int64_t>(x, 0);
  const std::int64_t y0 = std::max<std::int64_t>(y, 0);
  const std::int64_t x1 =
      std::min<std::int64_t>(x + std::max<std::int64_t>(width, 0), canvas.width);
  const std::int64_t y1 =
      std::min<std::int64_t>(y + std::max<std::int64_t>(height, 0), canvas.height);
  return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(std::max(x0, x1)),
          static_cast<int>(std::max(y0, y1))};
}

}  // namespace

SavedArea SaveCanvasArea(const Image& canvas, int x, int y, int width, int height) {
  const Span2D s = Clip(canvas, x, y, width, height);
  SavedArea area;
  area.x = s.x0;
  area.y = s.y0;
  if (s.empty())
    return area;
  area.pixels = Image(s.x1 - s.x0, s.y1 - s.y0);
  for (int row = s.y0; row < s.y1; ++row) {
    for (int col = s.x0; col < s.x1; ++col)
      area.pixels.at(col - s.x0, row - s.y0) = canvas.at(col, row);
  }
  return area;
}

void RestoreCanvasArea(Image& canvas, const SavedArea& area) {
  const Span2D s = Clip(canvas, area.x, area.y, area.pixels.width, area.pixels.height);
  for (int row = s.y0; row < s.y1; ++row) {
    for (int col = s.x0; col < s.x1; ++col)
      canvas.at(col, row) = area.pixels.at(col - area.x, row - area.y);
  }
}

void DrawGifFrame(Image& canvas, const GifFrame& frame) {
  const Span2D s = Clip(canvas, frame.left, frame.top, frame.pixels.width, frame.pixels.height);
  for (int row = s.y0; row < s.y1; ++row) {
    for (int col = s.x0; col < s.x1; ++col) {
      const Pixel p = frame.pixels.at(col - frame.left, row - frame.top);
      if (AlphaOf(p) != 0)
        canvas.at(col, row) = p;
    }
  }
}

}  // namespace imaging
