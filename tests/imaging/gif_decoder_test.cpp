/*
 * Checks the GIF decoder. GifStream::Open reads the header, screen size and global table, and each
 * NextFrame call gives the next frame; after the last frame, or after damaged data, the next call
 * starts over with the first. ClassifyGif and IsSingleFrame sort data into nothing, still or
 * animated, and DecodeGifStill flattens the first frame onto white. DecodeGifLzw and the canvas
 * helpers are tested on their own. Most inputs are built in place with GifWriter; the reference
 * cases compare against ImageMagick's RGBA dumps.
 */
#include "imaging/gif_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/gif_canvas.h"
#include "imaging/gif_lzw.h"
#include "support/fixtures.h"
#include "support/gif_writer.h"

namespace imaging {
namespace {

using testsupport::GifFramePlan;
using testsupport::GifWriter;
using testsupport::PackCodes;
using testsupport::Rgb;
using testsupport::Solid;

// Eight entries, so every 3-bit index has a colour: index 1 is red, 2 green and 3 blue, which is
// what Solid(..., 1), Solid(..., 2) and Solid(..., 3) show below.
const std::vector<Rgb> kPalette = {{0, 0, 0},     {255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                   {255, 255, 0}, {0, 255, 255}, {255, 0, 255}, {128, 128, 128}};
// The colours the first palette entries should decode to, for comparing decoded pixels by value.
const Pixel kBlack = MakePixel(0, 0, 0);
const Pixel kRed = MakePixel(255, 0, 0);
const Pixel kGreen = MakePixel(0, 255, 0);
const Pixel kBlue = MakePixel(0, 0, 255);
const Pixel kWhite = MakePixel(255, 255, 255);

// The colour of the frame's single-colour image, checked to be single-coloured.
Pixel SolidColour(const GifFrame& frame) {
  // EXPECT rather than ASSERT because the function returns a value; on an empty frame it returns
  // 0, and the caller's own comparison then decides whether that is a failure.
  EXPECT_FALSE(frame.pixels.empty());
  if (frame.pixels.empty())
    return 0;
  // Each pixel is compared with the first one, so a frame of mixed colours adds a failure for
  // every pixel that differs.
  for (Pixel p : frame.pixels.pixels)
    EXPECT_EQ(p, frame.pixels.pixels[0]);
  return frame.pixels.pixels[0];
}

// ---- Reference decodes made by ImageMagick (tests/data/gif/make_references.sh) ----

struct ReferenceCase {
  // File stem under the gif test data directory; the frame index counts from 0.
  const char* file;
  int frame;
  // Where the frame sits on the logical screen, and its size, as ImageMagick reports them.
  int left, top, width, height;
  bool interlaced;
};

class GifReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(GifReference, FrameMatchesImageMagick) {
  const ReferenceCase& c = GetParam();
  const std::string dir = std::string(CHASHA_TEST_DATA_DIR) + "/gif/";
  const Bytes gif = testsupport::ReadFileBytes(dir + c.file + ".gif");
  const Bytes rgba =
      testsupport::ReadFileBytes(dir + c.file + "-" + std::to_string(c.frame) + ".rgba");
  auto stream = GifStream::Open(gif);
  ASSERT_TRUE(stream);
  std::optional<GifFrame> frame;
  for (int i = 0; i <= c.frame; ++i)
    frame = stream->NextFrame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->left, c.left);
  EXPECT_EQ(frame->top, c.top);
  ASSERT_EQ(frame->pixels.width, c.width);
  ASSERT_EQ(frame->pixels.height, c.height);
  EXPECT_EQ(frame->interlaced, c.interlaced);
  // Checked before any indexing so a short dump cannot be read past its end; for "lzw", 72 x 60 x
  // 4 = 17280 bytes.
  ASSERT_EQ(rgba.size(), static_cast<std::size_t>(c.width * c.height * 4));
  int mismatches = 0;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y * c.width + x) * 4;
      const Pixel got = frame->pixels.at(x, y);
      // Where the reference alpha is 0, only the decoded alpha is checked, because the colour
      // under a transparent pixel is not compared.
      const bool expectTransparent = rgba[at + 3] == 0;
      const Pixel want = MakePixel(rgba[at], rgba[at + 1], rgba[at + 2]);
      const bool same = expectTransparent ? AlphaOf(got) == 0 : got == want;
      // The increment runs only for a mismatch, so the count covers every bad pixel, but only the
      // first five are printed.
      if (!same && ++mismatches <= 5) {
        ADD_FAILURE() << c.file << " frame " << c.frame << " at " << x << "," << y << ": got "
                      << std::hex << got << " want " << want
                      << (expectTransparent ? " (transparent)" : "");
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// The naming function yields "local_frame0" and "local_frame1"; two cases share the file "local",
// and the frame number keeps their test names apart.
INSTANTIATE_TEST_SUITE_P(ImageMagick, GifReference,
                         ::testing::Values(ReferenceCase{"lzw", 0, 0, 0, 72, 60, false},
                                           ReferenceCase{"interlaced", 0, 0, 0, 13, 11, true},
                                           ReferenceCase{"local", 0, 0, 0, 9, 7, false},
                                           ReferenceCase{"local", 1, 3, 2, 5, 4, false}),
                         [](const ::testing::TestParamInfo<ReferenceCase>& param) {
                           return std::string(param.param.file) + "_frame" +
                                  std::to_string(param.param.frame);
                         });

// ---- Header and logical screen ----

TEST(GifOpen, ReadsScreenSizeAndRefusesWhatIsNotAUsableGif) {
  // A 300 x 20 screen with the eight-entry global table and one 1 x 1 frame; the copies below
  // change single bytes of it.
  const Bytes good = GifWriter(300, 20, kPalette).Image(Solid(0, 0, 1, 1, 1)).Trailer().bytes();
  auto stream = GifStream::Open(good);
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->screenWidth(), 300);
  EXPECT_EQ(stream->screenHeight(), 20);

  // Byte 4 is the middle digit of the version, so this gives "GIF87a", which must open as well.
  Bytes gif87 = good;
  gif87[4] = '7';
  EXPECT_TRUE(GifStream::Open(gif87));

  struct Case {
    const char* name;
    Bytes bytes;
  };
  // Byte 3 is the '8' of "GIF8"; byte 4 set to '8' gives the unknown version "GIF88a".
  Bytes notGif = good;
  notGif[3] = 'X';
  Bytes gif88 = good;
  gif88[4] = '8';
  Bytes cutInTable = good;
  // 6 signature bytes plus a 7-byte screen descriptor make 13, and 8 colours take 24 more;
  // stopping one byte short gives 36 bytes.
  cutInTable.resize(13 + 3 * 8 - 1);
  // "too many pixels" is 16384 x 16384 = 268435456 pixels.
  const Case cases[] = {
      {"empty", {}},
      {"other signature", notGif},
      {"unknown version", gif88},
      {"13 bytes", Bytes(good.begin(), good.begin() + 13)},
      {"cut in the global table", cutInTable},
      {"zero width", GifWriter(0, 5, kPalette).Trailer().bytes()},
      {"zero height", GifWriter(5, 0, kPalette).Trailer().bytes()},
      {"too wide", GifWriter(kMaxImageSide + 1, 1, kPalette).Trailer().bytes()},
      {"too many pixels", GifWriter(16384, 16384, kPalette).Trailer().bytes()},
  };
  // A refused input must be refused by all three entry points at once: no stream, kNothing from
  // ClassifyGif, and no still.
  for (const Case& c : cases) {
    EXPECT_FALSE(GifStream::Open(c.bytes)) << c.name;
    EXPECT_EQ(ClassifyGif(c.bytes), GifShowing::kNothing) << c.name;
    EXPECT_FALSE(DecodeGifStill(c.bytes)) << c.name;
  }
}

// ---- Blocks between the frames ----

TEST(GifStream, GraphicControlSetsFrameAndStateCarriesToFramesWithoutOne) {
  // Control takes disposal, delay and, when given, a transparent index. The second image has no
  // control block, so the test expects disposal back at 0 while delay and transparency carry over
  // from the first.
  const Bytes gif = GifWriter(4, 4, kPalette)
                        .Control(2, 48, 3)
                        .Image(Solid(0, 0, 4, 4, 1))
                        .Image(Solid(1, 1, 2, 2, 3))  // no control block of its own
                        .Control(3, 7)
                        .Image(Solid(0, 0, 1, 1, 2))
                        .Trailer()
                        .bytes();
  auto stream = GifStream::Open(gif);
  ASSERT_TRUE(stream);
  auto first = stream->NextFrame();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->disposal, 2);
  EXPECT_EQ(first->delay, 48);
  EXPECT_TRUE(first->transparent);
  EXPECT_EQ(first->transparentIndex, 3);
  EXPECT_TRUE(first->hasControl);
  EXPECT_EQ(SolidColour(*first), kRed);

