// Recognition of picture formats by their first bytes.
#include "imaging/picture_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/types.h"

namespace {

using imaging::PictureFormat;

// One parameterised case. The name identifies it in failure output, and data holds the leading
// bytes given to the detector.
struct FormatCase {
  const char* name;
  Bytes data;
  PictureFormat expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints only the case name
// instead of dumping the whole byte vector.
void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << c.name;
}

// Lets cases mix numeric bytes and character literals such as 'P'. Each int is narrowed to
// uint8_t, so a value above 255 would wrap.
Bytes B(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values)
    out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// Copies the characters without a terminating null, so "GIF89a\x01" yields seven bytes.
Bytes Str(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

class DetectFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DetectFormat, RecognisesByFirstBytes) {
  EXPECT_EQ(imaging::DetectPictureFormat(GetParam().data), GetParam().expected);
}

// The icon header fields are little-endian 16-bit words. {0, 0, 1, 0, 0, 1} is a count of 256,
// which is non-zero and accepted. A type high byte of 1 makes type 257, which is refused. A count
// of 0 is refused even with eight bytes present.
INSTANTIATE_TEST_SUITE_P(
    Rules, DetectFormat,
    ::testing::Values(
        FormatCase{"empty", {}, PictureFormat::kNone},
        // Nothing of 5 bytes or fewer is recognised, whatever it starts with.
        FormatCase{"jpeg_5_bytes", B({0xFF, 0xD8, 0xFF, 0xE0, 0x00}), PictureFormat::kNone},
        FormatCase{"jpeg_6_bytes", B({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}), PictureFormat::kJpeg},
        FormatCase{"jpeg_second_byte_wrong", B({0xFF, 0xD9, 0, 0, 0, 0}), PictureFormat::kNone},
        FormatCase{"bitmap_5_bytes", Str("BM123"), PictureFormat::kNone},
        FormatCase{"bitmap", Str("BM1234"), PictureFormat::kBitmap},
        FormatCase{"bitmap_lower_case", Str("bm1234"), PictureFormat::kNone},
        FormatCase{"icon", B({0, 0, 1, 0, 1, 0}), PictureFormat::kIcon},
        FormatCase{"icon_5_bytes", B({0, 0, 1, 0, 1}), PictureFormat::kNone},
        FormatCase{"icon_count_high_byte", B({0, 0, 1, 0, 0, 1}), PictureFormat::kIcon},
        FormatCase{"icon_no_images", B({0, 0, 1, 0, 0, 0, 0, 0}), PictureFormat::kNone},
        FormatCase{"icon_reserved_not_zero", B({1, 0, 1, 0, 1, 0}), PictureFormat::kNone},
        FormatCase{"icon_type_high_byte", B({0, 0, 1, 1, 1, 0}), PictureFormat::kNone},
        FormatCase{"cursor", B({0, 0, 2, 0, 3, 0}), PictureFormat::kCursor},
        FormatCase{"cursor_no_images", B({0, 0, 2, 0, 0, 0}), PictureFormat::kNone},
        FormatCase{"type_3", B({0, 0, 3, 0, 1, 0}), PictureFormat::kNone},
        FormatCase{"gif87a", Str("GIF87a"), PictureFormat::kGif},
        FormatCase{"gif89a", Str("GIF89a\x01"), PictureFormat::kGif},
        FormatCase{"gif88a", Str("GIF88a"), PictureFormat::kNone},
        FormatCase{"gif_5_bytes", Str("GIF89"), PictureFormat::kNone},
        FormatCase{"gif_lower_case", Str("gif89a"), PictureFormat::kNone},
        FormatCase{"pcx_8_bit", B({0x0A, 5, 1, 8, 0, 0}), PictureFormat::kPcx},
        FormatCase{"pcx_1_bit", B({0x0A, 0, 0, 1, 0, 0}), PictureFormat::kPcx},
        FormatCase{"pcx_4_bit", B({0x0A, 5, 1, 4, 0, 0}), PictureFormat::kNone},
        FormatCase{"pcx_2_bit", B({0x0A, 5, 1, 2, 0, 0}), PictureFormat::kNone},
        FormatCase{"pcx_24_bit", B({0x0A, 5, 1, 24, 0, 0}), PictureFormat::kNone},
        FormatCase{"pcx_5_bytes", B({0x0A, 5, 1, 8, 0}), PictureFormat::kNone},
        FormatCase{"pcx_wrong_first_byte", B({0x0B, 5, 1, 8, 0, 0}), PictureFormat::kNone},
        // Formats a picture box does not take.
        FormatCase{"png", B({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}), PictureFormat::kNone},
        FormatCase{"text", Str("hello, world\r\n"), PictureFormat::kNone}));

}  // namespace
