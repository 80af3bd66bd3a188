// Checks the embedded pictures: their format facts, the colours that matter, and that the
// generator reproduces exactly the committed files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "artwork/image_readers.h"
#include "resources/artwork.h"
#include "support/fixtures.h"

namespace {

using artwork_test::Rgb;
using Span = std::span<const std::uint8_t>;

// True when each of the three channels is within tolerance of want; tolerance 0 asks for an exact
// match. For example, (2,157,236) is near (0x00,0x9D,0xEA) = (0,157,234) at tolerance 3.
bool Near(Rgb c, Rgb want, int tolerance) {
  return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
         std::abs(c.b - want.b) <= tolerance;
}

// Formats a colour as "(r,g,b)" for failure messages only.
std::string Show(Rgb c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// Light means all three channels strictly above 200, so 200 itself does not count. This is how
// white marks and lettering are found.
bool Light(Rgb c) {
  return c.r > 200 && c.g > 200 && c.b > 200;
}

// Every embedded file with the name the generator gives it.
struct Embedded {
  // The name the generator gives the file, looked up both in its output folder and in resources/.
  const char* file;
  // Returns the bytes compiled into the binary for this file.
  Span (*bytes)();
};

// This list drives both the byte comparison and the expected file count below. A picture the
// generator writes must appear here or in kCommittedOnly, or the count check fails.
const Embedded kEmbedded[] = {
    {"WindowBackground.jpg", resources::WindowBackgroundJpeg},
    {"ScanButtonNormal.jpg", resources::ScanButtonNormalJpeg},
    {"ScanButtonHot.jpg", resources::ScanButtonHotJpeg},
    {"CloseButtonNormal.jpg", resources::CloseButtonNormalJpeg},
    {"CloseButtonHot.jpg", resources::CloseButtonHotJpeg},
    {"FigureStill.gif", resources::FigureStillGif},
    {"WalkingFigure.gif", resources::WalkingFigureGif},
    {"UnknownVerdict.gif", resources::UnknownVerdictGif},
    {"SafeVerdict.gif", resources::SafeVerdictGif},
    {"VirusVerdict.gif", resources::VirusVerdictGif},
    {"DefaultIcon.ico", resources::DefaultIcon},
};

// Files the generator writes that the program does not embed: the Windows program's icon
// resource, which the resource compiler takes from resources/.
const char* const kCommittedOnly[] = {"ProgramIcon.ico"};

// Runs the generator program into a fresh folder: every file it writes must equal, byte for
// byte, the committed file, and the copy embedded in the binary where there is one.
TEST(Artwork, GeneratorReproducesTheCommittedAndEmbeddedFiles) {
  // A fresh folder, so that only what this run writes is counted.
  testsupport::TempDir out;
  // An empty path would turn the command below into a call with an empty target folder.
  ASSERT_FALSE(out.path().empty());
  // Each path is wrapped in single quotes so that spaces keep it as one shell argument.
  const std::string command =
      std::string("'") + CHASHA_ARTWORK_TOOL + "' '" + out.path().string() + "'";
  // A nonzero status from the shell fails at once and prints the command that was run.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  // Counts every entry in the output folder. Comparing the count with both lists catches files the
  // generator writes that no list names.
  const auto written = std::distance(std::filesystem::directory_iterator(out.path()),
                                     std::filesystem::directory_iterator{});
  EXPECT_EQ(static_cast<std::size_t>(written), std::size(kEmbedded) + std::size(kCommittedOnly))
      << "the generator writes files nobody uses";
  // The committed copies live under the source tree's resources folder.
  const std::filesystem::path folder = std::filesystem::path(CHASHA_SOURCE_DIR) / "resources";
  for (const Embedded& e : kEmbedded) {
    SCOPED_TRACE(e.file);
    ASSERT_TRUE(std::filesystem::exists(out / e.file));
    const Bytes made = testsupport::ReadFileBytes(out / e.file);
    const Bytes committed = testsupport::ReadFileBytes(folder / e.file);
    ASSERT_FALSE(made.empty());
    // Compares the whole byte vectors, so a difference in length fails too.
    EXPECT_TRUE(committed == made) << "regenerate with: chasha_artwork resources";
    const Span embedded = e.bytes();
    // Checks both ranges, so an embedded copy that is shorter or longer than the file fails.
    EXPECT_TRUE(std::equal(embedded.begin(), embedded.end(), committed.begin(), committed.end()))
        << "the embedded copy differs from the file";
  }
  // These files have no embedded copy, so each is checked only against the committed file.
  for (const char* file : kCommittedOnly) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(std::filesystem::exists(out / file));
    const Bytes made = testsupport::ReadFileBytes(out / file);
    ASSERT_FALSE(made.empty());
    EXPECT_TRUE(testsupport::ReadFileBytes(folder / file) == made)
        << "regenerate with: chasha_artwork resources";
  }
}

// JPEG pictures: size, components, the flat colour and where the light marks lie.
struct JpegCase {
  // Also used as the test name suffix by the instantiation's naming lambda.
  const char* name;
  Span (*bytes)();
  int width;
  int height;
  Rgb ground;                         // the colour of the corners
  std::optional<std::pair<int, int>>  // centre of the light marks, when there are any
      markCentre;
};

class JpegPictures : public testing::TestWithParam<JpegCase> {};

TEST_P(JpegPictures, SizeComponentsAndColours) {
  const JpegCase& c = GetParam();
  auto jpeg = artwork_test::DecodeJpeg(c.bytes());
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->width, c.width);
  EXPECT_EQ(jpeg->height, c.height);
  EXPECT_EQ(jpeg->components, 3);
  // The pixel checks take their coordinates from the expected size, so they are skipped when the
  // decoded size differs. Otherwise they would read outside the picture.
  if (jpeg->width != c.width || jpeg->height != c.height)
    return;
  const int rightmost = c.width - 1;
  const int lowest = c.height - 1;
  // Checks the top corners and row min(lowest, 3). On the background that row stays inside the
  // blue strip, while the bottom rows are white. The min keeps the row inside pictures shorter
  // than four rows.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{rightmost, 0}, std::pair{0, std::min(lowest, 3)},
                      std::pair{rightmost, std::min(lowest, 3)}}) {
    // A tolerance of 3 allows for JPEG rounding of a flat colour.
    EXPECT_TRUE(Near(jpeg->at(x, y), c.ground, 3)) << x << "," << y << " " << Show(jpeg->at(x, y));
  }
  if (!c.markCentre)
    return;
  // The bounding box starts inverted, so the first light pixel sets all four edges. x1 stays -1
  // when no pixel is light.
  int x0 = c.width, y0 = c.height, x1 = -1, y1 = -1;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      if (!Light(jpeg->at(x, y)))
        continue;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  }
  ASSERT_GE(x1, 0) << "no white marks";
  // The mark centre is the midpoint of the light bounding box. For example, marks spanning x
  // 25..55 give 40, which lies within 1.5 of the expected centre.
  EXPECT_NEAR((x0 + x1) / 2.0, c.markCentre->first, 1.5);
  EXPECT_NEAR((y0 + y1) / 2.0, c.markCentre->second, 1.5);
}

