// Reference PNGs read through libpng's own simplified interface (not through the decoders under
// test).
#include <png.h>

#include <vector>

#include "imaging/reference_picture.h"

namespace imagingtest {

std::optional<imaging::Image> ReadReferencePng(const std::filesystem::path& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str()))
    return std::nullopt;
  // Choosing PNG_FORMAT_RGBA before PNG_IMAGE_SIZE matters: the size is worked out from the
  // format, so grey, palette or 16-bit files all come out as four 8-bit channels in a buffer of
  // width × height × 4 bytes.
  png.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> rgba(PNG_IMAGE_SIZE(png));
  // A row stride of 0 packs the rows back to back, so pixel i starts at byte 4 × i, which is how
  // the loop below indexes rgba.
  if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) {
    png_image_free(&png);
    return std::nullopt;
  }
  imaging::Image image(static_cast<int>(png.width), static_cast<int>(png.height));
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    image.pixels[i] =
        imaging::MakePixel(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]);
  }
  return image;
}

}  // namespace imagingtest
