/*
 * Helps tests check decoded pictures against reference images. PictureDir locates the sample
 * pictures, and CompareWithReference checks a decoded image pixel by pixel. The comparison returns
 * an empty string when the images match, or a message about the first pixel that differs in
 * row-major order.
 */
#include "imaging/reference_picture.h"

#include <cstdlib>
#include <sstream>

namespace imagingtest {

std::filesystem::path PictureDir() {
  // The samples sit in an imaging folder under the test data directory that the macro names.
  return std::filesystem::path(CHASHA_TEST_DATA_DIR) / "imaging";
}

std::string CompareWithReference(const imaging::Image& decoded, const imaging::Image& reference,
                                 int tolerance) {
  std::ostringstream out;
  // Sizes are checked first, because the pixel loop reads decoded.at at every reference position
  // and would run outside a smaller decoded image.
  if (decoded.width != reference.width || decoded.height != reference.height) {
    out << "size " << decoded.width << "x" << decoded.height << ", reference " << reference.width
        << "x" << reference.height;
    return out.str();
  }
  for (int y = 0; y < reference.height; ++y) {
    for (int x = 0; x < reference.width; ++x) {
      const imaging::Pixel got = decoded.at(x, y);
      const imaging::Pixel want = reference.at(x, y);
      // The reference alpha is reduced to on or off at 128: a reference alpha of 200 expects 255
      // and 100 expects 0. A decoded alpha must equal 0 or 255 exactly, so any partial decoded
      // alpha fails.
      const bool opaque = imaging::AlphaOf(want) >= 128;
      const int wantAlpha = opaque ? 255 : 0;
      bool same = imaging::AlphaOf(got) == wantAlpha;
      // Colour is compared only where the reference is opaque; a transparent reference pixel
      // matches any decoded colour that has alpha 0.
      if (same && opaque) {
        same = std::abs(imaging::RedOf(got) - imaging::RedOf(want)) <= tolerance &&
               std::abs(imaging::GreenOf(got) - imaging::GreenOf(want)) <= tolerance &&
               std::abs(imaging::BlueOf(got) - imaging::BlueOf(want)) <= tolerance;
      }
      if (!same) {
        // std::hex stays in effect until changed, so the stream switches to decimal for the
        // coordinates and back to hex for the pixels and the expected alpha, which prints as ff or
        // 0.
        out << std::hex << "pixel (" << std::dec << x << ", " << y << ") is 0x" << std::hex << got
            << ", reference 0x" << want << " (alpha taken as 0x" << wantAlpha << ")";
        return out.str();
      }
    }
  }
  // An empty result means a match, which is why callers compare with "".
  return {};
}

}  // namespace imagingtest
