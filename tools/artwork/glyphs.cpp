#include "glyphs.h"

#include <vector>

namespace artwork {
namespace {

// A stroke in glyph units; the width runs from `head` to `tail` times the weight.
struct BrushStroke {
  std::vector<Pt> points;
  double head;
  double tail;
};

std::vector<Pt> Line(Pt a, Pt b) {
  return {a, b};
}

std::vector<BrushStroke> Strokes(Glyph g) {
  switch (g) {
    case Glyph::Cha:
      return {
          {Line({13, 22}, {87, 19.5}), 1.05, 0.95},                   // wood: cross stroke
          {Line({50, 3}, {50.5, 47}), 1.05, 0.9},                     // wood: upright
          {QuadCurve({48.5, 23}, {38, 37}, {11, 47}, 8), 1.0, 0.55},  // wood: falling left
          {QuadCurve({52, 24}, {66, 37}, {90, 45}, 8), 0.8, 1.15},    // wood: falling right
          {Line({27, 51}, {28, 82}), 1.0, 0.95},                      // sun: left side
          {Chain({Line({27, 51}, {73, 49.5}), Line({73, 49.5}, {72, 83})}), 1.0, 0.95},
          {Line({29, 66.5}, {71, 65.5}), 0.9, 0.9},  // sun: middle
          {Line({29, 81.5}, {71, 80.5}), 0.9, 0.9},  // sun: base
          {Line({8, 96}, {92, 93.5}), 1.1, 1.0},     // ground stroke
      };
    case Glyph::Sha:
      return {
          {QuadCurve({60, 4}, {52, 22}, {27, 33}, 8), 1.05, 0.6},    // falling left
          {QuadCurve({35, 10}, {54, 20}, {74, 36}, 8), 0.75, 1.15},  // falling right
          {Line({11, 51}, {89, 48}), 1.05, 1.0},                     // cross stroke
          {Chain({Line({50, 37}, {50.5, 91}), Line({50.5, 91}, {41, 84})}), 1.05, 0.7},
          {QuadCurve({45, 60}, {37, 74}, {15, 85}, 8), 1.0, 0.55},   // falling left
          {QuadCurve({58, 64}, {68, 70}, {79, 82}, 6), 0.75, 1.15},  // dot
      };
  }
  return {};
}

}  // namespace

Shape GlyphShape(Glyph g, Pt origin, double size, double weight) {
  Shape out;
  for (const BrushStroke& s : Strokes(g)) {
    std::vector<Pt> points;
    std::vector<double> widths;
    const std::size_t n = s.points.size();
    for (std::size_t i = 0; i < n; ++i) {
      points.push_back(origin + s.points[i] * (size / 100.0));
      const double t = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
      widths.push_back(weight * (s.head + (s.tail - s.head) * t));
    }
    Shape part = Brush(points, widths);
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

}  // namespace artwork
