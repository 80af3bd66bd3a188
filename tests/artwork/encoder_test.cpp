// Round trips through the generator's own GIF and ICO writers, decoded by the independent
// readers of image_readers.h: awkward sizes and a dictionary that fills up and starts over.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "artwork/image_readers.h"
#include "encoders.h"

namespace {

struct GifRoundTrip {
  // Used as the test name suffix.
  const char* name;
  int width;
  int height;
  // Palette size and the range of generated indices.
  int colours;
  std::uint32_t seed;  // 0: smooth ramp, else pseudo-random noise
};

// Fills width*height indices. With seed 0 it makes a ramp where runs of 7 pixels share an index
// that cycles through the colours; for example, with 4 colours, pixels 0-6 give 0, 7-13 give 1,
// and 28-34 give 0 again.
std::vector<std::uint8_t> Pattern(const GifRoundTrip& c) {
  std::vector<std::uint8_t> out;
  std::uint32_t state = c.seed;
  for (int i = 0; i < c.width * c.height; ++i) {
    if (c.seed == 0) {
      out.push_back(static_cast<std::uint8_t>((i / 7) % c.colours));
    } else {
      // A linear congruential step. Its top eight bits are reduced modulo the palette size.
      state = state * 1664525u + 1013904223u;
      out.push_back(
          static_cast<std::uint8_t>((state >> 24) % static_cast<std::uint32_t>(c.colours)));
    }
  }
  return out;
}

class GifWriterRoundTrip : public testing::TestWithParam<GifRoundTrip> {};

TEST_P(GifWriterRoundTrip, IndicesComeBackUnchanged) {
  const GifRoundTrip& c = GetParam();
  artwork::GifImage gif;
  // The screen is 3 wider and 2 taller than the frame, so the frame placed at (1,2) fits. Its
  // bottom edge meets the screen's exactly.
  gif.width = c.width + 3;
  gif.height = c.height + 2;
  for (int i = 0; i < c.colours; ++i) {
    // Palette entries differ in red and green, so no two colours are equal.
    gif.palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7});
  }
  gif.transparentIndex = c.colours - 1;
  gif.loopCount = 3;
  const std::vector<std::uint8_t> indices = Pattern(c);
  // The fields are left, top, width, height, indices, delay 7, disposal 2 and transparency on, in
  // the order the checks below read them back.
  gif.frames.push_back({1, 2, c.width, c.height, indices, 7, 2, true});
  // A second 1x1 frame without transparency shows that the flag is kept per frame.
  gif.frames.push_back({0, 0, 1, 1, {0}, 0, 1, false});

  auto read = artwork_test::ReadGif(artwork::EncodeGif(gif));
  ASSERT_TRUE(read) << "the reader refuses the stream";
  // Every case uses a power of two for the colour count, so the table needs no padding entries.
  EXPECT_EQ(read->globalTableSize, c.colours);
  EXPECT_EQ(read->loopCount, 3);
  ASSERT_EQ(read->frames.size(), 2u);
  const auto& f = read->frames[0];
  EXPECT_EQ(f.left, 1);
  EXPECT_EQ(f.top, 2);
  EXPECT_EQ(f.delay, 7);
  EXPECT_EQ(f.disposal, 2);
  EXPECT_TRUE(f.transparent);
  EXPECT_EQ(f.transparentIndex, c.colours - 1);
  EXPECT_TRUE(f.indices == indices);
  EXPECT_FALSE(read->frames[1].transparent);
  EXPECT_EQ(read->frames[1].indices, std::vector<std::uint8_t>{0});
}

// single_pixel checks the encoder with one index and a 256-colour table.
INSTANTIATE_TEST_SUITE_P(
    Artwork, GifWriterRoundTrip,
    testing::Values(GifRoundTrip{"two_colours_noise", 61, 47, 2, 11},
                    GifRoundTrip{"four_colours_ramp", 13, 5, 4, 0},
                    GifRoundTrip{"sixty_four_colours_noise", 200, 150, 64, 5},
                    // Thousands of new strings: the code table fills and starts over.
                    GifRoundTrip{"full_palette_noise", 181, 97, 256, 3},
                    GifRoundTrip{"full_palette_ramp", 255, 64, 256, 0},
                    GifRoundTrip{"single_pixel", 1, 1, 256, 9}),
    [](const testing::TestParamInfo<GifRoundTrip>& p) { return std::string(p.param.name); });

TEST(Artwork, IcoWriterPadsRowsAndKeepsTheMask) {
  // Five pixels a row: colour rows of 15 bytes padded to 16, mask rows of 1 bit padded to 4 bytes.
  artwork::RgbImage image{5, 5, {}};
  std::vector<bool> transparent;
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) {
      image.pixels.push_back({static_cast<std::uint8_t>(x * 50), static_cast<std::uint8_t>(y * 50),
                              static_cast<std::uint8_t>(x + y)});
      transparent.push_back(x == y);
    }
  }
  const artwork::Bytes bytes = artwork::EncodeIco(image, transparent);
  // 22 bytes of header and entry, 40 of bitmap header, five 16-byte colour rows and five 4-byte
  // mask rows: 162 bytes.
  EXPECT_EQ(bytes.size(), 22u + 40u + 16u * 5u + 4u * 5u);
  auto ico = artwork_test::ReadIco(bytes);
  ASSERT_TRUE(ico);
  EXPECT_EQ(ico->width, 5);
  // The header height counts colour and mask, so it is twice 5.
  EXPECT_EQ(ico->headerHeight, 10);
  EXPECT_EQ(ico->imageOffset + ico->bytesInRes, bytes.size());
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) {
      const std::size_t p = static_cast<std::size_t>(y * 5 + x);
      EXPECT_EQ(ico->pixels[p].r, x * 50) << x << "," << y;
      EXPECT_EQ(ico->pixels[p].g, y * 50) << x << "," << y;
      EXPECT_EQ(ico->pixels[p].b, x + y) << x << "," << y;
      EXPECT_EQ(ico->masked[p], x == y) << x << "," << y;
    }
  }
}

}  // namespace
