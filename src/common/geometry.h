// Rectangles in the main window's client coordinates, and their arithmetic. Computed in 64-bit
// so that controls moved far outside the window (a left edge of -32627) cannot overflow.
#pragma once

#include <algorithm>
#include <cstdint>

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

inline Rect Intersect(const Rect& a, const Rect& b) {
  if (a.empty() || b.empty())
    return Rect{};
  const std::int64_t left = std::max<std::int64_t>(a.x, b.x);
  const std::int64_t top = std::max<std::int64_t>(a.y, b.y);
  const std::int64_t right =
      std::min<std::int64_t>(std::int64_t{a.x} + a.width, std::int64_t{b.x} + b.width);
  const std::int64_t bottom =
      std::min<std::int64_t>(std::int64_t{a.y} + a.height, std::int64_t{b.y} + b.height);
  if (right <= left || bottom <= top)
    return Rect{};
  return Rect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
              static_cast<int>(bottom - top)};
}

// The smallest rectangle holding both; an empty one does not count.
inline Rect Union(const Rect& a, const Rect& b) {
  if (a.empty())
    return b;
  if (b.empty())
    return a;
  const std::int64_t left = std::min<std::int64_t>(a.x, b.x);
  const std::int64_t top = std::min<std::int64_t>(a.y, b.y);
  const std::int64_t right =
      std::max<std::int64_t>(std::int64_t{a.x} + a.width, std::int64_t{b.x} + b.width);
  const std::int64_t bottom =
      std::max<std::int64_t>(std::int64_t{a.y} + a.height, std::int64_t{b.y} + b.height);
  return Rect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
              static_cast<int>(bottom - top)};
}

inline bool Contains(const Rect& r, int x, int y) {
  return !r.empty() && x >= r.x && y >= r.y && std::int64_t{x} < std::int64_t{r.x} + r.width &&
         std::int64_t{y} < std::int64_t{r.y} + r.height;
}
