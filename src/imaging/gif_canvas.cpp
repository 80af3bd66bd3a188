#include "imaging/gif_canvas.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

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

std::size_t Index(int value) {
  return static_cast<std::size_t>(value);
}

// Row `y` of an image, which must lie within it.
std::span<Pixel> CanvasRow(Image& image, int y) {
  const std::size_t w = Index(image.width);
  return std::span<Pixel>(image.pixels).subspan(Index(y) * w, w);
}
std::span<const Pixel> CanvasRow(const Image& image, int y) {
  const std::size_t w = Index(image.width);
  return std::span<const Pixel>(image.pixels).subspan(Index(y) * w, w);
}

// A frame pixel over a canvas pixel: transparent pixels (alpha 0) leave the canvas as it is.
Pixel Over(Pixel under, Pixel p) {
  const Pixel keepUnder = AlphaOf(p) == 0 ? ~Pixel{0} : Pixel{0};
  return (p & ~keepUnder) | (under & keepUnder);
}

constexpr std::size_t kLanes = 8;

}  // namespace

SavedArea SaveCanvasArea(const Image& canvas, int x, int y, int width, int height) {
  const Span2D s = Clip(canvas, x, y, width, height);
  SavedArea area;
  area.x = s.x0;
  area.y = s.y0;
  if (s.empty())
    return area;
  area.pixels = Image(s.x1 - s.x0, s.y1 - s.y0);
  const std::size_t w = static_cast<std::size_t>(s.x1 - s.x0);
  for (int row = s.y0; row < s.y1; ++row) {
    const std::span<const Pixel> from = CanvasRow(canvas, row).subspan(Index(s.x0), w);
    std::copy(from.begin(), from.end(), CanvasRow(area.pixels, row - s.y0).begin());
  }
  return area;
}

void RestoreCanvasArea(Image& canvas, const SavedArea& area) {
  const Span2D s = Clip(canvas, area.x, area.y, area.pixels.width, area.pixels.height);
  if (s.empty())
    return;
  const std::size_t w = static_cast<std::size_t>(s.x1 - s.x0);
  for (int row = s.y0; row < s.y1; ++row) {
    const std::span<const Pixel> from =
        CanvasRow(area.pixels, row - area.y).subspan(Index(s.x0 - area.x), w);
    std::copy(from.begin(), from.end(), CanvasRow(canvas, row).subspan(Index(s.x0)).begin());
  }
}

void DrawGifFrame(Image& canvas, const GifFrame& frame) {
  const Span2D s = Clip(canvas, frame.left, frame.top, frame.pixels.width, frame.pixels.height);
  if (s.empty())
    return;
  const std::size_t w = static_cast<std::size_t>(s.x1 - s.x0);
  for (int row = s.y0; row < s.y1; ++row) {
    const std::span<const Pixel> from =
        CanvasRow(frame.pixels, row - frame.top).subspan(Index(s.x0 - frame.left), w);
    const std::span<Pixel> to = CanvasRow(canvas, row).subspan(Index(s.x0), w);
    // Eight pixels at a time without branches, which the compiler can turn into vector
    // instructions; then the rest.
    std::size_t i = 0;
    for (; i + kLanes <= w; i += kLanes) {
      // All loads before the stores: the two rows are different images, but the compiler
      // cannot know that.
      std::array<Pixel, kLanes> under;
      std::array<Pixel, kLanes> over;
      for (std::size_t k = 0; k < kLanes; ++k) {
        under[k] = to[i + k];
        over[k] = from[i + k];
      }
      for (std::size_t k = 0; k < kLanes; ++k)
        to[i + k] = Over(under[k], over[k]);
    }
    for (; i < w; ++i)
      to[i] = Over(to[i], from[i]);
  }
}

}  // namespace imaging