// Each case's name becomes its test name. Corners use the ground colour, and the marks are centred
// on the picture.
INSTANTIATE_TEST_SUITE_P(
    Artwork, JpegPictures,
    testing::Values(
        JpegCase{"background", resources::WindowBackgroundJpeg, 359, 246, {0x00, 0x9D, 0xEA}, {}},
        JpegCase{"scan", resources::ScanButtonNormalJpeg, 80, 30, {0x00, 0x9F, 0xEB}, {{40, 15}}},
        JpegCase{"scan_hot", resources::ScanButtonHotJpeg, 80, 30, {0x00, 0xB5, 0xEC}, {{40, 15}}},
        JpegCase{"close", resources::CloseButtonNormalJpeg, 29, 26, {0x00, 0x9D, 0xEA}, {{14, 13}}},
        JpegCase{
            "close_hot", resources::CloseButtonHotJpeg, 29, 26, {0x00, 0xC9, 0xF3}, {{14, 13}}}),
    [](const testing::TestParamInfo<JpegCase>& p) { return std::string(p.param.name); });

TEST(Artwork, BackgroundHasAnExactBlueStripAndAWhiteBody) {
  auto jpeg = artwork_test::DecodeJpeg(resources::WindowBackgroundJpeg());
  ASSERT_TRUE(jpeg);
  ASSERT_EQ(jpeg->height, 246);
  for (int y = 0; y < jpeg->height; ++y) {
    // Rows 0 to 26, that is 27 rows, must be the strip blue; every row below must be white. Both
    // use tolerance 3.
    const Rgb want = y <= 26 ? Rgb{0x00, 0x9D, 0xEA} : Rgb{0xFF, 0xFF, 0xFF};
    for (int x = 0; x < jpeg->width; ++x) {
      // ASSERT stops at the first wrong pixel rather than reporting thousands.
      ASSERT_TRUE(Near(jpeg->at(x, y), want, 3)) << x << "," << y << " " << Show(jpeg->at(x, y));
    }
  }
}

