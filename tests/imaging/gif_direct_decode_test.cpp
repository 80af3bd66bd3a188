// The paths by which GIF frames are decoded straight into colours and drawn row by row: they
// must give exactly what the index decoder and a pixel-by-pixel drawing give, touch nothing
// the data does not reach, and cut what lies outside the screen.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "imaging/gif_canvas.h"
#include "imaging/gif_decoder.h"
#include "imaging/gif_lzw.h"
#include "support/gif_writer.h"

namespace imaging {
namespace {

using testsupport::GifFramePlan;
using testsupport::GifWriter;
using testsupport::PackCodes;
using testsupport::Rgb;

const std::vector<Rgb> kPalette = {{0, 0, 0},     {255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                   {255, 255, 0}, {0, 255, 255}, {255, 0, 255}, {128, 128, 128}};
const Pixel kWhite = MakePixel(255, 255, 255);

Pixel Colour(std::uint8_t index) {
  const Rgb& c = kPalette[index];
  return MakePixel(c[0], c[1], c[2]);
}

// Codes of 3 bits (minimum code size 2).
Bytes PackThreeBitCodes(const std::vector<int>& codes) {
  std::vector<std::pair<int, int>> sized;
  for (int code : codes)
    sized.emplace_back(code, 3);
  return PackCodes(sized);
}

// A 4 x 2 image at (left, top) on a 4 x 2 screen whose data ends after three pixels.
Bytes CutShortGif(int left, int top) {
  Bytes image = {
      0x2C, static_cast<std::uint8_t>(left), 0, static_cast<std::uint8_t>(top), 0, 4, 0, 2, 0, 0x00,
      0x02};
  // Clear, 1, 2, 1, then the end code, 4 bits wide once the table has reached 8 entries.
  const Bytes blocks =
      testsupport::ToSubBlocks(PackCodes({{4, 3}, {1, 3}, {2, 3}, {1, 3}, {5, 4}}));
  image.insert(image.end(), blocks.begin(), blocks.end());
  return GifWriter(4, 2, kPalette).Raw(image).Trailer().bytes();
}

TEST(GifColourDecoding, GivesThePaletteColourOfEveryIndexAndTouchesNothingElse) {
  struct Case {
    const char* name;
    std::vector<int> codes;
    std::size_t room;
  };
  const Case cases[] = {
      {"roots", {4, 1, 2, 3, 5}, 8},
      {"table strings", {4, 1, 2, 6, 7, 5}, 16},
      {"code being defined", {4, 1, 6, 7, 5}, 16},
      {"clear in the middle", {4, 1, 2, 4, 3, 6, 5}, 16},
      {"room smaller than the data", {4, 1, 2, 6, 7, 5}, 5},
      {"code beyond the table", {4, 1, 7, 2}, 16},
  };
  std::array<Pixel, 256> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i)
    palette[i] = MakePixel(static_cast<std::uint8_t>(i), 1, 2);
  constexpr Pixel kUntouched = 0x12345678;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes data = PackThreeBitCodes(c.codes);
    std::vector<std::uint8_t> indices;
    const std::size_t count = DecodeGifLzw(data, 2, c.room, indices);
    std::vector<Pixel> colours(c.room, kUntouched);
    ASSERT_EQ(DecodeGifLzwColours(data, 2, palette, colours), count);
    for (std::size_t i = 0; i < c.room; ++i) {
      const Pixel want = i < count ? palette[indices[i]] : kUntouched;
      EXPECT_EQ(colours[i], want) << "at " << i;
    }
  }
  std::vector<Pixel> none(4, kUntouched);
  EXPECT_EQ(DecodeGifLzwColours(PackThreeBitCodes({4, 1}), 12, palette, none), 0u);
  EXPECT_EQ(none, std::vector<Pixel>(4, kUntouched));
}

TEST(GifColourDecoding, PixelsTheDataDoesNotReachShowWhiteInTheStill) {
  // At the screen's origin the rows are decoded straight onto the canvas; elsewhere through
  // indices. Both leave white what the data does not reach.
  struct Case {
    int left, top;
    std::vector<Pixel> want;
  };
  const Pixel R = Colour(1);
  const Pixel G = Colour(2);
  const Pixel W = kWhite;
  const Case cases[] = {
      {0, 0, {R, G, R, W, W, W, W, W}},
      {1, 0, {W, R, G, R, W, W, W, W}},
      {0, 1, {W, W, W, W, R, G, R, W}},
  };
  for (const Case& c : cases) {
    auto still = DecodeGifStill(CutShortGif(c.left, c.top));
    ASSERT_TRUE(still) << c.left << "," << c.top;
    EXPECT_EQ(still->pixels, c.want) << c.left << "," << c.top;
  }
}

TEST(GifColourDecoding, FullWidthFramesTallerThanTheScreenAreCut) {
  GifFramePlan plan;
  plan.width = 3;
  plan.height = 5;
  for (int i = 0; i < 15; ++i)
    plan.indices.push_back(static_cast<std::uint8_t>(i % 8));
  const Bytes gif = GifWriter(3, 2, kPalette).Image(plan).Trailer().bytes();
  auto stream = GifStream::Open(gif);
  ASSERT_TRUE(stream);
  auto frame = stream->NextFrame();
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->pixels.width, 3);
  ASSERT_EQ(frame->pixels.height, 2);
  std::vector<Pixel> want;
  for (int i = 0; i < 6; ++i)
    want.push_back(Colour(static_cast<std::uint8_t>(i % 8)));
  EXPECT_EQ(frame->pixels.pixels, want);
  auto still = DecodeGifStill(gif);
  ASSERT_TRUE(still);
  EXPECT_EQ(still->pixels, want);
}

TEST(GifCanvas, WideFramesDrawLikePixelByPixel) {
  // Widths around the block of pixels drawn together, frames hanging over the canvas edges,
  // and transparent pixels scattered through blocks and tails.
  for (int width : {1, 7, 8, 9, 16, 17, 23}) {
    for (int left : {-3, 0, 5}) {
      Image canvas(20, 3);
      for (std::size_t i = 0; i < canvas.pixels.size(); ++i)
        canvas.pixels[i] = MakePixel(static_cast<std::uint8_t>(i), 200, 100);
      GifFrame frame;
      frame.left = left;
      frame.top = 1;
      frame.pixels = Image(width, 3);
      for (std::size_t i = 0; i < frame.pixels.pixels.size(); ++i)
        frame.pixels.pixels[i] = i % 3 == 1 ? 0 : MakePixel(9, static_cast<std::uint8_t>(i), 9);
      Image want = canvas;
      for (int y = 0; y < frame.pixels.height; ++y) {
        for (int x = 0; x < width; ++x) {
          const int cx = left + x;
          const int cy = frame.top + y;
          const Pixel p = frame.pixels.at(x, y);
          if (cx >= 0 && cx < canvas.width && cy < canvas.height && AlphaOf(p) != 0)
            want.at(cx, cy) = p;
        }
      }
      DrawGifFrame(canvas, frame);
      EXPECT_EQ(canvas.pixels, want.pixels) << "width " << width << " left " << left;
    }
  }
}

}  // namespace
}  // namespace imaging
