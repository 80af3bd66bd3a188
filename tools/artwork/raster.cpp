/*
 * Rasterizes shapes onto a premultiplied RGBA canvas. Fill snaps every outline point, keeps the
 * non-horizontal edges with their direction, and samples 16 sub-scanlines per pixel row. On each
 * sub-scanline it sorts the edge crossings, walks them with a nonzero winding count, and adds each
 * covered span's exact horizontal coverage to a per-pixel accumulator through AddSpan. The summed
 * coverage, times opacity, blends the paint's colour at the pixel centre over the pixel. The
 * geometry helpers build contours and turn polylines into unions of circles and quads, each passed
 * through Oriented.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace artwork {
namespace {

// Sub-scanlines per pixel row; horizontal coverage is computed exactly.
constexpr int kSubRows = 16;

// A non-horizontal edge; yMin and yMax bound the sub-scanlines it crosses, and dir is +1 when it
// runs toward larger y and -1 otherwise.
struct Edge {
  Pt a;
  Pt b;
  double yMin;
  double yMax;
  int dir;
};

// Clamps the span to the row, then adds weight times the covered length to each pixel; e.g. x0 =
// 1.25, x1 = 3.5 and weight 1/16 add 0.75/16 to pixel 1, 1/16 to pixel 2 and 0.5/16 to pixel 3.
void AddSpan(std::vector<double>& acc, double x0, double x1, double weight) {
  const double w = static_cast<double>(acc.size());
  x0 = std::clamp(x0, 0.0, w);
  x1 = std::clamp(x1, 0.0, w);
  if (x1 <= x0)
    return;
  const auto i0 = static_cast<std::size_t>(std::floor(x0));
  const auto i1 = static_cast<std::size_t>(std::floor(x1));
  if (i0 == i1) {
    acc[i0] += (x1 - x0) * weight;
    return;
  }
  acc[i0] += (static_cast<double>(i0 + 1) - x0) * weight;
  for (std::size_t i = i0 + 1; i < i1; ++i)
    acc[i] += weight;
  // When x1 equals the width, i1 is one past the last pixel and its zero-length remainder is
  // skipped.
  if (i1 < acc.size())
    acc[i1] += (x1 - static_cast<double>(i1)) * weight;
}

// Outline points are put on a 1/1024-pixel grid before filling, so that the last-bit
// differences between maths libraries (sin, cos, pow) cannot change a single output byte.
Pt Snap(Pt p) {
  return {std::round(p.x * 1024) / 1024, std::round(p.y * 1024) / 1024};
}

// Shoelace formula over the closed contour; the sign of the result gives the winding direction
// used by Oriented.
double SignedArea(const Contour& c) {
  double area = 0;
  for (std::size_t i = 0; i < c.size(); ++i) {
    const Pt& p = c[i];
    const Pt& q = c[(i + 1) % c.size()];
    area += p.x * q.y - q.x * p.y;
  }
  return area / 2;
}

// About 1.5 segments per pixel of circumference, at least 12; e.g. r = 5 gives ceil(47.12) = 48.
int CircleSegments(double r) {
  return std::max(12, static_cast<int>(std::ceil(2 * std::numbers::pi * r * 1.5)));
}

}  // namespace

// Splits 0xRRGGBB into channels; e.g. 0x009DEA gives (0, 157, 234).
Color Hex(std::uint32_t rgb) {
  return {static_cast<double>((rgb >> 16) & 0xFF), static_cast<double>((rgb >> 8) & 0xFF),
          static_cast<double>(rgb & 0xFF)};
}

Color Mix(Color a, Color b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Paint Solid(Color c) {
  return [c](double, double) { return c; };
}

Paint LinearGradient(Pt from, Color c0, Pt to, Color c1) {
  const Pt d = to - from;
  const double len2 = d.x * d.x + d.y * d.y;
  return [=](double x, double y) {
    // t is the point's projection onto from-to as a fraction of its length, clamped so points past
    // either end take c0 or c1; a zero-length gradient paints c0 everywhere.
    const double t = len2 > 0 ? ((x - from.x) * d.x + (y - from.y) * d.y) / len2 : 0.0;
    return Mix(c0, c1, std::clamp(t, 0.0, 1.0));
  };
}

Paint RadialGradient(Pt centre, double radius, Color inner, Color outer) {
  return [=](double x, double y) {
    // t reaches 1 at the radius, and the outer colour holds beyond it.
    const double t =
        std::sqrt((x - centre.x) * (x - centre.x) + (y - centre.y) * (y - centre.y)) / radius;
    return Mix(inner, outer, std::clamp(t, 0.0, 1.0));
  };
}

// Pixels are stored row by row with every channel zero, which is fully transparent.
Canvas::Canvas(int width, int height)
    : width_(width), height_(height), px_(static_cast<std::size_t>(width * height)) {}

void Canvas::Clear(Color c) {
  for (Px& p : px_)
    p = {c.r, c.g, c.b, 1.0};
}

void Canvas::Fill(const Shape& shape, const Paint& paint, double opacity) {
  std::vector<Edge> edges;
  double top = 1e300;
  double bottom = -1e300;
  for (const Contour& c : shape) {
    for (std::size_t i = 0; i < c.size(); ++i) {
      const Pt a = Snap(c[i]);
      const Pt b = Snap(c[(i + 1) % c.size()]);
      top = std::min(top, a.y);
      // top and bottom come from every snapped point, including ends of horizontal edges, so the
      // row range covers the whole shape.
      bottom = std::max(bottom, a.y);
      // A horizontal edge never crosses a sub-scanline, and skipping it keeps the division by dy
      // below from seeing zero.
      if (a.y == b.y)
        continue;
      edges.push_back({a, b, std::min(a.y, b.y), std::max(a.y, b.y), b.y > a.y ? 1 : -1});
    }
  }
  if (edges.empty())
    return;
  // The row range is clipped to the canvas, so rows outside it are never visited.
  const int row0 = std::max(0, static_cast<int>(std::floor(top)));
  const int row1 = std::min(height_ - 1, static_cast<int>(std::ceil(bottom)));
  std::vector<double> acc(static_cast<std::size_t>(width_));
  std::vector<std::pair<double, int>> crossings;
  std::vector<const Edge*> rowEdges;
  for (int row = row0; row <= row1; ++row) {
    rowEdges.clear();
    for (const Edge& e : edges) {
      // Only edges overlapping this row's band are tested on its sub-scanlines.
      if (e.yMax > row && e.yMin < row + 1)
        rowEdges.push_back(&e);
    }
    if (rowEdges.empty())
      continue;
    std::fill(acc.begin(), acc.end(), 0.0);
    for (int s = 0; s < kSubRows; ++s) {
      // Sub-scanlines sit at the centres of 16 equal bands; e.g. row 3 is sampled at 3.03125,
      // 3.09375 and so on.
      const double sy = row + (s + 0.5) / kSubRows;
      crossings.clear();
      for (const Edge* e : rowEdges) {
        // The half-open range [yMin, yMax) makes a vertex shared by two edges count once.
        if (sy < e->yMin || sy >= e->yMax)
          continue;
        const double x = e->a.x + (sy - e->a.y) * (e->b.x - e->a.x) / (e->b.y - e->a.y);
        crossings.emplace_back(x, e->dir);
      }
      std::sort(crossings.begin(), crossings.end());
      int winding = 0;
      double start = 0;
      // A span opens where the winding leaves zero and closes where it returns to zero; each span
      // adds 1/16 per pixel width since it covers one sub-scanline.
      for (const auto& [x, dir] : crossings) {
        const int before = winding;
        winding += dir;
        if (before == 0 && winding != 0)
          start = x;
        if (before != 0 && winding == 0)
          AddSpan(acc, start, x, 1.0 / kSubRows);
      }
    }
    for (int x = 0; x < width_; ++x) {
      // The capped value guards against floating-point rounding pushing the summed spans past full
      // coverage.
      const double cover = std::min(1.0, acc[static_cast<std::size_t>(x)]);
      if (cover <= 0)
        continue;
      const double a = cover * opacity;
      const Color c = paint(x + 0.5, row + 0.5);
      Px& p = px_[static_cast<std::size_t>(row * width_ + x)];
      // Source-over on premultiplied pixels: the paint scaled by a plus the old value scaled by 1
      // - a, with alpha combined the same way.
      p.r = c.r * a + p.r * (1 - a);
      p.g = c.g * a + p.g * (1 - a);
      p.b = c.b * a + p.b * (1 - a);
      p.a = a + p.a * (1 - a);
    }
  }
}

double Canvas::Alpha(int x, int y) const {
  return px_[static_cast<std::size_t>(y * width_ + x)].a;
}

// The colour is premultiplied, so compositing only adds the background scaled by the uncovered
// part.
Color Canvas::Over(int x, int y, Color background) const {
  const Px& p = px_[static_cast<std::size_t>(y * width_ + x)];
  return {p.r + background.r * (1 - p.a), p.g + background.g * (1 - p.a),
          p.b + background.b * (1 - p.a)};
}

// Reverses a contour with negative signed area, so every contour winds the same way and overlaps
// add to the winding instead of cancelling.
Contour Oriented(Contour c) {
  if (SignedArea(c) < 0)
    std::reverse(c.begin(), c.end());
  return c;
}

Contour Ellipse(Pt centre, double rx, double ry, double rotation) {
  const int n = CircleSegments(std::max(rx, ry));
  Contour c;
  c.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double t = 2 * std::numbers::pi * i / n;
    const Pt local{rx * std::cos(t), ry * std::sin(t)};
    // Each point is placed on the axis-aligned ellipse, then rotated about the centre.
    c.push_back(Rotate(centre + local, centre, rotation));
  }
  return Oriented(std::move(c));
}

Contour Polygon(std::vector<Pt> points) {
  return Oriented(std::move(points));
}

Shape Stroke(const std::vector<Pt>& line, double width) {
  return Brush(line, std::vector<double>(line.size(), width));
}

// Unites a circle of diameter widths[i] at each point with a quad per segment whose ends use the
// two points' half-widths, giving round caps and joins; widths needs at least one entry per point,
// zero widths get no circle and segments shorter than 1e-9 get no quad.
Shape Brush(const std::vector<Pt>& line, const std::vector<double>& widths) {
  Shape s;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const double r = widths[i] / 2;
    if (r > 0)
      s.push_back(Ellipse(line[i], r, r));
    if (i + 1 == line.size())
      break;
    const Pt a = line[i];
    const Pt b = line[i + 1];
    const double len = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
    if (len <= 1e-9)
      continue;
    // Unit normal of the segment; the quad's sides are offset along it by each end's half-width.
    const Pt n{-(b.y - a.y) / len, (b.x - a.x) / len};
    const double ra = widths[i] / 2;
    const double rb = widths[i + 1] / 2;
    s.push_back(Polygon({a + n * ra, b + n * rb, b - n * rb, a - n * ra}));
  }
  return s;
}

// Repeats the first point at the end so the stroke closes the loop.
Shape OutlineOf(const Contour& c, double width) {
  std::vector<Pt> closed = c;
  if (!c.empty())
    closed.push_back(c.front());
  return Stroke(closed, width);
}

// Samples the cubic at segments + 1 evenly spaced t, both ends included, so the polyline starts at
// a and ends at d.
std::vector<Pt> Bezier(Pt a, Pt b, Pt c, Pt d, int segments) {
  std::vector<Pt> out;
  for (int i = 0; i <= segments; ++i) {
    const double t = static_cast<double>(i) / segments;
    const double u = 1 - t;
    out.push_back(a * (u * u * u) + b * (3 * u * u * t) + c * (3 * u * t * t) + d * (t * t * t));
  }
  return out;
}

std::vector<Pt> QuadCurve(Pt a, Pt control, Pt b, int segments) {
  std::vector<Pt> out;
  for (int i = 0; i <= segments; ++i) {
    const double t = static_cast<double>(i) / segments;
    const double u = 1 - t;
    out.push_back(a * (u * u) + control * (2 * u * t) + b * (t * t));
  }
  return out;
}

std::vector<Pt> Chain(std::initializer_list<std::vector<Pt>> parts) {
  std::vector<Pt> out;
  for (const auto& part : parts) {
    for (const Pt& p : part) {
      // Points within 1e-9 of the last output point are dropped, so a curve that ends where the
      // next begins is not doubled.
      if (!out.empty() && std::hypot(out.back().x - p.x, out.back().y - p.y) < 1e-9)
        continue;
      out.push_back(p);
    }
  }
  return out;
}

Shape Join(std::initializer_list<Shape> parts) {
  Shape out;
  for (const Shape& s : parts)
    out.insert(out.end(), s.begin(), s.end());
  return out;
}

Pt Rotate(Pt p, Pt pivot, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const Pt d = p - pivot;
  return {pivot.x + d.x * c - d.y * s, pivot.y + d.x * s + d.y * c};
}

}  // namespace artwork
