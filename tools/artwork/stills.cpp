// The window background, the two picture buttons and the window icon.
#include <algorithm>

#include "glyphs.h"
#include "pictures.h"

namespace artwork {
namespace {

// Highest quality for these flat-colour pictures, where JPEG ringing around the white marks would
// show most.
constexpr int kJpegQuality = 100;

// Both characters side by side, centred on (cx, cy).
Shape Lettering(double cx, double cy, double size, double gap, double weight) {
  // The pair is 2 * size + gap wide and size tall, so left and top put its middle at (cx, cy).
  const double left = cx - size - gap / 2;
  const double top = cy - size / 2;
  return Join({GlyphShape(Glyph::Cha, {left, top}, size, weight),
               GlyphShape(Glyph::Sha, {left + size + gap, top}, size, weight)});
}

}  // namespace

Rgb8 ToRgb8(Color c) {
  // Rounds each channel to nearest and clamps to 0..255.
  auto ch = [](double v) { return static_cast<std::uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); };
  return {ch(c.r), ch(c.g), ch(c.b)};
}

// Composites each canvas pixel over the opaque background, row by row, into an RGB image of the
// same size.
RgbImage Flatten(const Canvas& canvas, Color background) {
  RgbImage img{canvas.width(), canvas.height(), {}};
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x)
      img.pixels.push_back(ToRgb8(canvas.Over(x, y, background)));
  }
  return img;
}

// Walks the four corner arcs clockwise on screen from the top right, nine points per quarter
// circle, and the straight sides are the gaps between arcs; e.g. corner 0 turns from -90 to 0
// degrees, from the top edge to the right edge.
Contour RoundRect(double x0, double y0, double x1, double y1, double radius) {
  Contour c;
  const int steps = 8;
  const Pt centres[4] = {{x1 - radius, y0 + radius},
                         {x1 - radius, y1 - radius},
                         {x0 + radius, y1 - radius},
                         {x0 + radius, y0 + radius}};
  for (int corner = 0; corner < 4; ++corner) {
    for (int i = 0; i <= steps; ++i) {
      const double angle =
          (corner - 1 + static_cast<double>(i) / steps) * 3.14159265358979323846 / 2;
      c.push_back(Rotate(centres[corner] + Pt{radius, 0}, centres[corner], angle));
    }
  }
  return Oriented(c);
}

Bytes WindowBackground() {
  // A blue band over rows 0 to 26 on white, appended one full row at a time.
  RgbImage img{359, 246, {}};
  for (int y = 0; y < img.height; ++y) {
    const Rgb8 c = y <= 26 ? Rgb8{0x00, 0x9D, 0xEA} : Rgb8{0xFF, 0xFF, 0xFF};
    img.pixels.insert(img.pixels.end(), static_cast<std::size_t>(img.width), c);
  }
  return EncodeJpeg(img, kJpegQuality);
}

Bytes ScanButton(bool hot) {
  Canvas canvas(80, 30);
  // Clear makes the canvas opaque, so the white backdrop given to Flatten never shows.
  canvas.Clear(Hex(hot ? 0x00B5EC : 0x009FEB));
  canvas.Fill(Lettering(40, 15, 18, 2.5, 1.75), Hex(0xFFFFFF));
  return EncodeJpeg(Flatten(canvas, Hex(0xFFFFFF)), kJpegQuality);
}

Bytes CloseButton(bool hot) {
  Canvas canvas(29, 26);
  canvas.Clear(Hex(hot ? 0x00C9F3 : 0x009DEA));
  const Pt c{14.5, 13.5};  // a pixel centre, so both strokes stay crisp
  const double r = 5.5;
  // Two 1.4-pixel strokes along the diagonals of an 11-pixel square form the cross.
  canvas.Fill(Join({Stroke({c + Pt{-r, -r}, c + Pt{r, r}}, 1.4),
                    Stroke({c + Pt{r, -r}, c + Pt{-r, r}}, 1.4)}),
              Hex(0xFFFFFF));
  return EncodeJpeg(Flatten(canvas, Hex(0xFFFFFF)), kJpegQuality);
}

namespace {

Canvas AppIconCanvas(int size) {
  // Drawn on a 48-unit grid and scaled, so every size shows the same picture.
  const double k = size / 48.0;
  Canvas canvas(size, size);
  const Contour tile = RoundRect(1 * k, 1 * k, 47 * k, 47 * k, 7 * k);
  canvas.Fill({tile}, LinearGradient({0, 1 * k}, Hex(0x3CC0F7), {0, 47 * k}, Hex(0x0079C8)));
  // A faint white band over the upper half of the tile, at 12 percent opacity, as a highlight.
  canvas.Fill({RoundRect(2.5 * k, 2.5 * k, 45.5 * k, 24 * k, 5.5 * k)}, Hex(0xFFFFFF), 0.12);
  canvas.Fill(OutlineOf(tile, 1.0 * k), Hex(0x005B9A), 0.8);
  // A soft shadow under the letters lifts them off the tile.
  canvas.Fill(Lettering(24.6 * k, 25.4 * k, 20 * k, 2 * k, 2.7 * k), Hex(0x004F86), 0.45);
  canvas.Fill(Lettering(24 * k, 24.5 * k, 20 * k, 2 * k, 2.7 * k), Hex(0xFFFFFF));
  return canvas;
}

}  // namespace

Bytes DefaultIcon() {
  const Canvas canvas = AppIconCanvas(48);
  RgbImage img{48, 48, {}};
  std::vector<bool> transparent;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      // Coverage becomes a yes or no flag per pixel: under half covered counts as transparent.
      const double a = canvas.Alpha(x, y);
      transparent.push_back(a < 0.5);
      // Edge pixels keep the tile's own colour rather than a blend with an assumed backdrop.
      const Color over = canvas.Over(x, y, Hex(0x000000));
      // Compositing over black yields the premultiplied colour, and dividing by alpha recovers the
      // straight one; e.g. half-covered white reads 127.5 and yields 255.
      img.pixels.push_back(a < 0.5 ? Rgb8{0, 0, 0} : ToRgb8({over.r / a, over.g / a, over.b / a}));
    }
  }
  return EncodeIco(img, transparent);
}

namespace {

RgbaImage AppIconImage(int size) {
  const Canvas canvas = AppIconCanvas(size);
  RgbaImage img{size, size, {}};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double a = canvas.Alpha(x, y);
      const Color over = canvas.Over(x, y, Hex(0x000000));
      // The same unpremultiplying, but every partly covered pixel keeps its colour and alpha is
      // stored as a byte; e.g. a = 0.3 gives 77.
      const Rgb8 c = a <= 0 ? Rgb8{0, 0, 0} : ToRgb8({over.r / a, over.g / a, over.b / a});
      img.pixels.push_back({c.r, c.g, c.b, static_cast<std::uint8_t>(a * 255 + 0.5)});
    }
  }
  return img;
}

}  // namespace

Bytes AppIconPng(int size) {
  return EncodePng(AppIconImage(size));
}

Bytes ProgramIcon() {
  // Each size is drawn from scratch on the 48-unit grid rather than scaled from the 48-pixel
  // bitmap.
  return EncodeIcoWithAlpha({AppIconImage(48), AppIconImage(32), AppIconImage(16)});
}

}  // namespace artwork
