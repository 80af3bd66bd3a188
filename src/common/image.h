// An RGBA picture in memory: the decoders' output and the compositor's canvas.
#pragma once

#include <cstdint>
#include <vector>

namespace imaging {

// One pixel as 0xAARRGGBB with straight (not premultiplied) alpha. Decoders give 0 or 255
// alpha only: a transparent pixel lets what lies under it show.
using Pixel = std::uint32_t;

constexpr Pixel MakePixel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
  return (Pixel{a} << 24) | (Pixel{r} << 16) | (Pixel{g} << 8) | Pixel{b};
}
constexpr std::uint8_t AlphaOf(Pixel p) {
  return static_cast<std::uint8_t>(p >> 24);
}
constexpr std::uint8_t RedOf(Pixel p) {
  return static_cast<std::uint8_t>(p >> 16);
}
constexpr std::uint8_t GreenOf(Pixel p) {
  return static_cast<std::uint8_t>(p >> 8);
}
constexpr std::uint8_t BlueOf(Pixel p) {
  return static_cast<std::uint8_t>(p);
}

// Width and height in pixels; rows top to bottom, pixels[y * width + x].
struct Image {
  int width = 0;
  int height = 0;
  std::vector<Pixel> pixels;

  Image() = default;
  Image(int w, int h, Pixel fill = 0)
      : width(w),
        height(h),
        pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}

  bool empty() const { return width <= 0 || height <= 0; }
  Pixel at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
  Pixel& at(int x, int y) {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// Decoders refuse pictures larger than this in either direction, and larger than
// kMaxImagePixels in all, before allocating anything.
constexpr int kMaxImageSide = 16384;
constexpr std::int64_t kMaxImagePixels = std::int64_t{64} * 1024 * 1024;

}  // namespace imaging
