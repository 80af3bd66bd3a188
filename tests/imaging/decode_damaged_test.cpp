// Damaged, truncated and oversized pictures give no picture, and never crash.
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>

#include "imaging/decode_picture.h"
#include "imaging/reference_picture.h"
#include "support/fixtures.h"

namespace {

using Mutation = std::function<void(Bytes&)>;

struct DamagedCase {
  const char* name;
  const char* sample;  // a sample picture that decodes; empty for data made from nothing
  Mutation damage;
};

void PrintTo(const DamagedCase& c, std::ostream* os) {
  *os << c.name;
}

// Keeps the first `n` bytes; a negative `n` drops that many from the end.
Mutation Cut(long n) {
  return [n](Bytes& b) {
    b.resize(n >= 0 ? static_cast<std::size_t>(n) : b.size() - static_cast<std::size_t>(-n));
  };
}
Mutation Put8(std::size_t at, std::uint8_t v) {
  return [=](Bytes& b) { b.at(at) = v; };
}
Mutation Put16(std::size_t at, std::uint32_t v) {
  return [=](Bytes& b) {
    b.at(at) = static_cast<std::uint8_t>(v);
    b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
  };
}
Mutation Put32(std::size_t at, std::uint32_t v) {
  return [=](Bytes& b) {
    Put16(at, v & 0xFFFF)(b);
    Put16(at + 2, v >> 16)(b);
  };
}
// Writes a value at an offset counted from the end of the data.
Mutation Put32FromSize(std::size_t at, long delta) {
  return [=](Bytes& b) {
    Put32(at, static_cast<std::uint32_t>(static_cast<long>(b.size()) + delta))(b);
  };
}
Mutation Replace(Bytes data) {
  return [data](Bytes& b) { b = data; };
}
Mutation Both(Mutation a, Mutation b) {
  return [a, b](Bytes& d) {
    a(d);
    b(d);
  };
}

// The offset of the first JPEG frame header (baseline or progressive).
std::size_t FrameHeader(const Bytes& b) {
  for (std::size_t i = 2; i + 9 < b.size(); ++i) {
    if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2))
      return i;
  }
  ADD_FAILURE() << "no frame header";
  return 0;
}
Mutation JpegSize(std::uint32_t width, std::uint32_t height) {
  return [=](Bytes& b) {
    const std::size_t sof = FrameHeader(b);
    b.at(sof + 5) = static_cast<std::uint8_t>(height >> 8);
    b.at(sof + 6) = static_cast<std::uint8_t>(height);
    b.at(sof + 7) = static_cast<std::uint8_t>(width >> 8);
    b.at(sof + 8) = static_cast<std::uint8_t>(width);
  };
}

// The PNG inside a one-image icon starts at the offset of its directory entry.
std::size_t IconImageOffset(const Bytes& b) {
  return b.at(18) | (b.at(19) << 8);
}

// Sets the width in the PNG header of a one-image icon, with a matching checksum.
Mutation IconPngWidth(std::uint32_t width) {
  return [=](Bytes& b) {
    const std::size_t ihdr = IconImageOffset(b) + 12;  // chunk type, then the fields
    for (int i = 0; i < 4; ++i)
      b.at(ihdr + 4 + i) = static_cast<std::uint8_t>(width >> (24 - 8 * i));
    const auto crc = static_cast<std::uint32_t>(crc32(0, b.data() + ihdr, 17));
    for (int i = 0; i < 4; ++i)
      b.at(ihdr + 17 + i) = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  };
}
Mutation AtIconImage(std::size_t at, std::function<Mutation(std::size_t)> make) {
  return [=](Bytes& b) { make(IconImageOffset(b) + at)(b); };
}

Mutation Load(const char* file) {
  return [file](Bytes& b) { b = testsupport::ReadFileBytes(imagingtest::PictureDir() / file); };
}

