// Writers for the file formats of the artwork: JPEG and PNG (through libjpeg and libpng), GIF and
// ICO (our own).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace artwork {

using Bytes = std::vector<std::uint8_t>;

struct Rgb8 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb8&) const = default;
};

// Rows top to bottom, width * height pixels.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<Rgb8> pixels;
};

struct Rgba8 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;  // 0 transparent, 255 opaque; colours not premultiplied
};

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<Rgba8> pixels;
};

// Baseline JPEG, 3 components, no chroma subsampling, so flat colours keep their values.
Bytes EncodeJpeg(const RgbImage& image, int quality);

struct GifFrame {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;  // width * height palette indices
  int delay = 0;                      // hundredths of a second
  int disposal = 0;                   // 0..3
  bool transparent = false;
};

struct GifImage {
  int width = 0;
  int height = 0;
  std::vector<Rgb8> palette;     // 2, 4, ..., 256 entries
  int transparentIndex = 0;      // also written as the background colour index
  std::optional<int> loopCount;  // NETSCAPE2.0 application extension when set
  std::vector<GifFrame> frames;
};

// GIF89a with a global colour table and a graphic control extension before every frame.
Bytes EncodeGif(const GifImage& gif);

// 8-bit RGBA PNG (through libpng); empty when it cannot be encoded.
Bytes EncodePng(const RgbaImage& image);

// One-image icon file: a 24-bit BMP image and its 1-bit AND mask (true = transparent).
Bytes EncodeIco(const RgbImage& image, const std::vector<bool>& transparent);

// Icon file of several images, in the given order: 32-bit BMP images with straight alpha, each
// with a 1-bit AND mask that masks the pixels under half covered (for systems without alpha).
// Every image at most 255 pixels wide and tall.
Bytes EncodeIcoWithAlpha(const std::vector<RgbaImage>& images);

}  // namespace artwork
