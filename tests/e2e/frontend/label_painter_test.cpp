/*
 * Draws text with DrawLabelText onto a white 240 by 120 canvas and measures the result with InkOf,
 * the bounding box of every non-white pixel. Each test then checks one aspect of the drawing
 * against that box: placement, line breaks, wrapping, ampersand handling, clipping or colour.
 */
#include "platform/qt/label_painter.h"

#include <gtest/gtest.h>

namespace platform::qt {
namespace {

// Any pixel not exactly equal to this opaque white counts as ink, so faint antialiasing counts
// too.
constexpr imaging::Pixel kWhite = 0xFFFFFFFF;
constexpr imaging::Pixel kBlack = imaging::MakePixel(0, 0, 0);

struct Ink {
  // All four edges stay at -1 until a pixel is found, so left >= 0 alone tells whether there is
  // any ink.
  int left = -1, right = -1, top = -1, bottom = -1;
  bool any() const { return left >= 0; }
};

Ink InkOf(const imaging::Image& image) {
  Ink ink;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.at(x, y) != kWhite) {
        if (!ink.any()) {
          ink = {x, x, y, y};
        }
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
      }
    }
  }
  return ink;
}

bool RowHasInk(const imaging::Image& image, int y) {
  for (int x = 0; x < image.width; ++x) {
    if (image.at(x, y) != kWhite)
      return true;
  }
  return false;
}

// The default box spans x 10 to 209 and y 10 to 89, and the default clip covers the whole canvas.
imaging::Image Draw(const Text& text, LabelLines lines, Rect box = {10, 10, 200, 80},
                    Rect clip = {0, 0, 240, 120}) {
  imaging::Image canvas(240, 120, kWhite);
  DrawLabelText(canvas, box, clip, text, kBlack, lines);
  return canvas;
}

TEST(LabelPainterTest, EmptyTextDrawsNothing) {
  EXPECT_FALSE(InkOf(Draw("", LabelLines::kWrapFromTop)).any());
}

TEST(LabelPainterTest, DrawsInsideTheBoxAndKeepsPixelsOpaque) {
  const imaging::Image canvas = Draw("File", LabelLines::kWrapFromTop);
  const Ink ink = InkOf(canvas);
  ASSERT_TRUE(ink.any());
  EXPECT_GE(ink.left, 10);
  EXPECT_GE(ink.top, 10);
  EXPECT_LE(ink.bottom, 89);
  for (imaging::Pixel p : canvas.pixels) {
    ASSERT_EQ(imaging::AlphaOf(p), 255);
  }
}

TEST(LabelPainterTest, SingleLineIsCentredVertically) {
  const Ink ink = InkOf(Draw("Hint", LabelLines::kSingleCentred, {10, 10, 200, 80}));
  ASSERT_TRUE(ink.any());
  const int middle = (ink.top + ink.bottom) / 2;
  // The box's vertical middle is 10 + 80 / 2 = 50. The tolerance of 6 pixels allows for uneven
  // ascent and descent in the glyphs.
  EXPECT_NEAR(middle, 10 + 40, 6);
}

TEST(LabelPainterTest, CrLfPairsStartLinesAndAnEmptyLineStaysEmpty) {
  const imaging::Image one = Draw("Name", LabelLines::kWrapFromTop);
  const imaging::Image three = Draw("Name\r\n\r\nSize", LabelLines::kWrapFromTop);
  const Ink first = InkOf(one);
  const Ink all = InkOf(three);
  ASSERT_TRUE(first.any());
  // The ink height of a single line serves as the line height for the checks below.
  const int lineHeight = first.bottom - first.top + 1;
  // The third line lies about two line heights below the first.
  EXPECT_GE(all.bottom - first.bottom, 2 * lineHeight - 2);
  // Between them an empty line: rows without ink.
  int emptyRows = 0;
  // Counts blank rows from just below the first line to about one line height above the overall
  // bottom, where the third line begins.
  for (int y = first.bottom + 1; y < all.bottom - lineHeight; ++y) {
    emptyRows += RowHasInk(three, y) ? 0 : 1;
  }
  EXPECT_GE(emptyRows, lineHeight / 2);
}

TEST(LabelPainterTest, LongTextWrapsOntoMoreLines) {
  const Ink narrow =
      InkOf(Draw("one two three four five six seven", LabelLines::kWrapFromTop, {10, 10, 60, 100}));
  const Ink wide = InkOf(
      Draw("one two three four five six seven", LabelLines::kWrapFromTop, {10, 10, 220, 100}));
  // At width 60 the wrapped text must be more than twice as tall as at width 220, and it must stay
  // left of the narrow box's edge at x 70.
  EXPECT_GT(narrow.bottom - narrow.top, 2 * (wide.bottom - wide.top));
  EXPECT_LE(narrow.right, 10 + 60);
}

TEST(LabelPainterTest, AmpersandUnderlinesAndADoubledOneShows) {
  const Ink plain = InkOf(Draw("AB", LabelLines::kSingleCentred));
  const Ink mnemonic = InkOf(Draw("A&B", LabelLines::kSingleCentred));
  const Ink doubled = InkOf(Draw("A&&B", LabelLines::kSingleCentred));
  // "&B" draws no ampersand: as wide as "AB" (the underline may reach to the end of B's
  // advance, past its ink), with an underline below it.
  EXPECT_GE(mnemonic.right, plain.right);
  EXPECT_LE(mnemonic.right, plain.right + 3);
  EXPECT_GT(mnemonic.bottom, plain.bottom);
  // "&&" shows one ampersand, so the text is wider.
  EXPECT_GT(doubled.right, plain.right + 3);
}

TEST(LabelPainterTest, ClipLimitsTheInk) {
  const imaging::Image canvas =
      Draw("Clipped text", LabelLines::kWrapFromTop, {10, 10, 200, 80}, {10, 10, 20, 80});
  const Ink ink = InkOf(canvas);
  ASSERT_TRUE(ink.any());
  // The clip starts at x 10 and is 20 pixels wide, so x 29 is the last column allowed, although
  // the box alone would allow text up to x 209.
  EXPECT_LE(ink.right, 29);
}

TEST(LabelPainterTest, ColourIsTheGivenOne) {
  // The canvas is black and the ink white, so the pixels counted can only come from the colour
  // passed in; more than 5 exact white pixels is enough.
  imaging::Image canvas(240, 120, kBlack);
  DrawLabelText(canvas, {10, 10, 200, 80}, {0, 0, 240, 120}, "WWWW", kWhite,
                LabelLines::kSingleCentred);
  int white = 0;
  for (imaging::Pixel p : canvas.pixels)
    white += p == kWhite ? 1 : 0;
  EXPECT_GT(white, 5);
}

}  // namespace
}  // namespace platform::qt
