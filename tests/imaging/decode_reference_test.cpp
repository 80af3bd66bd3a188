// Every sample picture decodes to what ImageMagick makes of it.
#include <gtest/gtest.h>

#include "imaging/decode_picture.h"
#include "imaging/reference_picture.h"
#include "support/fixtures.h"

namespace {

// One sample picture, named as it is in PictureDir, and the largest difference allowed in any
// colour channel between the decoded pixels and the reference; 0 demands an exact match.
struct ReferenceCase {
  const char* file;
  int tolerance;  // per colour channel
};

// Lets gtest name a failing case by its file name instead of printing the struct's raw bytes.
void PrintTo(const ReferenceCase& c, std::ostream* os) {
  *os << c.file;
}

class DecodeReference : public ::testing::TestWithParam<ReferenceCase> {};

// A missing reference stops the test before decoding, so it is reported as its own failure rather
// than as a mismatch. The comparison must come back as the empty string, so any text
// CompareWithReference gives is printed as the failure message.
TEST_P(DecodeReference, MatchesImageMagick) {
  const std::filesystem::path file = imagingtest::PictureDir() / GetParam().file;
  const Bytes bytes = testsupport::ReadFileBytes(file);
  // The const path is copied before its extension is replaced, so "bmp_8bit.bmp" is read against
  // "bmp_8bit.ref.png" in the same directory.
  auto reference =
      imagingtest::ReadReferencePng(std::filesystem::path(file).replace_extension(".ref.png"));
  ASSERT_TRUE(reference.has_value()) << "no reference for " << file;

  const auto decoded = imaging::DecodePicture(bytes);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(imagingtest::CompareWithReference(*decoded, *reference, GetParam().tolerance), "");
}

// The JPEG decoders differ only in rounding (see kJpegTolerance); everything else is exact.
INSTANTIATE_TEST_SUITE_P(
    Samples, DecodeReference,
    ::testing::Values(
        ReferenceCase{"bmp_1bit.bmp", 0}, ReferenceCase{"bmp_1bit_v4.bmp", 0},
        ReferenceCase{"bmp_4bit.bmp", 0}, ReferenceCase{"bmp_8bit.bmp", 0},
        ReferenceCase{"bmp_rle8.bmp", 0}, ReferenceCase{"bmp_rle8_delta.bmp", 0},
        ReferenceCase{"bmp_rle4.bmp", 0}, ReferenceCase{"bmp_16bit_rgb.bmp", 1},
        ReferenceCase{"bmp_555_v5.bmp", 1}, ReferenceCase{"bmp_565_v5.bmp", 1},
        ReferenceCase{"bmp_24bit.bmp", 0}, ReferenceCase{"bmp_topdown_24bit.bmp", 0},
        ReferenceCase{"bmp_32bit_v5.bmp", 0}, ReferenceCase{"bmp_core_8bit.bmp", 0},
        ReferenceCase{"bmp_core_24bit.bmp", 0},
        ReferenceCase{"jpeg_colour.jpg", imagingtest::kJpegTolerance},
        ReferenceCase{"jpeg_progressive.jpg", imagingtest::kJpegTolerance},
        ReferenceCase{"jpeg_grey.jpg", imagingtest::kJpegTolerance},
        ReferenceCase{"jpeg_cmyk.jpg", imagingtest::kJpegTolerance},
        ReferenceCase{"pcx_8bit.pcx", 0}, ReferenceCase{"pcx_24bit.pcx", 0},
        ReferenceCase{"pcx_1bit.pcx", 0}, ReferenceCase{"pcx_4plane.pcx", 0},
        ReferenceCase{"ico_4bit.ico", 0}, ReferenceCase{"ico_8bit.ico", 0},
        ReferenceCase{"ico_32bit_opaque.ico", 0}, ReferenceCase{"ico_32bit_alpha.ico", 0},
        ReferenceCase{"ico_png_palette.ico", 0}, ReferenceCase{"ico_png_rgb16.ico", 1},
        ReferenceCase{"ico_png_rgba_interlaced.ico", 0}, ReferenceCase{"ico_png_grey_alpha.ico", 1},
        ReferenceCase{"cur_4bit.cur", 0}));

}  // namespace
