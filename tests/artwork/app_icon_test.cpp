// The menu icon drawn at the sizes the package installs: read back through libpng, it has the
// size asked for, transparent corners around an opaque tile, and at 48 pixels it is the window
// icon's picture with real alpha. The Windows program's icon resource holds the same drawing at
// 48, 32 and 16 pixels.
#include <png.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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

// One image of an icon file with 32-bit colour, read apart from the generator's writer.
struct IconImage {
  int width = 0;
  int height = 0;
  Rgba colours;              // r, g, b, a per pixel, rows from the top
  std::vector<bool> masked;  // AND mask bit: true = transparent
};

std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i)
    v = (v << 8) | b.at(at + static_cast<std::size_t>(i));
  return v;
}

// Every image of a 32-bit icon file; nothing when the file is not one.
std::optional<std::vector<IconImage>> ReadIcon32(const std::vector<std::uint8_t>& file) {
  if (file.size() < 6 || Le(file, 0, 2) != 0 || Le(file, 2, 2) != 1)
    return std::nullopt;
  std::vector<IconImage> images;
  const std::uint32_t count = Le(file, 4, 2);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + 16 * static_cast<std::size_t>(i);
    const int width = file.at(entry) == 0 ? 256 : file.at(entry);
    const int height = file.at(entry + 1) == 0 ? 256 : file.at(entry + 1);
    const std::size_t offset = Le(file, entry + 12, 4);
    if (Le(file, entry + 6, 2) != 32 || Le(file, offset, 4) != 40 ||
        static_cast<int>(Le(file, offset + 4, 4)) != width ||
        static_cast<int>(Le(file, offset + 8, 4)) != height * 2 || Le(file, offset + 14, 2) != 32)
      return std::nullopt;
    IconImage image{width, height, Rgba{width, height, {}}, {}};
    image.colours.bytes.resize(static_cast<std::size_t>(width * height) * 4);
    image.masked.resize(static_cast<std::size_t>(width * height));
    const std::size_t colours = offset + 40;
    const std::size_t maskRow = static_cast<std::size_t>((width + 31) / 32 * 4);
    const std::size_t mask = colours + static_cast<std::size_t>(width * height) * 4;
    if (mask + maskRow * static_cast<std::size_t>(height) > file.size())
      return std::nullopt;
    for (int y = 0; y < height; ++y) {
      const auto stored = static_cast<std::size_t>(height - 1 - y);  // rows from the bottom
      for (int x = 0; x < width; ++x) {
        const std::uint8_t* bgra = &file[colours + (stored * width + x) * 4];
        std::uint8_t* rgba = &image.colours.bytes[static_cast<std::size_t>(y * width + x) * 4];
        rgba[0] = bgra[2];
        rgba[1] = bgra[1];
        rgba[2] = bgra[0];
        rgba[3] = bgra[3];
        const std::uint8_t bits = file[mask + stored * maskRow + static_cast<std::size_t>(x / 8)];
        image.masked[static_cast<std::size_t>(y * width + x)] = (bits & (0x80 >> (x % 8))) != 0;
      }
    }
    images.push_back(std::move(image));
  }
  return images;
}

TEST(ProgramIcon, HoldsTheMenuIconDrawingAt48And32And16Pixels) {
  const std::optional<std::vector<IconImage>> images = ReadIcon32(artwork::ProgramIcon());
  ASSERT_TRUE(images);
  ASSERT_EQ(images->size(), 3u);
  const int sizes[] = {48, 32, 16};
  for (std::size_t i = 0; i < 3; ++i) {
    const IconImage& image = (*images)[i];
    SCOPED_TRACE(sizes[i]);
    ASSERT_EQ(image.width, sizes[i]);
    const std::optional<Rgba> png = ReadPng(artwork::AppIconPng(sizes[i]));
    ASSERT_TRUE(png);
    ASSERT_EQ(png->bytes.size(), image.colours.bytes.size());
    EXPECT_EQ(std::memcmp(png->bytes.data(), image.colours.bytes.data(), png->bytes.size()), 0);
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        // Systems that ignore alpha draw through the mask: what is under half covered.
        EXPECT_EQ(image.masked[static_cast<std::size_t>(y * image.width + x)],
                  image.colours.at(x, y)[3] < 128)
            << x << "," << y;
      }
    }
  }
}

}  // namespace
