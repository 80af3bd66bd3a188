// JPEG and PNG pictures decoded by WIC.
#include "platform/windows/wic_decode.h"

#include <windows.h>

#include <objbase.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>

#include "platform/jpeg_decoder.h"
#include "platform/png_decoder.h"
#include "support/fixtures.h"

namespace {

using platform::windows::DecodeWithWic;
using platform::windows::WicContainer;

// A minimal PNG writer (8-bit RGBA, stored deflate blocks), so a test controls every pixel.
class PngWriter {
 public:
  // px is cycled over the pixels in row order, so one entry fills any size. With width 2 and two
  // entries, they appear left to right. Each row starts with filter byte 0.
  static Bytes Rgba(int width, int height, const std::vector<std::array<std::uint8_t, 4>>& px) {
    Bytes raw;
    for (int y = 0; y < height; ++y) {
      raw.push_back(0);  // filter: none
      for (int x = 0; x < width; ++x) {
        const auto& p = px[static_cast<std::size_t>(y * width + x) % px.size()];
        raw.insert(raw.end(), p.begin(), p.end());
      }
    }
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    PutBe32(header, static_cast<std::uint32_t>(width));
    PutBe32(header, static_cast<std::uint32_t>(height));
    // Bit depth 8 and colour type 6, then compression, filter and interlace method 0. With width
    // and height this makes the 13-byte IHDR body.
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", Zlib(raw));
    Chunk(png, "IEND", {});
    return png;
  }

 private:
  static void PutBe32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
      out.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  // Bitwise CRC-32 with the reflected polynomial 0xEDB88320. 0u - (crc & 1u) is all ones when the
  // low bit is set, so the polynomial is applied only then.
  static std::uint32_t Crc(const Bytes& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) {
      crc ^= b;
      for (int k = 0; k < 8; ++k)
        crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
  }
  // Chunk layout: data length, then type and data, then the CRC of type plus data; the length is
  // not covered by the CRC.
  static void Chunk(Bytes& png, const char* type, const Bytes& data) {
    PutBe32(png, static_cast<std::uint32_t>(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    png.insert(png.end(), typed.begin(), typed.end());
    PutBe32(png, Crc(typed));
  }
  // A zlib stream of stored blocks only: header 0x78 0x01, then blocks of at most 65535 bytes.
  // Each block has a final-flag byte, LEN and its complement NLEN little-endian, then the raw
  // bytes. E.g. 70000 raw bytes become blocks of 65535 and 4465, and only the second is flagged
  // final. The do-while emits one empty final block for empty input.
  static Bytes Zlib(const Bytes& raw) {
    Bytes out = {0x78, 0x01};
    std::size_t at = 0;
    do {
      const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
      out.push_back(at + n == raw.size() ? 1 : 0);
      out.insert(out.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                             static_cast<std::uint8_t>(~n), static_cast<std::uint8_t>(~n >> 8)});
      out.insert(out.end(), raw.begin() + static_cast<long>(at),
                 raw.begin() + static_cast<long>(at + n));
      at += n;
    } while (at < raw.size());
    // Adler-32 of the uncompressed bytes, modulo 65521, written big-endian as the stream trailer.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
      a = (a + byte) % 65521;
      b = (b + a) % 65521;
    }
    PutBe32(out, (b << 16) | a);
    return out;
  }
};

// Read from the source tree through CHASHA_SOURCE_DIR; the tests expect a 359 by 246 JPEG.
Bytes Background() {
  return testsupport::ReadFileBytes(std::filesystem::path(CHASHA_SOURCE_DIR) / "resources" /
                                    "WindowBackground.jpg");
}

TEST(Wic, DecodesAJpegOpaque) {
  const auto image = platform::DecodeJpeg(Background());
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, 359);
  EXPECT_EQ(image->height, 246);
  for (imaging::Pixel p : image->pixels)
    ASSERT_EQ(imaging::AlphaOf(p), 255);
}

// Colours and alpha come back as stored (straight, not premultiplied); the core's PNG decoder
// then takes alpha from 128 up as opaque.
TEST(Wic, DecodesAPngWithStraightAlpha) {
  // Alpha 100 and 200 fall on either side of the core decoder's 128 threshold.
  const Bytes png = PngWriter::Rgba(2, 1, {{10, 20, 30, 100}, {200, 150, 50, 200}});
  const auto straight = DecodeWithWic(png, WicContainer::kPng);
  ASSERT_TRUE(straight.has_value());
  ASSERT_EQ(straight->width, 2);
  ASSERT_EQ(straight->height, 1);
  EXPECT_EQ(straight->at(0, 0), imaging::MakePixel(10, 20, 30, 100));
  EXPECT_EQ(straight->at(1, 0), imaging::MakePixel(200, 150, 50, 200));

  const auto thresholded = platform::DecodePng(png);
  ASSERT_TRUE(thresholded.has_value());
  // Colours are kept while alpha becomes 0 for 100 and 255 for 200.
  EXPECT_EQ(thresholded->at(0, 0), imaging::MakePixel(10, 20, 30, 0));
  EXPECT_EQ(thresholded->at(1, 0), imaging::MakePixel(200, 150, 50, 255));
}

TEST(Wic, RefusesBytesOfAnotherFormatOrNone) {
  const Bytes png = PngWriter::Rgba(1, 1, {{1, 2, 3, 255}});
  const Bytes jpeg = Background();
  // Each decoder is given the other format, 100 bytes of 0x5A, empty input, and a JPEG cut to its
  // first 200 bytes. None of these yields an image.
  EXPECT_FALSE(DecodeWithWic(png, WicContainer::kJpeg).has_value());
  EXPECT_FALSE(DecodeWithWic(jpeg, WicContainer::kPng).has_value());
  EXPECT_FALSE(platform::DecodeJpeg(png).has_value());
  EXPECT_FALSE(platform::DecodePng(jpeg).has_value());
  const Bytes garbage(100, 0x5A);
  EXPECT_FALSE(DecodeWithWic(garbage, WicContainer::kJpeg).has_value());
  EXPECT_FALSE(DecodeWithWic(garbage, WicContainer::kPng).has_value());
  EXPECT_FALSE(DecodeWithWic({}, WicContainer::kPng).has_value());
  const Bytes cut(jpeg.begin(), jpeg.begin() + 200);
  EXPECT_FALSE(platform::DecodeJpeg(cut).has_value());
}

TEST(Wic, RefusesPicturesWiderThanTheCoreAllows) {
  // A single-row picture exactly kMaxImageSide wide decodes; one pixel wider is refused.
  EXPECT_TRUE(DecodeWithWic(PngWriter::Rgba(imaging::kMaxImageSide, 1, {{0, 0, 0, 255}}),
                            WicContainer::kPng)
                  .has_value());
  EXPECT_FALSE(DecodeWithWic(PngWriter::Rgba(imaging::kMaxImageSide + 1, 1, {{0, 0, 0, 255}}),
                             WicContainer::kPng)
                   .has_value());
}

// A front end's GUI thread is a single-threaded apartment; decoding works there as well as on
// a thread that never entered COM.
TEST(Wic, DecodesOnAThreadInASingleThreadedApartment) {
  const Bytes jpeg = Background();
  bool decoded = false;
  std::thread gui([&] {
    // decoded stays false when CoInitializeEx fails, so a failed apartment setup also fails the
    // test. The join comes before decoded is read, so the read follows the thread's write.
    if (SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
      decoded = platform::DecodeJpeg(jpeg).has_value();
      ::CoUninitialize();
    }
  });
  gui.join();
  EXPECT_TRUE(decoded);
}

}  // namespace