  auto second = stream->NextFrame();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->disposal, 0);
  EXPECT_EQ(second->delay, 48);
  EXPECT_TRUE(second->transparent);
  EXPECT_FALSE(second->hasControl);
  EXPECT_EQ(second->left, 1);
  EXPECT_EQ(second->top, 1);
  // The second frame is all index 3, which is still the transparent index, so every pixel is 0.
  EXPECT_EQ(SolidColour(*second), 0u) << "index 3 is the transparent one";

  auto third = stream->NextFrame();
  ASSERT_TRUE(third);
  // A new control block without a third argument replaces the carried state, so the third frame is
  // not transparent.
  EXPECT_EQ(third->disposal, 3);
  EXPECT_EQ(third->delay, 7);
  EXPECT_FALSE(third->transparent);
  EXPECT_EQ(SolidColour(*third), kGreen);
}

// Whatever ends the frames (trailer, a zero byte, the end of the data) and whatever loop count
// the file states, the frames start over with the first one.
TEST(GifStream, FramesRepeatForeverAndOtherExtensionsAreSkipped) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // A lambda, so each case starts from a fresh writer, because Trailer and Raw append to it.
  // Between the frames are a loop count, a comment, a plain text block and an extension with the
  // unknown label 0x99 holding one 2-byte sub-block.
  auto twoFrames = [] {
    GifWriter w(2, 1, kPalette);
    w.LoopCount(3).Comment("made by hand").Control(1, 5).Image(Solid(0, 0, 2, 1, 1));
    w.PlainText().Raw({0x21, 0x99, 0x02, 0xAA, 0xBB, 0x00});  // an extension nobody knows
    w.Control(1, 6).Image(Solid(0, 0, 2, 1, 2));
    return w;
  };
  const Case cases[] = {
      {"trailer", twoFrames().Trailer().bytes()},
      {"zero byte", twoFrames().Raw({0x00, 0x55, 0x66}).bytes()},
      {"end of data", twoFrames().bytes()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto stream = GifStream::Open(c.bytes);
    ASSERT_TRUE(stream);
    // Five rounds show the frames repeat: after frame two comes frame one again, even though the
    // loop count is 3.
    for (int round = 0; round < 5; ++round) {
      auto a = stream->NextFrame();
      auto b = stream->NextFrame();
      ASSERT_TRUE(a && b) << "round " << round;
      EXPECT_EQ(SolidColour(*a), kRed);
      EXPECT_EQ(a->delay, 5);
      EXPECT_EQ(SolidColour(*b), kGreen);
      EXPECT_EQ(b->delay, 6);
    }
  }
}

