// Icon and cursor files: which image is shown, and how.
#include "imaging/icon_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/byte_reader.h"
#include "imaging/decode_picture.h"
#include "imaging/reference_picture.h"
#include "support/fixtures.h"

namespace {

using imaging::IconDirectoryEntry;

// ---- The choice rule on directory entries -------------------------------------------------

struct ChoiceCase {
  const char* name;
  std::vector<IconDirectoryEntry> entries;  // width, height, colour count
  std::size_t expected;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
  *os << c.name;
}

IconDirectoryEntry E(int width, int colours) {
  return {static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width),
          static_cast<std::uint8_t>(colours), 0, 0};
}

class IconChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(IconChoice, PicksFirst32WideWithAtLeast16ColoursElseLast) {
  EXPECT_EQ(imaging::ChooseIconImage(GetParam().entries), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, IconChoice,
    ::testing::Values(
        ChoiceCase{"single_true_colour", {E(48, 0)}, 0},
        ChoiceCase{"sixteen_colour_32_first", {E(32, 16), E(48, 0)}, 0},
        ChoiceCase{"sixteen_colour_32_second", {E(48, 0), E(32, 16)}, 1},
        ChoiceCase{"first_of_two_that_qualify", {E(32, 255), E(32, 16)}, 0},
        // True-colour and 256-colour entries carry a colour count of 0 and never qualify.
        ChoiceCase{"true_colour_32_falls_to_last", {E(32, 0), E(16, 16), E(48, 0)}, 2},
        ChoiceCase{"two_colour_32_falls_to_last", {E(32, 2), E(16, 16)}, 1},
        ChoiceCase{"fifteen_colours_falls_to_last", {E(32, 15), E(48, 0)}, 1},
        ChoiceCase{"width_31_and_33_fall_to_last", {E(31, 16), E(33, 16), E(16, 0)}, 2},
        ChoiceCase{"width_256_falls_to_last", {E(0, 16), E(16, 0)}, 1}));

// ---- Whole files -----------------------------------------------------------------------

// One image of an icon file: its directory fields and its bytes.
struct IconPart {
  std::uint8_t width;
  std::uint8_t height;
  std::uint8_t colours;
  Bytes bytes;
};

// The images of an icon file, in directory order, read without the code under test.
std::vector<IconPart> SplitIcon(const Bytes& file) {
  const ByteReader in(file);
  std::vector<IconPart> parts;
  const std::uint16_t count = in.u16_at(4).value_or(0);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t at = 6 + 16 * i;
    const auto size = in.u32_at(at + 8).value_or(0);
    const auto offset = in.u32_at(at + 12).value_or(0);
    const auto blob = in.slice(offset, size);
    if (!blob) {
      ADD_FAILURE() << "image " << i << " lies outside the file";
      return {};
    }
    parts.push_back({*in.u8_at(at), *in.u8_at(at + 1), *in.u8_at(at + 2),
                     Bytes(blob->data().begin(), blob->data().end())});
  }
  return parts;
}

void Put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// An icon (type 1) or cursor (type 2) file of the given images.
Bytes BuildIcon(const std::vector<IconPart>& parts, std::uint16_t type = 1) {
  Bytes out;
  Put16(out, 0);
  Put16(out, type);
  Put16(out, static_cast<std::uint32_t>(parts.size()));
  auto offset = static_cast<std::uint32_t>(6 + 16 * parts.size());
  for (const auto& p : parts) {
    out.insert(out.end(), {p.width, p.height, p.colours, 0});
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, static_cast<std::uint32_t>(p.bytes.size()));
    Put32(out, offset);
    offset += static_cast<std::uint32_t>(p.bytes.size());
  }
  for (const auto& p : parts)
    out.insert(out.end(), p.bytes.begin(), p.bytes.end());
  return out;
}

imaging::Image Reference(const std::string& name) {
  auto ref = imagingtest::ReadReferencePng(imagingtest::PictureDir() / name);
  EXPECT_TRUE(ref.has_value()) << name;
  return ref.value_or(imaging::Image());
}

struct SharedIconCase {
  const char* file;       // in the shared ico/ fixtures
  const char* reference;  // ImageMagick's decode of the image that must be chosen
  int width;
  int height;
};

void PrintTo(const SharedIconCase& c, std::ostream* os) {
  *os << c.file;
}

class SharedIcons : public ::testing::TestWithParam<SharedIconCase> {};

