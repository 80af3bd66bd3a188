// Painting: the initial window over synthetic artwork, picture placement by display mode, and
// the scaling and blending steps.
#include "window/compositor.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "text/encoding.h"
#include "text/path_encoding.h"
#include "window/ids.h"
#include "window/properties.h"
#include "window_fixture.h"

namespace windowtest {
namespace {

using window::DisplayMode;
using window::PlacePicture;

constexpr Pixel kWhite = imaging::MakePixel(0xFF, 0xFF, 0xFF);
constexpr Pixel kFace = imaging::MakePixel(0xF0, 0xF0, 0xF0);
constexpr Pixel kBlack = imaging::MakePixel(0, 0, 0);

using InitialWindow = WindowTest;

TEST_F(InitialWindow, BackgroundStripBodyAndButtonFaceRows) {
  const imaging::Image c = Snapshot();
  ASSERT_EQ(c.width, 358);
  ASSERT_EQ(c.height, 249);
  // Points of the strip and body that no control covers.
  EXPECT_EQ(c.at(2, 20), kStripBlue);
  EXPECT_EQ(c.at(2, 26), kStripBlue);
  EXPECT_EQ(c.at(2, 27), kWhite);
  EXPECT_EQ(c.at(90, 150), kWhite);
  EXPECT_EQ(c.at(357, 100), kWhite);
  // The background picture is 246 rows tall; the three rows below it show the button face,
  // except where the figure's box covers them.
  for (int y = 246; y < 249; ++y) {
    for (int x = 0; x < 168; ++x)
      ASSERT_EQ(c.at(x, y), kFace) << x << "," << y;
  }
  EXPECT_EQ(c.at(0, 245), kWhite);
}

TEST_F(InitialWindow, FigureBoxShowsTheTopOfTheStillFigureCutByTheWindow) {
  const imaging::Image c = Snapshot();
  // The box is 200 x 120 at 168,128: the figure's rows 0-119 show, and only its columns 0-189
  // lie inside the 358-pixel-wide window.
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 190; ++x) {
      ASSERT_EQ(c.at(168 + x, 128 + y), FigurePixel(x, y)) << x << "," << y;
    }
  }
  EXPECT_EQ(c.at(167, 128), kWhite);  // left of the box
  EXPECT_EQ(c.at(167, 248), kFace);
}

TEST_F(InitialWindow, ButtonsInNormalStateAndEmptyBoxesWhite) {
  const imaging::Image c = Snapshot();
  // Scan button: 80 x 26 at 248,0 showing the top 26 rows of its 80 x 30 image.
  EXPECT_EQ(c.at(248, 0), kScanNormal);
  EXPECT_EQ(c.at(327, 25), kScanNormal);
  EXPECT_EQ(c.at(328, 0), kStripBlue);
  EXPECT_EQ(c.at(300, 26), kStripBlue);
  // Close button: 28 x 26 at 326,1 (its image's last column is cut off).
  EXPECT_EQ(c.at(328, 1), kCloseNormal);
  EXPECT_EQ(c.at(353, 26), kCloseNormal);
  EXPECT_EQ(c.at(354, 1), kStripBlue);
  EXPECT_EQ(c.at(330, 0), kStripBlue);
  // The empty picture boxes show their white background.
  EXPECT_EQ(c.at(18, 47), kWhite);
  EXPECT_EQ(c.at(73, 94), kWhite);
  EXPECT_EQ(c.at(286, 84), kWhite);
}

TEST_F(InitialWindow, ScanButtonCoversTheHintLabelsRightEnd) {
  // The scan button lies above 透明标签4 and the close button; the hint label's text is drawn
  // in white, one line centred in its 240 x 32 box at 8,0.
  ASSERT_FALSE(ports.labelDraws.empty());
  bool hintDrawn = false;
  for (const LabelDraw& d : ports.labelDraws) {
    if (d.box == Rect{8, 0, 240, 32}) {
      hintDrawn = true;
      EXPECT_EQ(d.colour, kWhite);
      EXPECT_EQ(d.lines, platform::LabelLines::kSingleCentred);
      EXPECT_EQ(d.text.size(), 40u);
    }
    EXPECT_FALSE(d.text.empty()) << "empty labels draw nothing";
  }
  EXPECT_TRUE(hintDrawn);
  EXPECT_EQ(At(8, 16), kWhite);
  EXPECT_EQ(At(47, 16), kWhite);  // the 40th byte
  EXPECT_EQ(At(48, 16), kStripBlue);
}

TEST_F(InitialWindow, TheNameLabelDrawsALongNameInTwoLines) {
  // The recording ports measure one pixel per byte: the 176-pixel-wide label takes 176 bytes a
  // line, and the name's two lines leave the empty line and the size line above y 90.
  const Text name = Text(500, 'n') + ".exe";
  window::WriteProperty(window::ids::MainWindow, window::ids::透明标签3,
                        window::PropertyKind::kText, "name " + name + "\r\n\r\nsize 504");
  const Rect nameLabel{104, 40, 176, 72};
  const auto drawn = std::find_if(ports.labelDraws.rbegin(), ports.labelDraws.rend(),
                                  [&](const LabelDraw& d) { return d.box == nameLabel; });
  ASSERT_NE(drawn, ports.labelDraws.rend());
  const std::string ellipsis = "\xA1\xAD";  // "…" in GB18030
  const std::string expected =
      "name " + Text(171, 'n') + "\r\n" + ellipsis + Text(170, 'n') + ".exe\r\n\r\nsize 504";
  EXPECT_EQ(drawn->text, expected);
}