// Each case is a good red frame followed by damaged data. The expected cycle is the red frame,
// then no frame for the damage, then the red frame again, for three rounds.
TEST(GifStream, DamagedDataGivesNoFrameAndStartsOver) {
  auto start = [] {
    GifWriter w(2, 1, kPalette);
    w.Control(1, 5).Image(Solid(0, 0, 2, 1, 1));
    return w;
  };
  // A one-frame file without a trailer; skipping 13 header bytes and the 24-byte table leaves only
  // the green frame's descriptor and data.
  const Bytes frameBytes = GifWriter(2, 1, kPalette).Image(Solid(0, 0, 2, 1, 2)).bytes();
  const Bytes imageOnly(frameBytes.begin() + 13 + 24, frameBytes.end());
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // In the raw bytes, 0x2C opens an image, followed by left, top, width and height as 16-bit
  // values, the flags byte and the minimum code size. Flags 0x82 promise an 8-entry local table
  // (24 bytes) but only two bytes follow, and the code-size cases put 0, 12 or 200 there. 0xF9
  // with length 2 is a graphic control block shorter than its 4 bytes.
  const Case cases[] = {
      {"unknown block introducer", start().Raw({0x42, 0x01, 0x02}).Trailer().bytes()},
      {"cut inside a frame's data",
       start().Raw(Bytes(imageOnly.begin(), imageOnly.end() - 2)).bytes()},
      {"cut inside an image descriptor", start().Raw({0x2C, 0x00, 0x00, 0x02}).bytes()},
      {"cut inside a local table", start().Raw({0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0x82, 1, 2}).bytes()},
      {"extension sub-blocks cut", start().Raw({0x21, 0xFE, 0x09, 'a', 'b'}).bytes()},
      {"short graphic control",
       start().Raw({0x21, 0xF9, 0x02, 0x04, 0x00, 0x00}).Trailer().bytes()},
      {"code size 0",
       start().Raw({0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x00, 0x00, 0x01, 0x00, 0x00}).bytes()},
      {"code size 12",
       start().Raw({0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x00, 0x0C, 0x01, 0x00, 0x00}).bytes()},
      {"code size 200",
       start().Raw({0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x00, 0xC8, 0x01, 0x00, 0x00}).bytes()},
      {"frame too large",
       start().Raw({0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x02, 0x00}).Trailer().bytes()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto stream = GifStream::Open(c.bytes);
    ASSERT_TRUE(stream);
    for (int round = 0; round < 3; ++round) {
      auto good = stream->NextFrame();
      ASSERT_TRUE(good) << "round " << round;
      EXPECT_EQ(SolidColour(*good), kRed);
      EXPECT_FALSE(stream->NextFrame()) << "round " << round;
    }
  }
}

// A screen and table but no image descriptor: repeated calls keep giving no frame, and the data
// counts as neither still nor animated. The third input ends with a zero byte right after the
// table.
TEST(GifStream, DataWithoutAnyImageNeverGivesAFrame) {
  const Bytes gifs[] = {
      GifWriter(2, 2, kPalette).Trailer().bytes(),
      GifWriter(2, 2, kPalette).Comment("nothing").Control(0, 1).Trailer().bytes(),
      GifWriter(2, 2, kPalette).Raw({0x00}).bytes(),
  };
  for (const Bytes& gif : gifs) {
    auto stream = GifStream::Open(gif);
    ASSERT_TRUE(stream);
    for (int i = 0; i < 3; ++i)
      EXPECT_FALSE(stream->NextFrame());
    EXPECT_FALSE(stream->IsSingleFrame());
    EXPECT_EQ(ClassifyGif(gif), GifShowing::kNothing);
  }
}

// ---- Colours and pixel order ----

TEST(GifStream, LocalTableWinsOverGlobalAndMissingColoursAreBlack) {
  // The local table's index 1 gives (10, 20, 30) for frame a. Frame b falls back to the global
  // index 1, blue. Frame c's index 6 lies past the two global entries and comes out black.
  GifFramePlan local = Solid(0, 0, 2, 1, 1);
  local.localTable = {{9, 9, 9}, {10, 20, 30}};
  GifFramePlan beyond = Solid(0, 0, 2, 1, 0);
  beyond.indices = {1, 6};  // the global table below has 2 entries
  const Bytes gif = GifWriter(2, 1, {{255, 0, 0}, {0, 0, 255}})
                        .Image(local)
                        .Image(Solid(0, 0, 2, 1, 1))
                        .Image(beyond)
                        .Trailer()
                        .bytes();
  auto stream = GifStream::Open(gif);
  ASSERT_TRUE(stream);
  auto a = stream->NextFrame();
  auto b = stream->NextFrame();
  auto c = stream->NextFrame();
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(SolidColour(*a), MakePixel(10, 20, 30));
  EXPECT_EQ(SolidColour(*b), kBlue);
  EXPECT_EQ(c->pixels.at(0, 0), kBlue);
  EXPECT_EQ(c->pixels.at(1, 0), kBlack);

  // Neither table: every index shows black.
  const Bytes noTable = GifWriter(2, 1, {}).Image(Solid(0, 0, 2, 1, 1)).Trailer().bytes();
  auto bare = GifStream::Open(noTable);
  ASSERT_TRUE(bare);
  auto d = bare->NextFrame();
  ASSERT_TRUE(d);
  EXPECT_EQ(SolidColour(*d), kBlack);
}

// Heights 1 to 17 cover every mix of the four interlace passes: rows 0, 8, 16, then 4, 12, then 2,
// 6, 10, 14, then the odd rows. Each row's pair of indices, y % 8 and (y + 3) % 8, differs from
// its nearest rows, so a misplaced row shows the wrong colour.
TEST(GifStream, InterlacedRowsLandInPlaceForEveryHeight) {
  for (int height = 1; height <= 17; ++height) {
    GifFramePlan plan;
    plan.width = 2;
    plan.height = height;
    plan.interlaced = true;
    for (int y = 0; y < height; ++y) {
      plan.indices.push_back(static_cast<std::uint8_t>(y % 8));
      plan.indices.push_back(static_cast<std::uint8_t>((y + 3) % 8));
    }
    const Bytes gif = GifWriter(2, height, kPalette).Image(plan).Trailer().bytes();
    auto stream = GifStream::Open(gif);
    ASSERT_TRUE(stream);
    auto frame = stream->NextFrame();
    ASSERT_TRUE(frame) << "height " << height;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < 2; ++x) {
        const Rgb want = kPalette[plan.indices[static_cast<std::size_t>(y * 2 + x)]];
        EXPECT_EQ(frame->pixels.at(x, y), MakePixel(want[0], want[1], want[2]))
            << "height " << height << " at " << x << "," << y;
      }
    }
  }
}