Bytes Garbage(std::size_t n, Bytes start) {
  std::uint32_t state = 12345;
  while (start.size() < n) {
    state = state * 1103515245u + 12345u;
    start.push_back(static_cast<std::uint8_t>(state >> 16));
  }
  return start;
}

class DamagedPicture : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedPicture, GivesNoPicture) {
  Bytes data;
  if (*GetParam().sample != '\0') {
    data = testsupport::ReadFileBytes(imagingtest::PictureDir() / GetParam().sample);
    ASSERT_TRUE(imaging::DecodePicture(data).has_value()) << "the undamaged sample must decode";
  }
  GetParam().damage(data);
  EXPECT_FALSE(imaging::DecodePicture(data).has_value());
}

// Bitmap file offsets: 10 pixel offset, 14 header size, 18 width, 22 height, 28 bits per pixel,
// 30 compression.
INSTANTIATE_TEST_SUITE_P(
    Bitmap, DamagedPicture,
    ::testing::Values(
        DamagedCase{"file_header_only", "bmp_8bit.bmp", Cut(14)},
        DamagedCase{"info_header_cut", "bmp_8bit.bmp", Cut(30)},
        DamagedCase{"last_pixel_byte_missing", "bmp_8bit.bmp", Cut(-1)},
        DamagedCase{"pixel_offset_past_end", "bmp_8bit.bmp", Put32FromSize(10, 1)},
        DamagedCase{"pixel_offset_inside_header", "bmp_8bit.bmp", Put32(10, 20)},
        DamagedCase{"unknown_header_size", "bmp_8bit.bmp", Put32(14, 20)},
        DamagedCase{"width_zero", "bmp_8bit.bmp", Put32(18, 0)},
        DamagedCase{"width_negative", "bmp_8bit.bmp", Put32(18, 0xFFFFFFF3)},
        DamagedCase{"height_zero", "bmp_8bit.bmp", Put32(22, 0)},
        DamagedCase{"width_over_limit", "bmp_8bit.bmp", Both(Put32(18, 16385), Put32(22, 1))},
        DamagedCase{"area_over_limit", "bmp_8bit.bmp", Both(Put32(18, 16384), Put32(22, 16384))},
        DamagedCase{"bits_per_pixel_3", "bmp_8bit.bmp", Put16(28, 3)},
        DamagedCase{"bits_per_pixel_0", "bmp_8bit.bmp", Put16(28, 0)},
        DamagedCase{"jpeg_compression", "bmp_8bit.bmp", Put32(30, 4)},
        DamagedCase{"rle8_with_24_bits", "bmp_24bit.bmp", Put32(30, 1)},
        DamagedCase{"bit_field_masks_cut", "bmp_24bit.bmp",
                    Both(Both(Put16(28, 16), Put32(30, 3)), Cut(58))},
        DamagedCase{"rle_ends_inside_last_row", "bmp_rle8.bmp", Cut(-4)},
        DamagedCase{"rle_top_down", "bmp_rle8.bmp", Put32(22, 0xFFFFFFF9)},
        DamagedCase{"core_header_cut", "bmp_core_24bit.bmp", Cut(20)}));

INSTANTIATE_TEST_SUITE_P(
    Jpeg, DamagedPicture,
    ::testing::Values(DamagedCase{"header_cut", "jpeg_colour.jpg", Cut(20)},
                      DamagedCase{"scan_cut", "jpeg_colour.jpg", Cut(-200)},
                      DamagedCase{"progressive_scans_cut", "jpeg_progressive.jpg", Cut(-150)},
                      DamagedCase{"garbage_after_start", "", Replace(Garbage(600, {0xFF, 0xD8}))},
                      DamagedCase{"width_zero", "jpeg_colour.jpg", JpegSize(0, 13)},
                      DamagedCase{"side_over_limit", "jpeg_colour.jpg", JpegSize(20000, 13)},
                      // 8192 x 8192 is exactly the pixel limit; one row more is over it.
                      DamagedCase{"area_over_limit", "jpeg_colour.jpg", JpegSize(8192, 8193)}));

