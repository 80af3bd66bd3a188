// JPEG details that the reference samples do not show.
#include "platform/jpeg_decoder.h"

#include <gtest/gtest.h>

#include "imaging/reference_picture.h"
#include "support/fixtures.h"

namespace {

// The sample progressive file with its last scan (its final segment before the end marker)
// repeated `extra` more times.
Bytes WithLastScanRepeated(int extra) {
  Bytes jpeg = testsupport::ReadFileBytes(imagingtest::PictureDir() / "jpeg_progressive.jpg");
  std::size_t lastScan = 0;
  for (std::size_t i = 0; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
      lastScan = i;
  }
  EXPECT_NE(lastScan, 0u);
  const Bytes scan(jpeg.begin() + static_cast<long>(lastScan), jpeg.end() - 2);  // without EOI
  for (int i = 0; i < extra; ++i) {
    jpeg.insert(jpeg.end() - 2, scan.begin(), scan.end());
  }
  return jpeg;
}

// Each scan of a progressive picture walks all its coefficients again; a file with more scans
// than encoders write is refused instead of keeping the decoder busy.
TEST(Jpeg, ProgressiveFileWithFarTooManyScansIsRefused) {
  EXPECT_TRUE(platform::DecodeJpeg(WithLastScanRepeated(10)).has_value());
  EXPECT_FALSE(platform::DecodeJpeg(WithLastScanRepeated(150)).has_value());
}

}  // namespace