// The logical screen is 4 x 2. Take the first case: columns 2..5 are cut to 2..3 and rows 1..3 to
// row 1, giving 2 x 1. A frame placed at x = 4 or y = 2 starts past the screen and shows 0 x 0.
TEST(GifStream, FramesAreCutToTheLogicalScreen) {
  struct Case {
    int left, top, width, height;
    bool interlaced;
    int shownWidth, shownHeight;
  };
  const Case cases[] = {
      {2, 1, 4, 3, false, 2, 1}, {2, 1, 4, 3, true, 2, 1},  {0, 0, 9, 9, true, 4, 2},
      {4, 0, 3, 3, false, 0, 0}, {0, 2, 3, 3, false, 0, 0},
  };
  for (const Case& c : cases) {
    GifFramePlan plan = Solid(c.left, c.top, c.width, c.height, 0);
    plan.interlaced = c.interlaced;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        plan.indices[static_cast<std::size_t>(y * c.width + x)] =
            static_cast<std::uint8_t>((x + 2 * y) % 8);
      }
    }
    const Bytes gif = GifWriter(4, 2, kPalette).Image(plan).Trailer().bytes();
    auto stream = GifStream::Open(gif);
    ASSERT_TRUE(stream);
    auto frame = stream->NextFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->left, c.left);
    EXPECT_EQ(frame->top, c.top);
    ASSERT_EQ(frame->width, c.shownWidth);
    ASSERT_EQ(frame->height, c.shownHeight);
    ASSERT_EQ(frame->pixels.width * frame->pixels.height, c.shownWidth * c.shownHeight);
    for (int y = 0; y < c.shownHeight; ++y) {
      for (int x = 0; x < c.shownWidth; ++x) {
        // The colours follow the frame's own coordinates, so the shown part must be the frame's
        // top-left corner, whether or not it is interlaced.
        const Rgb want = kPalette[static_cast<std::size_t>((x + 2 * y) % 8)];
        EXPECT_EQ(frame->pixels.at(x, y), MakePixel(want[0], want[1], want[2]))
            << c.left << "," << c.top << " " << c.width << "x" << c.height << " at " << x << ","
            << y;
      }
    }
  }
}