TEST_F(InitialWindow, ANameOfGbkBytesDrawsAsItsCharacters) {
  // On a UTF-8 system the name's GBK bytes travel as escape code points; the label shows the
  // characters they form.
  window::WriteProperty(window::ids::MainWindow, window::ids::透明标签3,
                        window::PropertyKind::kText,
                        text::Utf8PathToGb18030("\xD6\xD0\xCE\xC4.exe"));
  ASSERT_FALSE(ports.labelDraws.empty());
  EXPECT_EQ(ports.labelDraws.back().text, text::Utf8ToGb18030("中文.exe"));
}

TEST_F(InitialWindow, LoadPresentsTheWholeWindowAfterTheCreatedEvent) {
  EXPECT_EQ(events.created, 1);
  ASSERT_FALSE(ports.Presented().empty());
  EXPECT_EQ(ports.Presented().back(), (Rect{0, 0, 358, 249}));
}

TEST(PlacePicture, ByDisplayMode) {
  const Rect box{18, 47, 56, 48};
  struct Case {
    DisplayMode mode;
    int w;
    int h;
    Rect expected;
  };
  const Case cases[] = {
      {DisplayMode::kTopLeft, 24, 24, {18, 47, 24, 24}},
      {DisplayMode::kTopLeft, 200, 150, {18, 47, 200, 150}},  // cut by the box when drawn
      {DisplayMode::kCentred, 32, 32, {30, 55, 32, 32}},
      {DisplayMode::kCentred, 56, 48, {18, 47, 56, 48}},
      {DisplayMode::kCentred, 64, 64, {22, 47, 48, 48}},   // taller: height decides
      {DisplayMode::kCentred, 112, 48, {18, 59, 56, 24}},  // wider: width decides
      {DisplayMode::kCentred, 1000, 1, {18, 70, 56, 1}},   // never shrinks to nothing
      {DisplayMode::kCentred, 2, 2, {45, 70, 2, 2}},       // never scaled up
      {DisplayMode::kStretch, 2, 2, box},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlacePicture(box, c.w, c.h, c.mode), c.expected)
        << static_cast<int>(c.mode) << " " << c.w << "x" << c.h;
  }
}

TEST(DrawPicture, ClipsBlendsByAlphaAndSkipsTransparentPixels) {
  imaging::Image canvas(4, 4, kBlack);
  imaging::Image picture(3, 3, kWhite);
  picture.at(1, 1) = imaging::MakePixel(0xFF, 0, 0, 0);           // transparent
  picture.at(2, 2) = imaging::MakePixel(0xFF, 0xFF, 0xFF, 0x80);  // half
  window::DrawPicture(canvas, picture, 2, 2, Rect{0, 0, 4, 3});
  EXPECT_EQ(canvas.at(2, 2), kWhite);
  EXPECT_EQ(canvas.at(3, 2), kWhite);
  EXPECT_EQ(canvas.at(3, 3), kBlack);  // outside the clip
  EXPECT_EQ(canvas.at(1, 1), kBlack);  // outside the picture
  imaging::Image second(4, 4, kBlack);
  window::DrawPicture(second, picture, 0, 0, Rect{0, 0, 4, 4});
  EXPECT_EQ(second.at(1, 1), kBlack);
  EXPECT_EQ(second.at(2, 2), imaging::MakePixel(0x80, 0x80, 0x80));
  // Far off the canvas: nothing happens and nothing is read out of bounds.
  window::DrawPicture(second, picture, -32627, 0, Rect{0, 0, 4, 4});
  window::DrawPicture(second, picture, 32627, 32627, Rect{0, 0, 4, 4});
}

TEST(DrawPictureScaled, AveragesTheCoveredPixels) {
  // A 4 x 2 picture, left half black and right half white, shrunk to 2 x 1.
  imaging::Image picture(4, 2, kBlack);
  for (int y = 0; y < 2; ++y) {
    picture.at(2, y) = kWhite;
    picture.at(3, y) = kWhite;
  }
  picture.at(1, 0) = kWhite;  // one of the left four is white
  imaging::Image canvas(2, 1, imaging::MakePixel(1, 2, 3));
  window::DrawPictureScaled(canvas, picture, Rect{0, 0, 2, 1}, Rect{0, 0, 2, 1});
  EXPECT_EQ(canvas.at(0, 0), imaging::MakePixel(0x3F, 0x3F, 0x3F));
  EXPECT_EQ(canvas.at(1, 0), kWhite);
}

}  // namespace
}  // namespace windowtest