TEST(Artwork, CloseCrossRunsCornerToCorner) {
  // The same cross geometry is required of the normal and the hot close button.
  for (Span (*bytes)() : {resources::CloseButtonNormalJpeg, resources::CloseButtonHotJpeg}) {
    auto jpeg = artwork_test::DecodeJpeg(bytes());
    ASSERT_TRUE(jpeg);
    // Both diagonals through the centre are light; the middle of each side is not.
    for (int d : {-4, -2, 0, 2, 4}) {
      // Walks the falling diagonal through the centre (14,13). For example, d = 4 probes (18,17).
      EXPECT_TRUE(Light(jpeg->at(14 + d, 13 + d))) << d;
      // Walks the rising diagonal. For example, d = 4 probes (18,9).
      EXPECT_TRUE(Light(jpeg->at(14 + d, 13 - d))) << d;
    }
    // (14,8) lies five pixels above the centre and (9,13) five to its left, between the arms of
    // the cross.
    EXPECT_FALSE(Light(jpeg->at(14, 8)));
    EXPECT_FALSE(Light(jpeg->at(9, 13)));
  }
}

// GIF pictures: the facts a player depends on.
struct GifCase {
  const char* name;
  Span (*bytes)();
  // Logical screen width and height of the GIF.
  int side_w;
  int side_h;
  // Expected number of entries in the global colour table.
  int tableSize;
  bool transparent;
  // Checked against every frame only when set.
  std::optional<int> transparentIndex;
  // Compared directly with the reader's loop count; under the GIF looping extension, 0 means
  // repeat forever.
  std::optional<int> loopCount;
  // One delay per frame, in hundredths of a second. Its length also fixes the expected frame
  // count.
  std::vector<int> delays;
  // Per-frame disposal methods, checked only when given.
  std::optional<std::vector<int>> disposals;
};

class GifPictures : public testing::TestWithParam<GifCase> {};

