// A small vector rasterizer: filled contours with coverage-based antialiasing on an RGBA canvas.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace artwork {

struct Pt {
  double x = 0;
  double y = 0;
};

inline Pt operator+(Pt a, Pt b) {
  return {a.x + b.x, a.y + b.y};
}
inline Pt operator-(Pt a, Pt b) {
  return {a.x - b.x, a.y - b.y};
}
inline Pt operator*(Pt a, double k) {
  return {a.x * k, a.y * k};
}

// A closed outline; a shape is a set of outlines filled together with the nonzero rule.
using Contour = std::vector<Pt>;
using Shape = std::vector<Contour>;

// Colour channels on the 0..255 scale, kept as doubles while drawing.
struct Color {
  double r = 0;
  double g = 0;
  double b = 0;
};

Color Hex(std::uint32_t rgb);
Color Mix(Color a, Color b, double t);

// A paint gives the colour at a point of the picture.
using Paint = std::function<Color(double x, double y)>;
Paint Solid(Color c);
Paint LinearGradient(Pt from, Color c0, Pt to, Color c1);
Paint RadialGradient(Pt centre, double radius, Color inner, Color outer);

// Premultiplied RGBA canvas; starts fully transparent.
class Canvas {
 public:
  Canvas(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }

  // Covers the whole canvas with an opaque colour.
  void Clear(Color c);
  // Paints the shape (nonzero winding) with antialiased edges, blended over what is there.
  void Fill(const Shape& shape, const Paint& paint, double opacity = 1.0);
  void Fill(const Shape& shape, Color c, double opacity = 1.0) { Fill(shape, Solid(c), opacity); }

  // Coverage of the pixel, 0..1.
  double Alpha(int x, int y) const;
  // The pixel composited over an opaque background colour.
  Color Over(int x, int y, Color background) const;

 private:
  struct Px {
    double r = 0, g = 0, b = 0, a = 0;
  };
  int width_;
  int height_;
  std::vector<Px> px_;
};

// Outlines are built with a positive orientation so that overlapping outlines of one shape unite.
Contour Oriented(Contour c);
Contour Ellipse(Pt centre, double rx, double ry, double rotation = 0.0);
Contour Polygon(std::vector<Pt> points);
// A thick polyline with round caps and joins.
Shape Stroke(const std::vector<Pt>& line, double width);
// A polyline whose width changes from point to point (a brush stroke).
Shape Brush(const std::vector<Pt>& line, const std::vector<double>& widths);
// The outline of a contour drawn as a closed thick line.
Shape OutlineOf(const Contour& c, double width);

std::vector<Pt> Bezier(Pt a, Pt b, Pt c, Pt d, int segments);
std::vector<Pt> QuadCurve(Pt a, Pt control, Pt b, int segments);
// Joins polylines end to start, dropping a repeated joint point.
std::vector<Pt> Chain(std::initializer_list<std::vector<Pt>> parts);

Shape Join(std::initializer_list<Shape> parts);

// Rotation by angle (radians) about a pivot.
Pt Rotate(Pt p, Pt pivot, double angle);

}  // namespace artwork
