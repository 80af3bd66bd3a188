/*
 * Encodes an RGBA image as PNG in memory through libpng's simplified png_image API, returning
 * empty bytes when the size does not match the pixel count or libpng fails.
 */
#include <png.h>

#include "encoders.h"

namespace artwork {

Bytes EncodePng(const RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
    return {};
  }
  std::vector<std::uint8_t> rows;
  rows.reserve(image.pixels.size() * 4);
  for (const Rgba8& p : image.pixels) {
    rows.insert(rows.end(), {p.r, p.g, p.b, p.a});
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGBA;
  // First ask for the size, then write into a buffer of that size.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, rows.data(), 0, nullptr)) {
    return {};
  }
  Bytes out(size);
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, rows.data(), 0, nullptr)) {
    return {};
  }
  // The second call stores the length actually written in size, so the vector is trimmed to it.
  out.resize(size);
  return out;
}

}  // namespace artwork