TEST_P(GifPictures, HeaderTableFramesAndTiming) {
  const GifCase& c = GetParam();
  auto gif = artwork_test::ReadGif(c.bytes());
  ASSERT_TRUE(gif) << "does not decode";
  EXPECT_EQ(gif->signature, "GIF89a");
  EXPECT_TRUE(gif->trailer);
  EXPECT_EQ(gif->width, c.side_w);
  EXPECT_EQ(gif->height, c.side_h);
  EXPECT_EQ(gif->globalTableSize, c.tableSize);
  EXPECT_EQ(gif->loopCount, c.loopCount);
  // Players that clear to the background colour must clear to white, as the picture boxes are.
  ASSERT_LT(gif->backgroundIndex, static_cast<int>(gif->globalTable.size()));
  const Rgb background = gif->globalTable[static_cast<std::size_t>(gif->backgroundIndex)];
  EXPECT_TRUE(Near(background, {255, 255, 255}, 0)) << Show(background);
  // ASSERT here keeps the c.delays[i] and (*c.disposals)[i] lookups below in range.
  ASSERT_EQ(gif->frames.size(), c.delays.size());
  for (std::size_t i = 0; i < gif->frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    const auto& f = gif->frames[i];
    EXPECT_TRUE(f.hasControl);
    EXPECT_FALSE(f.localTable);
    EXPECT_FALSE(f.interlaced);
    EXPECT_EQ(f.delay, c.delays[i]);
    EXPECT_EQ(f.transparent, c.transparent);
    if (c.transparentIndex) {
      EXPECT_EQ(f.transparentIndex, *c.transparentIndex);
    }
    if (c.disposals) {
      EXPECT_EQ(f.disposal, (*c.disposals)[i]);
    }
    EXPECT_LE(f.left + f.width, gif->width);
    EXPECT_LE(f.top + f.height, gif->height);
    // Frames have no local table, so every index must fall inside the global one.
    for (std::uint8_t index : f.indices) {
      ASSERT_LT(index, gif->globalTableSize);
    }
  }
  // Every frame uses the same see-through colour.
  for (const auto& f : gif->frames)
    EXPECT_EQ(f.transparentIndex, gif->frames[0].transparentIndex);
}

// The walking figure has nine frames, each with disposal 1 (leave in place) and see-through index
// 49. The still figure has one frame and no loop count; the virus picture has one frame with delay
// 0.
INSTANTIATE_TEST_SUITE_P(
    Artwork, GifPictures,
    testing::Values(
        GifCase{"figure_still", resources::FigureStillGif, 200, 150, 64, false, {}, {}, {32}, {}},
        GifCase{"walking_figure",
                resources::WalkingFigureGif,
                200,
                150,
                64,
                true,
                49,
                0,
                {48, 16, 16, 16, 32, 48, 16, 16, 16},
                std::vector<int>(9, 1)},
        GifCase{"unknown",
                resources::UnknownVerdictGif,
                24,
                24,
                256,
                true,
                {},
                0,
                {100, 50, 100, 10, 50, 30},
                {}},
        GifCase{"safe", resources::SafeVerdictGif, 24, 24, 256, true, {}, 0, {10, 10}, {}},
        GifCase{"virus", resources::VirusVerdictGif, 24, 24, 256, true, {}, {}, {0}, {}}),
    [](const testing::TestParamInfo<GifCase>& p) { return std::string(p.param.name); });

TEST(Artwork, SafeFaceClearsItsFirstFrame) {
  auto gif = artwork_test::ReadGif(resources::SafeVerdictGif());
  ASSERT_TRUE(gif);
  ASSERT_EQ(gif->frames.size(), 2u);
  // Disposal 2 restores the first frame's area to the background before the second frame is drawn.
  EXPECT_EQ(gif->frames[0].disposal, 2);
}

TEST(Artwork, WalkingPatchesStayAroundTheFigure) {
  auto gif = artwork_test::ReadGif(resources::WalkingFigureGif());
  ASSERT_TRUE(gif);
  ASSERT_EQ(gif->frames.size(), 9u);
  const auto& first = gif->frames[0];
  // The first frame covers the whole 200x150 screen. Later frames are patches that stay between x
  // 90 and 168.
  EXPECT_EQ(first.left, 0);
  EXPECT_EQ(first.top, 0);
  EXPECT_EQ(first.width, 200);
  EXPECT_EQ(first.height, 150);
  for (std::size_t i = 1; i < gif->frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    const auto& f = gif->frames[i];
    EXPECT_GE(f.left, 90);
    EXPECT_LE(f.left + f.width, 168);
    EXPECT_GE(f.width, 53);
    EXPECT_LE(f.width, 70);
    EXPECT_GE(f.height, 82);
    EXPECT_LE(f.height, 93);
  }
}

