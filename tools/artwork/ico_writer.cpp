/*
 * Writes Windows icon files. Each image is a BMP info header with its height doubled, followed by
 * bottom-up colour rows and a 1-bit mask in which a set bit marks a transparent pixel. EncodeIco
 * stores one 24-bit image whose mask comes from a separate flag per pixel. EncodeIcoWithAlpha
 * writes all directory entries first, then each 32-bit image with a mask derived from alpha. Both
 * expect width times height pixels, row-major from the top.
 */
#include "encoders.h"

namespace artwork {
namespace {

// Little-endian, as are all the icon and BMP fields.
void Put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void Put32(Bytes& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

Bytes EncodeIco(const RgbImage& image, const std::vector<bool>& transparent) {
  const auto w = static_cast<std::uint32_t>(image.width);
  const auto h = static_cast<std::uint32_t>(image.height);
  // Rows are padded to a multiple of 4 bytes: width 10 gives 30 colour bytes padded to 32, and one
  // 4-byte mask row covers up to 32 pixels.
  const std::uint32_t colourRow = (w * 3 + 3) / 4 * 4;
  const std::uint32_t maskRow = (w + 31) / 32 * 4;
  // The leading 40 is the BMP info header that starts the image data.
  const std::uint32_t imageBytes = 40 + colourRow * h + maskRow * h;

  Bytes out;
  Put16(out, 0);  // reserved
  Put16(out, 1);  // icon
  Put16(out, 1);  // one image
  // Sizes take one byte each, so 256 wraps to 0, which icon readers treat as 256.
  out.push_back(static_cast<std::uint8_t>(w & 0xFF));
  out.push_back(static_cast<std::uint8_t>(h & 0xFF));
  out.push_back(0);  // no palette
  out.push_back(0);
  Put16(out, 1);   // planes
  Put16(out, 24);  // bits per pixel
  Put32(out, imageBytes);
  // Image data starts right after the 6-byte header and the single 16-byte directory entry.
  Put32(out, 6 + 16);

  Put32(out, 40);
  Put32(out, w);
  Put32(out, h * 2);  // colour rows and mask rows together
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);  // uncompressed
  Put32(out, colourRow * h + maskRow * h);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);

  // Counting down from h - 1 writes the bottom row first, as BMP pixel data is stored.
  for (std::uint32_t row = h; row-- > 0;) {
    std::uint32_t written = 0;
    for (std::uint32_t x = 0; x < w; ++x) {
      const Rgb8& p = image.pixels[row * w + x];
      out.push_back(p.b);
      out.push_back(p.g);
      out.push_back(p.r);
      written += 3;
    }
    for (; written < colourRow; ++written)
      out.push_back(0);
  }
  for (std::uint32_t row = h; row-- > 0;) {
    for (std::uint32_t byte = 0; byte < maskRow; ++byte) {
      std::uint8_t bits = 0;
      for (std::uint32_t bit = 0; bit < 8; ++bit) {
        const std::uint32_t x = byte * 8 + bit;
        // The leftmost pixel goes in the high bit, and pad bits past the width stay 0.
        if (x < w && transparent[row * w + x])
          bits = static_cast<std::uint8_t>(bits | (0x80 >> bit));
      }
      out.push_back(bits);
    }
  }
  return out;
}

Bytes EncodeIcoWithAlpha(const std::vector<RgbaImage>& images) {
  constexpr std::uint32_t kDirectoryEntry = 16;
  Bytes out;
  Put16(out, 0);  // reserved
  Put16(out, 1);  // icon
  Put16(out, static_cast<std::uint32_t>(images.size()));
  // The first image starts after the header and all entries, and each entry advances the offset by
  // its image's size. For example, 16 and 32 pixel icons sit at 38 and at 38 + 1128 = 1166.
  std::uint32_t offset = 6 + kDirectoryEntry * static_cast<std::uint32_t>(images.size());
  for (const RgbaImage& image : images) {
    const auto w = static_cast<std::uint32_t>(image.width);
    const auto h = static_cast<std::uint32_t>(image.height);
    const std::uint32_t maskRow = (w + 31) / 32 * 4;
    // 32-bit rows need no padding, because 4 bytes per pixel is already a multiple of 4.
    const std::uint32_t imageBytes = 40 + w * 4 * h + maskRow * h;
    out.push_back(static_cast<std::uint8_t>(w & 0xFF));
    out.push_back(static_cast<std::uint8_t>(h & 0xFF));
    out.push_back(0);  // no palette
    out.push_back(0);
    Put16(out, 1);   // planes
    Put16(out, 32);  // bits per pixel
    Put32(out, imageBytes);
    Put32(out, offset);
    offset += imageBytes;
  }
  // Image data must follow in the same order as the entries, since the offsets already written
  // assume it.
  for (const RgbaImage& image : images) {
    const auto w = static_cast<std::uint32_t>(image.width);
    const auto h = static_cast<std::uint32_t>(image.height);
    const std::uint32_t maskRow = (w + 31) / 32 * 4;
    Put32(out, 40);
    Put32(out, w);
    Put32(out, h * 2);  // colour rows and mask rows together
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 0);  // uncompressed
    Put32(out, w * 4 * h + maskRow * h);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    for (std::uint32_t row = h; row-- > 0;) {
      for (std::uint32_t x = 0; x < w; ++x) {
        const Rgba8& p = image.pixels[row * w + x];
        out.push_back(p.b);
        out.push_back(p.g);
        out.push_back(p.r);
        out.push_back(p.a);
      }
    }
    for (std::uint32_t row = h; row-- > 0;) {
      for (std::uint32_t byte = 0; byte < maskRow; ++byte) {
        std::uint8_t bits = 0;
        for (std::uint32_t bit = 0; bit < 8; ++bit) {
          const std::uint32_t x = byte * 8 + bit;
          // Pixels with alpha below 128 are also marked transparent in the mask.
          if (x < w && image.pixels[row * w + x].a < 128)
            bits = static_cast<std::uint8_t>(bits | (0x80 >> bit));
        }
        out.push_back(bits);
      }
    }
  }
  return out;
}

}  // namespace artwork