TEST_P(SharedIcons, ShowTheChosenImageAtItsOwnSize) {
  const Bytes file =
      testsupport::ReadFileBytes(testsupport::FixturesDir() / "ico" / GetParam().file);
  const auto decoded = imaging::DecodePicture(file);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->width, GetParam().width);
  EXPECT_EQ(decoded->height, GetParam().height);
  EXPECT_EQ(imagingtest::CompareWithReference(*decoded, Reference(GetParam().reference), 0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, SharedIcons,
    ::testing::Values(
        // 32 x 32 16-colour first, then 16 x 16 two-colour.
        SharedIconCase{"alpha.ico", "shared_alpha_0.ref.png", 32, 32},
        // 32 x 32 16-colour first, then 48 x 48 two-colour.
        SharedIconCase{"col16.ico", "shared_col16_0.ref.png", 32, 32},
        // 16 x 16 two-colour, 32 x 32 16-colour, 48 x 48 two-colour: the middle one.
        SharedIconCase{"mixed.ico", "shared_mixed_1.ref.png", 32, 32},
        // 256 x 256 PNG (colour count 0), then 48 x 48 two-colour: the last one.
        SharedIconCase{"png256.ico", "shared_png256_1.ref.png", 48, 48},
        SharedIconCase{"zeta.ico", "shared_zeta_0.ref.png", 48, 48}));

TEST(IconFile, SixteenColour32IsShownBeforeOrAfterATrueColour48) {
  const auto col16 =
      SplitIcon(testsupport::ReadFileBytes(testsupport::FixturesDir() / "ico" / "col16.ico"));
  const auto png48 =
      SplitIcon(testsupport::ReadFileBytes(imagingtest::PictureDir() / "ico_png_truecolour48.ico"));
  ASSERT_EQ(col16.size(), 2u);
  ASSERT_EQ(png48.size(), 1u);
  const imaging::Image expected = Reference("shared_col16_0.ref.png");
  for (const auto& order :
       {std::vector<IconPart>{col16[0], png48[0]}, std::vector<IconPart>{png48[0], col16[0]}}) {
    const auto decoded = imaging::DecodePicture(BuildIcon(order));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(imagingtest::CompareWithReference(*decoded, expected, 0), "");
  }
  // Without the 16-colour image the true-colour one is the last and is shown.
  const auto alone = imaging::DecodePicture(BuildIcon({png48[0]}));
  ASSERT_TRUE(alone.has_value());
  EXPECT_EQ(imagingtest::CompareWithReference(*alone, Reference("ico_png_truecolour48.ref.png"), 0),
            "");
}

// The directory decides which image is shown; the image's own bitmap header decides its size.
TEST(IconFile, ChosenByDirectoryShownAtBitmapSize) {
  auto small = SplitIcon(testsupport::ReadFileBytes(imagingtest::PictureDir() / "ico_4bit.ico"));
  const auto png48 =
      SplitIcon(testsupport::ReadFileBytes(imagingtest::PictureDir() / "ico_png_truecolour48.ico"));
  ASSERT_EQ(small.size(), 1u);
  ASSERT_EQ(png48.size(), 1u);
  small[0].width = 32;
  small[0].height = 32;
  small[0].colours = 16;
  const auto decoded = imaging::DecodePicture(BuildIcon({small[0], png48[0]}));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(imagingtest::CompareWithReference(*decoded, Reference("ico_4bit.ref.png"), 0), "");
}

TEST(IconFile, CursorShowsLikeTheSameIcon) {
  const auto parts =
      SplitIcon(testsupport::ReadFileBytes(testsupport::FixturesDir() / "ico" / "mixed.ico"));
  const auto asIcon = imaging::DecodePicture(BuildIcon(parts, 1));
  const auto asCursor = imaging::DecodePicture(BuildIcon(parts, 2));
  ASSERT_TRUE(asIcon.has_value());
  ASSERT_TRUE(asCursor.has_value());
  EXPECT_EQ(asCursor->pixels, asIcon->pixels);
}

// A 32-bit image whose alpha bytes are all 0 takes its transparency from the AND mask, which
// the sample's writer set where alpha was 0.
TEST(IconFile, ThirtyTwoBitWithoutAlphaUsesTheMask) {
  Bytes file = testsupport::ReadFileBytes(imagingtest::PictureDir() / "ico_32bit_alpha.ico");
  const imaging::Image reference = Reference("ico_32bit_alpha.ref.png");
  auto parts = SplitIcon(file);
  ASSERT_EQ(parts.size(), 1u);
  const std::size_t colourStart = 40;
  const std::size_t pixels = static_cast<std::size_t>(reference.width) * reference.height;
  for (std::size_t i = 0; i < pixels; ++i)
    parts[0].bytes[colourStart + 4 * i + 3] = 0;

  const auto decoded = imaging::DecodePicture(BuildIcon(parts));
  ASSERT_TRUE(decoded.has_value());
  imaging::Image expected = reference;
  for (auto& p : expected.pixels)
    p = imaging::AlphaOf(p) != 0 ? (p | 0xFF000000u) : 0;
  EXPECT_EQ(imagingtest::CompareWithReference(*decoded, expected, 0), "");
}

// A 32-bit image with alpha may leave out the AND mask.
TEST(IconFile, ThirtyTwoBitWithAlphaNeedsNoMask) {
  auto parts =
      SplitIcon(testsupport::ReadFileBytes(imagingtest::PictureDir() / "ico_32bit_alpha.ico"));
  ASSERT_EQ(parts.size(), 1u);
  const imaging::Image reference = Reference("ico_32bit_alpha.ref.png");
  const std::size_t maskBytes = 4 * static_cast<std::size_t>(reference.height);
  parts[0].bytes.resize(parts[0].bytes.size() - maskBytes);
  const auto decoded = imaging::DecodePicture(BuildIcon(parts));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(imagingtest::CompareWithReference(*decoded, reference, 0), "");
}

}  // namespace