// Replays the cycle twice: a pose may leave nothing behind when the loop starts over, and each
// frame must look the same on every pass. The figure stays in its lane and is drawn in purple.
TEST(Artwork, WalkingCycleLoopsWithoutTraces) {
  auto gif = artwork_test::ReadGif(resources::WalkingFigureGif());
  ASSERT_TRUE(gif);
  // The canvas persists across frames and passes, as in a player. Pass two therefore starts from
  // whatever pass one's last disposal left behind.
  std::vector<Rgb> canvas;
  std::vector<std::vector<Rgb>> firstPass;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < gif->frames.size(); ++i) {
      // Each snapshot is taken after drawing and before disposing, which is the picture a viewer
      // sees.
      artwork_test::DrawFrame(*gif, i, canvas);
      if (pass == 0) {
        firstPass.push_back(canvas);
      } else {
        const auto& before = firstPass[i];
        // Any pixel left over from the end of the first loop makes a frame of the second pass
        // differ from its snapshot.
        const bool same =
            std::equal(canvas.begin(), canvas.end(), before.begin(),
                       [](Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; });
        EXPECT_TRUE(same) << "frame " << i + 1 << " differs on the second pass";
      }
      artwork_test::DisposeFrame(*gif, i, canvas);
    }
  }
  for (std::size_t i = 0; i < firstPass.size(); ++i) {
    int purple = 0;
    for (int y = 0; y < 150; ++y) {
      for (int x = 0; x < 200; ++x) {
        const Rgb c = firstPass[i][static_cast<std::size_t>(y * 200 + x)];
        // Outside the lane x 90..167 every pixel of every frame must be pure white.
        if (x < 90 || x >= 168) {
          EXPECT_TRUE(Near(c, {255, 255, 255}, 0)) << "frame " << i + 1 << " at " << x << "," << y;
        }
        // A rough purple test: strong red and blue with weak green. More than 300 such pixels are
        // required per frame.
        if (c.r > 90 && c.b > 130 && c.g < 90)
          ++purple;
      }
    }
    EXPECT_GT(purple, 300) << "frame " << i + 1 << " shows no purple suit";
  }
}