// ---- LZW ----

TEST(GifLzw, HandlesTheCodeSequencesEncodersProduceAndStopsAtBadCodes) {
  // With minimum code size 2, codes 0..3 are roots, 4 is clear, 5 is end and 6 is the first table
  // code, all 3 bits wide. "code being defined" traces clear, 1, then 6, which is not yet defined,
  // so it decodes as the previous string plus its first index: 1, then 1, 1. The last case clears
  // after 1, 2, so 6 is undefined again and 3, 6 gives 3, 3.
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> codes;  // code, width (minimum code size 2)
    std::size_t pixelCount;
    std::vector<std::uint8_t> want;
  };
  const Case cases[] = {
      {"roots", {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {5, 3}}, 3, {1, 2, 3}},
      {"string from the table", {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {5, 3}}, 4, {1, 2, 1, 2}},
      {"code being defined", {{4, 3}, {1, 3}, {6, 3}, {5, 3}}, 3, {1, 1, 1}},
      {"no clear code first", {{1, 3}, {2, 3}, {6, 3}, {5, 3}}, 4, {1, 2, 1, 2}},
      {"no end code", {{4, 3}, {1, 3}, {2, 3}}, 2, {1, 2}},
      {"more data than pixels", {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {0, 3}}, 2, {1, 2}},
      {"code beyond the table", {{4, 3}, {1, 3}, {4, 3}, {2, 3}, {7, 3}, {3, 3}}, 5, {1, 2}},
      {"table code right after a clear", {{4, 3}, {6, 3}, {1, 3}}, 3, {}},
      {"end code after a clear", {{4, 3}, {5, 3}, {1, 3}}, 3, {}},
      {"clear code resets the table",
       {{4, 3}, {1, 3}, {2, 3}, {4, 3}, {3, 3}, {6, 3}},
       4,
       {1, 2, 3, 3}},
  };
  for (const Case& c : cases) {
    // The leading 0xEE checks that decoding appends to out and never overwrites it; the return
    // value counts only the appended indices.
    std::vector<std::uint8_t> out = {0xEE};  // decoded indices are appended
    const std::size_t n = DecodeGifLzw(PackCodes(c.codes), 2, c.pixelCount, out);
    std::vector<std::uint8_t> want = {0xEE};
    want.insert(want.end(), c.want.begin(), c.want.end());
    EXPECT_EQ(n, c.want.size()) << c.name;
    EXPECT_EQ(out, want) << c.name;
  }
}

