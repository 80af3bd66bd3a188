// PCX details that the reference samples do not show.
#include "imaging/pcx_decoder.h"

#include <gtest/gtest.h>

#include "imaging/reference_picture.h"
#include "support/fixtures.h"

namespace {

// An 8-bit picture without the colour table at its end shows its values as grey levels. The
// sample holds (x * 19 + y * 5) mod 256 at each pixel.
TEST(Pcx, EightBitWithoutColourTableIsGrey) {
  const auto image = imaging::DecodePcx(
      testsupport::ReadFileBytes(imagingtest::PictureDir() / "pcx_grey_no_table.pcx"));
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->width, 13);
  ASSERT_EQ(image->height, 7);
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      const auto level = static_cast<std::uint8_t>(x * 19 + y * 5);
      EXPECT_EQ(image->at(x, y), imaging::MakePixel(level, level, level)) << x << ", " << y;
    }
  }
}

// A run may carry on from one scan line into the next.
TEST(Pcx, RunsCrossScanLines) {
  Bytes data(128, 0);
  data[0] = 0x0A;
  data[1] = 5;
  data[2] = 1;
  data[3] = 8;
  data[8] = 2;   // xmax: 3 wide
  data[10] = 1;  // ymax: 2 tall
  data[65] = 3;  // planes
  data[66] = 3;  // bytes per line
  // Six bytes of 0x10 (red of row 0, green of row 0), then 0x20 for blue of row 0 and all of
  // row 1.
  data.insert(data.end(), {0xC6, 0x10, 0xCC, 0x20});
  const auto image = imaging::DecodePcx(data);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->at(0, 0), imaging::MakePixel(0x10, 0x10, 0x20));
  EXPECT_EQ(image->at(2, 1), imaging::MakePixel(0x20, 0x20, 0x20));
}

}  // namespace