// Icon offsets: 4 image count, 14 image size, 18 image offset; in the bitmap header 4 width,
// 8 height, 14 bits per pixel, 16 compression.
INSTANTIATE_TEST_SUITE_P(
    Icon, DamagedPicture,
    ::testing::Values(
        DamagedCase{"directory_cut", "ico_4bit.ico", Cut(14)},
        DamagedCase{"count_past_directory", "ico_4bit.ico", Put16(4, 50)},
        DamagedCase{"image_offset_past_end", "ico_4bit.ico", Put32FromSize(18, 0)},
        DamagedCase{"image_size_past_end", "ico_4bit.ico", Put32FromSize(14, 0)},
        DamagedCase{"mask_cut", "ico_4bit.ico", Both(Cut(-1), Put32FromSize(14, -22))},
        DamagedCase{"bitmap_height_one", "ico_4bit.ico",
                    AtIconImage(8, [](std::size_t at) { return Put32(at, 1); })},
        DamagedCase{"bitmap_width_over_limit", "ico_4bit.ico",
                    AtIconImage(4, [](std::size_t at) { return Put32(at, 20000); })},
        DamagedCase{"bitmap_bits_per_pixel_7", "ico_4bit.ico",
                    AtIconImage(14, [](std::size_t at) { return Put16(at, 7); })},
        DamagedCase{"bitmap_run_length_coded", "ico_8bit.ico",
                    AtIconImage(16, [](std::size_t at) { return Put32(at, 1); })},
        DamagedCase{"cursor_image_cut", "cur_4bit.cur", Cut(-30)},
        DamagedCase{"png_cut", "ico_png_palette.ico", Cut(-20)},
        DamagedCase{"png_header_checksum_wrong", "ico_png_palette.ico",
                    AtIconImage(29, [](std::size_t at) { return Put8(at, 0x55); })},
        DamagedCase{"png_width_over_limit", "ico_png_palette.ico", IconPngWidth(20000)},
        // Found by fuzzing: a text chunk declaring 800 MB in a file of 400 bytes made libpng
        // allocate the whole declared length.
        DamagedCase{"png_text_chunk_longer_than_data", "",
                    Load("fuzz_png_text_chunk_length.ico")}));

// PCX offsets: 2 encoding, 4 xmin, 8 xmax, 10 ymax, 65 planes, 66 bytes per line.
INSTANTIATE_TEST_SUITE_P(
    Pcx, DamagedPicture,
    ::testing::Values(DamagedCase{"header_cut", "pcx_8bit.pcx", Cut(100)},
                      DamagedCase{"x_max_below_x_min", "pcx_8bit.pcx", Put16(4, 20)},
                      DamagedCase{"bytes_per_line_too_few", "pcx_8bit.pcx", Put16(66, 1)},
                      DamagedCase{"eight_bits_in_two_planes", "pcx_8bit.pcx", Put8(65, 2)},
                      DamagedCase{"unknown_encoding", "pcx_8bit.pcx", Put8(2, 2)},
                      DamagedCase{"scan_lines_cut", "pcx_24bit.pcx", Cut(140)},
                      DamagedCase{"over_limit", "pcx_8bit.pcx",
                                  Both(Put16(8, 65535), Put16(10, 65535))},
                      DamagedCase{"large_with_little_data", "pcx_24bit.pcx",
                                  Both(Both(Put16(8, 7999), Put16(10, 7999)), Put16(66, 8000))}));

INSTANTIATE_TEST_SUITE_P(
    Other, DamagedPicture,
    ::testing::Values(DamagedCase{"empty", "", Replace({})},
                      DamagedCase{"text", "", Replace(Bytes{'h', 'e', 'l', 'l', 'o', '\n'})},
                      DamagedCase{"gif_is_left_to_the_player", "",
                                  Replace(Garbage(64, {'G', 'I', 'F', '8', '9', 'a'}))}));

}  // namespace