TEST(Artwork, StillFigureStandsOnWhiteInTheRightHalf) {
  auto gif = artwork_test::ReadGif(resources::FigureStillGif());
  ASSERT_TRUE(gif);
  std::vector<Rgb> canvas;
  artwork_test::DrawFrame(*gif, 0, canvas);
  // Bounding box of the non-white pixels of the single frame, starting inverted as above.
  int x0 = 200, x1 = -1, y0 = 150, y1 = -1;
  for (int y = 0; y < 150; ++y) {
    for (int x = 0; x < 200; ++x) {
      if (Near(canvas[static_cast<std::size_t>(y * 200 + x)], {255, 255, 255}, 0))
        continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  // x0 >= 100 puts the whole figure in the right half of the 200-pixel-wide picture.
  EXPECT_GE(x0, 100);
  EXPECT_GE(y0, 0);
  EXPECT_LT(y1, 120) << "the picture box shows only the top 120 rows";
  EXPECT_GT(x1 - x0, 30);
  EXPECT_GT(y1 - y0, 70);
}

// The small verdict pictures: corners see-through, the face or bird in the middle.
struct VerdictCase {
  const char* name;
  Span (*bytes)();
  // The sample point is given as x and y on the 24x24 frame.
  int x;  // a point that shows the picture's main colour
  int y;
  // Decides whether the sampled colour is the picture's main colour.
  bool (*looksRight)(Rgb);
};

class VerdictPictures : public testing::TestWithParam<VerdictCase> {};

TEST_P(VerdictPictures, TransparentCornersAndTheirMainColour) {
  const VerdictCase& c = GetParam();
  auto gif = artwork_test::ReadGif(c.bytes());
  ASSERT_TRUE(gif);
  for (std::size_t i = 0; i < gif->frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    const auto& f = gif->frames[i];
    ASSERT_EQ(f.width, 24);
    ASSERT_EQ(f.height, 24);
    // Flat indices of the four corners: 0, 23, 552 (bottom-left) and 575 (bottom-right).
    for (int p : {0, 23, 24 * 23, 24 * 24 - 1}) {
      EXPECT_EQ(f.indices[static_cast<std::size_t>(p)], f.transparentIndex);
    }
    std::vector<Rgb> canvas;
    artwork_test::DrawFrame(*gif, i, canvas);
    // The sample is read from the drawn canvas at y * 24 + x, so for (12,8) that is index 204.
    const Rgb inside = canvas[static_cast<std::size_t>(c.y * 24 + c.x)];
    EXPECT_TRUE(c.looksRight(inside)) << Show(inside);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Artwork, VerdictPictures,
    testing::Values(
        // Between the eyes a face is plain yellow.
        VerdictCase{"unknown", resources::UnknownVerdictGif, 12, 8,
                    [](Rgb c) { return c.r > 200 && c.g > 140 && c.b < 120; }},
        VerdictCase{"safe", resources::SafeVerdictGif, 12, 8,
                    [](Rgb c) { return c.r > 200 && c.g > 140 && c.b < 120; }},
        // The penguin's white front.
        VerdictCase{"virus", resources::VirusVerdictGif, 12, 16, [](Rgb c) { return Light(c); }}),
    [](const testing::TestParamInfo<VerdictCase>& p) { return std::string(p.param.name); });

TEST(Artwork, IconIsOneMaskedTwentyFourBitImage) {
  const Span bytes = resources::DefaultIcon();
  auto ico = artwork_test::ReadIco(bytes);
  ASSERT_TRUE(ico);
  // One image, so the directory is 6 + 16 bytes and the bitmap starts at offset 22. Nothing
  // follows the image.
  EXPECT_EQ(ico->count, 1);
  EXPECT_EQ(ico->width, 48);
  EXPECT_EQ(ico->height, 48);
  EXPECT_EQ(ico->bitCount, 24);
  EXPECT_EQ(ico->imageOffset, 22u);
  EXPECT_EQ(ico->imageOffset + ico->bytesInRes, bytes.size());
  EXPECT_EQ(ico->headerWidth, 48);
  // The bitmap header counts the colour and mask rows together, so its height is twice 48.
  EXPECT_EQ(ico->headerHeight, 96);
  EXPECT_EQ(ico->headerBitCount, 24);
  EXPECT_EQ(ico->compression, 0u);
  ASSERT_EQ(ico->pixels.size(), 48u * 48u);
  // Rounded corners are masked out; the tile itself is opaque and blue.
  EXPECT_TRUE(ico->masked[0]);
  EXPECT_TRUE(ico->masked[47]);
  EXPECT_TRUE(ico->masked[47 * 48]);
  EXPECT_TRUE(ico->masked[48 * 48 - 1]);
  int light = 0;
  // Inside the 4-pixel border, that is the square 4..43, every pixel must be unmasked.
  for (int y = 4; y < 44; ++y) {
    for (int x = 4; x < 44; ++x) {
      const std::size_t p = static_cast<std::size_t>(y * 48 + x);
      EXPECT_FALSE(ico->masked[p]) << x << "," << y;
      const Rgb c = ico->pixels[p];
      if (Light(c)) {
        ++light;
      } else {
        // Tile and lettering edges: blue, or blue blended towards white.
        EXPECT_TRUE(c.b > c.r + 20 && c.b >= c.g)
            << "not blue at " << x << "," << y << " " << Show(c);
      }
    }
  }
  EXPECT_GT(light, 150) << "the white lettering is missing";
}

}  // namespace
