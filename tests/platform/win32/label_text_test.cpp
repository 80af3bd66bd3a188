// Label captions drawn with DrawTextW in DEFAULT_GUI_FONT onto the canvas: where the ink goes,
// its colour, the clip, mnemonic prefixes and line breaks. Run under Wine with the prefix's fonts
// (scripts/wine-run.sh).
#include "platform/win32/label_text.h"

#include <gtest/gtest.h>

#include "text/encoding.h"

namespace {

using imaging::Image;
using imaging::Pixel;
using platform::LabelLines;
using platform::win32::DrawLabelText;
using platform::win32::LabelTextWidth;

// Any pixel other than kGround counts as ink, so blended edge shades count too.
constexpr Pixel kGround = imaging::MakePixel(0x00, 0x9D, 0xEA);
constexpr Pixel kInk = imaging::MakePixel(0xFF, 0xFF, 0xFF);

// Each call draws on a fresh 120 by 60 canvas filled with kGround, so every drawing starts from
// the same empty picture.
Image Drawn(const Text& text, const Rect& box, const Rect& clip, LabelLines lines) {
  Image canvas(120, 60, kGround);
  DrawLabelText(canvas, box, clip, text, kInk, lines);
  return canvas;
}

// The rows and columns of the pixels that changed.
struct Ink {
  int count = 0;
  Rect bounds;
};

// Counts the changed pixels and takes their bounding box. left and top start past the canvas, and
// right and bottom at -1, so the first ink pixel sets all four. With no ink, bounds keeps its
// default.
Ink InkOf(const Image& canvas) {
  Ink ink;
  int left = canvas.width, top = canvas.height, right = -1, bottom = -1;
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      if (canvas.at(x, y) == kGround)
        continue;
      ++ink.count;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (ink.count > 0)
    ink.bounds = Rect{left, top, right - left + 1, bottom - top + 1};
  return ink;
}

TEST(LabelText, InkStaysInTheBoxAndTheClipAndTheCanvasStaysOpaque) {
  const Rect box{10, 5, 100, 40};
  const Image whole = Drawn("Hello 文件", box, box, LabelLines::kWrapFromTop);
  const Ink ink = InkOf(whole);
  ASSERT_GT(ink.count, 20);
  // Intersecting with the box leaves the bounds unchanged only if the ink lies wholly inside the
  // box.
  EXPECT_EQ(Intersect(ink.bounds, box), ink.bounds);
  EXPECT_LT(ink.bounds.y, box.y + 16) << "wrapped text starts at the top";
  bool brightest = false;
  // Every pixel must stay fully opaque, and at least one must be exactly the ink colour, not only
  // blended shades.
  for (const Pixel p : whole.pixels) {
    EXPECT_EQ(imaging::AlphaOf(p), 0xFF);
    brightest = brightest || p == kInk;
  }
  EXPECT_TRUE(brightest) << "no pixel in the text's colour";

  // A clip 20 wide within the same box must cut some ink away but still keep some.
  const Rect clip{10, 5, 20, 40};
  const Ink clipped = InkOf(Drawn("Hello 文件", box, clip, LabelLines::kWrapFromTop));
  ASSERT_GT(clipped.count, 0);
  EXPECT_EQ(Intersect(clipped.bounds, clip), clipped.bounds);
  EXPECT_LT(clipped.count, ink.count);
}

TEST(LabelText, OneLineLabelIsCentredVertically) {
  const Rect box{0, 0, 120, 60};
  const Ink ink = InkOf(Drawn("Hello", box, box, LabelLines::kSingleCentred));
  ASSERT_GT(ink.count, 0);
  // The middle row of the ink must lie within 5 pixels of the canvas's middle row, 30.
  const int middle = ink.bounds.y + ink.bounds.height / 2;
  EXPECT_NEAR(middle, 30, 5);
}

TEST(LabelText, CrLfStartsANewLine) {
  const Rect box{0, 0, 120, 60};
  const Ink one = InkOf(Drawn("Hello", box, box, LabelLines::kWrapFromTop));
  const Ink two = InkOf(Drawn("Hello\r\n\r\nHello", box, box, LabelLines::kWrapFromTop));
  ASSERT_GT(one.count, 0);
  // Two copies of the same line give exactly twice the ink, and the blank line between them pushes
  // the height past twice that of one line.
  EXPECT_EQ(two.count, 2 * one.count);
  EXPECT_GT(two.bounds.height, 2 * one.bounds.height) << "the empty middle line is missing";
  EXPECT_EQ(two.bounds.width, one.bounds.width);
}

// "&x" underlines x without showing the ampersand, "&&" shows one ampersand; both drawn and
// measured alike.
TEST(LabelText, AmpersandsAreMnemonicPrefixes) {
  EXPECT_EQ(LabelTextWidth("ab"), LabelTextWidth("a&b"));
  EXPECT_GT(LabelTextWidth("a&&b"), LabelTextWidth("ab"));
  // "a&&&b" reads as "a&&", which shows one ampersand, then "&b", which underlines b. It therefore
  // measures the same as "a&&b".
  EXPECT_EQ(LabelTextWidth("a&&b"), LabelTextWidth("a&&&b"));
  const Rect box{0, 0, 120, 60};
  const Ink plain = InkOf(Drawn("ab", box, box, LabelLines::kSingleCentred));
  const Ink underlined = InkOf(Drawn("a&b", box, box, LabelLines::kSingleCentred));
  EXPECT_GT(underlined.count, plain.count) << "no underline";
  // The underline adds ink without moving the left edge, because the ampersand itself is not
  // drawn.
  EXPECT_EQ(underlined.bounds.x, plain.bounds.x);
}

TEST(LabelText, WidthOfALineGrowsWithItsText) {
  EXPECT_EQ(LabelTextWidth(""), 0);
  const int one = LabelTextWidth(text::Utf8ToGb18030("文"));
  EXPECT_GT(one, 4);
  // The same character has the same width each time, so three of them measure exactly three times
  // one.
  EXPECT_EQ(LabelTextWidth(text::Utf8ToGb18030("文文文")), 3 * one);
  EXPECT_GT(LabelTextWidth("WWWW"), LabelTextWidth("iiii"));
}

}  // namespace
