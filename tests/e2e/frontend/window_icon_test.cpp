/*
 * Compares DefaultWindowIcon pixel by pixel with the decoded embedded icon. Alpha must match
 * everywhere, and red, green and blue must match wherever the pixel is not fully transparent.
 */
#include "platform/qt/window_icon.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include "imaging/icon_decoder.h"
#include "resources/artwork.h"

namespace platform::qt {
namespace {

// The window icon carries the embedded icon's pixels unchanged: colours in the right channels,
// and the pixels its mask makes transparent (the corners of the tile) transparent.
TEST(WindowIconTest, ShowsTheEmbeddedIconWithItsMask) {
  const std::optional<imaging::Image> decoded = imaging::DecodeIconFile(resources::DefaultIcon());
  ASSERT_TRUE(decoded.has_value());
  const QIcon icon = DefaultWindowIcon();
  ASSERT_FALSE(icon.isNull());
  const QSize size(decoded->width, decoded->height);
  ASSERT_EQ(icon.availableSizes(), QList<QSize>{size});
  // Converting to ARGB32 gives unpremultiplied channels, which compare directly with those of the
  // decoded Pixel.
  const QImage shown = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(shown.size(), size);
  int transparent = 0;
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) {
      const imaging::Pixel want = decoded->at(x, y);
      const QRgb got = shown.pixel(x, y);
      ASSERT_EQ(qAlpha(got), imaging::AlphaOf(want)) << "at " << x << "," << y;
      // A fully transparent pixel shows no colour, so only its alpha is compared.
      if (imaging::AlphaOf(want) == 0) {
        ++transparent;
        continue;
      }
      ASSERT_EQ(qRed(got), imaging::RedOf(want)) << "at " << x << "," << y;
      ASSERT_EQ(qGreen(got), imaging::GreenOf(want)) << "at " << x << "," << y;
      ASSERT_EQ(qBlue(got), imaging::BlueOf(want)) << "at " << x << "," << y;
    }
  }
  EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0) << "the tile's corner is masked out";
  EXPECT_GT(transparent, 0);
  // Some pixels, but fewer than half, must be transparent, so a mask that clears everything or
  // nothing fails.
  EXPECT_LT(transparent, size.width() * size.height() / 2);
}

}  // namespace
}  // namespace platform::qt