TEST(GifLzw, CodesGrowToTwelveBitsAndAFullTableIsKeptWithoutAClear) {
  // Root codes only, written at the width the table size calls for, with no clear code after
  // the first: the table fills at 4096 entries and decoding must go on with 12-bit codes.
  const int minCodeSize = 2;
  std::vector<std::pair<int, int>> codes = {{4, 3}};
  std::vector<std::uint8_t> want;
  // bits and next follow the decoder's code width and its next free code. The first root after the
  // clear adds no entry and each later one adds one, so next stops at 4096. The width grows when
  // next reaches 1 << bits: 6, 7, 8 moves to 4 bits from the fourth data code on, until 12.
  int bits = minCodeSize + 1;
  int next = (1 << minCodeSize) + 2;
  for (int i = 0; i < 6000; ++i) {
    const int index = (i * 7 + i / 5) % 4;
    codes.emplace_back(index, bits);
    want.push_back(static_cast<std::uint8_t>(index));
    if (i > 0 && next < 4096)
      ++next;
    if (next == (1 << bits) && bits < 12)
      ++bits;
  }
  // The end code is written at the final 12-bit width.
  codes.emplace_back(5, bits);
  std::vector<std::uint8_t> out;
  EXPECT_EQ(DecodeGifLzw(PackCodes(codes), minCodeSize, want.size(), out), want.size());
  EXPECT_EQ(out, want);
}

// Clear, 1, clear, 2, then 7, which lies past the table just reset (next free code 6), so decoding
// stops after two pixels. The 11-byte image header is a 2 x 2 descriptor with no local table and
// code size 2, and ToSubBlocks wraps the codes in sub-blocks.
TEST(GifStream, PixelsTheDataDoesNotReachStayTransparent) {
  // 2 x 2 frame whose data ends after two pixels (code beyond the table follows).
  const Bytes data = PackCodes({{4, 3}, {1, 3}, {4, 3}, {2, 3}, {7, 3}, {1, 3}});
  Bytes image = {0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0x00, 0x02};
  const Bytes blocks = testsupport::ToSubBlocks(data);
  image.insert(image.end(), blocks.begin(), blocks.end());
  const Bytes gif = GifWriter(2, 2, kPalette).Raw(image).Trailer().bytes();
  auto stream = GifStream::Open(gif);
  ASSERT_TRUE(stream);
  auto frame = stream->NextFrame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->pixels.at(0, 0), kRed);
  EXPECT_EQ(frame->pixels.at(1, 0), kGreen);
  EXPECT_EQ(AlphaOf(frame->pixels.at(0, 1)), 0);
  EXPECT_EQ(AlphaOf(frame->pixels.at(1, 1)), 0);
}

// ---- One frame or more, and the still picture ----

