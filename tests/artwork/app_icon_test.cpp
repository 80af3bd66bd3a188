// The menu icon drawn at the sizes the package installs: read back through libpng, it has the
// size asked for, transparent corners around an opaque tile, and at 48 pixels it is the window
// icon's picture with real alpha.
#include <png.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "artwork/image_readers.h"
#include "pictures.h"
#include "resources/artwork.h"

namespace {

struct Rgba {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bytes;  // r, g, b, a per pixel
  const std::uint8_t* at(int x, int y) const {
    return &bytes[static_cast<std::size_t>(y * width + x) * 4];
  }
};

std::optional<Rgba> ReadPng(const std::vector<std::uint8_t>& data) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, data.data(), data.size())) {
    return std::nullopt;
  }
  png.format = PNG_FORMAT_RGBA;
  Rgba out{static_cast<int>(png.width), static_cast<int>(png.height), {}};
  out.bytes.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, out.bytes.data(), 0, nullptr)) {
    return std::nullopt;
  }
  return out;
}

class AppIcon : public testing::TestWithParam<int> {};

TEST_P(AppIcon, TransparentCornersAroundAnOpaqueTile) {
  const int size = GetParam();
  const std::optional<Rgba> icon = ReadPng(artwork::AppIconPng(size));
  ASSERT_TRUE(icon);
  ASSERT_EQ(icon->width, size);
  ASSERT_EQ(icon->height, size);
  for (const auto& [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}}) {
    // At most a trace of the rounded edge where the tile nearly fills a small icon.
    EXPECT_LT(icon->at(x, y)[3], 16) << "corner " << x << "," << y;
  }
  const int inset = size / 6;
  for (int y = inset; y < size - inset; ++y) {
    for (int x = inset; x < size - inset; ++x) {
      ASSERT_EQ(icon->at(x, y)[3], 255) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, AppIcon, testing::Values(16, 32, 48, 256));

TEST(AppIcon, At48PixelsIsTheWindowIconWithAlpha) {
  const std::optional<Rgba> icon = ReadPng(artwork::AppIconPng(48));
  const auto ico = artwork_test::ReadIco(resources::DefaultIcon());
  ASSERT_TRUE(icon);
  ASSERT_TRUE(ico);
  ASSERT_EQ(ico->pixels.size(), 48u * 48u);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      const std::size_t p = static_cast<std::size_t>(y * 48 + x);
      const std::uint8_t* c = icon->at(x, y);
      // The window icon masks what is less than half covered.
      EXPECT_EQ(ico->masked[p], c[3] < 128) << x << "," << y;
      if (!ico->masked[p]) {
        EXPECT_EQ(c[0], ico->pixels[p].r) << x << "," << y;
        EXPECT_EQ(c[1], ico->pixels[p].g) << x << "," << y;
        EXPECT_EQ(c[2], ico->pixels[p].b) << x << "," << y;
      }
    }
  }
}

}  // namespace