TEST(GifShowingRule, OnlyATrailerAfterTheFirstFrameMakesAStill) {
  // One frame with a loop count and a control block. Data ending or a trailer right after the
  // frame makes a still. Anything more, even a comment, counts as animated. A damaged first frame
  // shows nothing, though Open still succeeds.
  auto one = [] {
    GifWriter w(3, 2, kPalette);
    w.LoopCount(0).Control(0, 10).Image(Solid(0, 0, 3, 2, 1));
    return w;
  };
  struct Case {
    const char* name;
    Bytes bytes;
    GifShowing want;
  };
  const Case cases[] = {
      {"one frame", one().Trailer().bytes(), GifShowing::kStill},
      {"one frame, data ends", one().bytes(), GifShowing::kStill},
      {"two frames", one().Image(Solid(0, 0, 1, 1, 2)).Trailer().bytes(), GifShowing::kAnimated},
      {"a comment after the frame", one().Comment("x").Trailer().bytes(), GifShowing::kAnimated},
      {"first frame damaged", GifWriter(3, 2, kPalette).Raw({0x2C, 0, 0}).bytes(),
       GifShowing::kNothing},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyGif(c.bytes), c.want) << c.name;
    auto stream = GifStream::Open(c.bytes);
    ASSERT_TRUE(stream) << c.name;
    // IsSingleFrame must agree with ClassifyGif: true exactly when the data is a still.
    EXPECT_EQ(stream->IsSingleFrame(), c.want == GifShowing::kStill) << c.name;
  }
}

TEST(GifShowingRule, IsSingleFrameLeavesTheReadPositionAlone) {
  const Bytes gif = GifWriter(1, 1, kPalette)
                        .Image(Solid(0, 0, 1, 1, 1))
                        .Image(Solid(0, 0, 1, 1, 2))
                        .Trailer()
                        .bytes();
  auto stream = GifStream::Open(gif);
  ASSERT_TRUE(stream);
  // IsSingleFrame is asked after one frame has been read; the next frame is still the green one,
  // so the check has not moved the reading position.
  ASSERT_TRUE(stream->NextFrame());
  EXPECT_FALSE(stream->IsSingleFrame());
  auto second = stream->NextFrame();
  ASSERT_TRUE(second);
  EXPECT_EQ(SolidColour(*second), kGreen);
}

TEST(GifStill, FirstFrameOnWhiteWithTransparentPixelsWhite) {
  // A 2 x 2 frame at (1, 1) on a 4 x 3 screen, with index 3 transparent. Row 1 gets red, then
  // white; row 2 gets white, then green. Every other pixel is white, and the full green second
  // frame plays no part.
  GifFramePlan plan = Solid(1, 1, 2, 2, 1);
  plan.indices = {1, 3, 3, 2};
  const Bytes gif = GifWriter(4, 3, kPalette)
                        .Control(1, 10, 3)
                        .Image(plan)
                        .Control(1, 10)
                        .Image(Solid(0, 0, 4, 3, 2))
                        .Trailer()
                        .bytes();
  auto still = DecodeGifStill(gif);
  ASSERT_TRUE(still);
  ASSERT_EQ(still->width, 4);
  ASSERT_EQ(still->height, 3);
  const Pixel W = kWhite;
  const std::vector<Pixel> want = {W, W,    W, W,  //
                                   W, kRed, W, W, W, W, kGreen, W};
  EXPECT_EQ(still->pixels, want);
}

// ---- Drawing onto a canvas ----

TEST(GifCanvas, DrawingAndRestoringClipToTheCanvas) {
  // The frame covers columns 2..3 and rows 1..2 of a 3 x 3 canvas, so only column 2 is on it and
  // the saved area is 1 x 2. The frame's pixel (0, 1) is 0 and leaves the canvas white, so only
  // canvas pixel (2, 1), element 5, turns red.
  Image canvas(3, 3, kWhite);
  GifFrame frame;
  frame.left = 2;
  frame.top = 1;  // rows 1..2, columns 2..3: one column hangs outside
  frame.pixels = Image(2, 2, kRed);
  frame.pixels.at(0, 1) = 0;  // transparent
  const SavedArea under = SaveCanvasArea(canvas, frame.left, frame.top, 2, 2);
  EXPECT_EQ(under.pixels.width, 1);
  EXPECT_EQ(under.pixels.height, 2);
  DrawGifFrame(canvas, frame);
  const Pixel W = kWhite;
  EXPECT_EQ(canvas.pixels, (std::vector<Pixel>{W, W, W, W, W, kRed, W, W, W}));
  RestoreCanvasArea(canvas, under);
  EXPECT_EQ(canvas.pixels, std::vector<Pixel>(9, W));

  // A frame wholly outside, or placed at the far end of the 16-bit range, draws nothing.
  frame.left = 65535;
  frame.top = 65535;
  DrawGifFrame(canvas, frame);
  EXPECT_EQ(canvas.pixels, std::vector<Pixel>(9, W));
  EXPECT_TRUE(SaveCanvasArea(canvas, 65535, 0, 65535, 65535).pixels.empty());
}

}  // namespace
}  // namespace imaging
