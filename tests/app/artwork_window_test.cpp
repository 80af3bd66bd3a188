// The window with its real artwork, decoders and GIF players: what it looks like at start, the
// button images, pictures of each kind in the boxes, and animated GIFs playing on their own
// threads while the GUI thread goes on writing properties.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/default_media.h"
#include "imaging/decode_picture.h"
#include "imaging/gif_decoder.h"
#include "resources/artwork.h"
#include "support/fixtures.h"
#include "window/fake_media.h"
#include "window/ids.h"
#include "window/main_window.h"
#include "window/properties.h"

namespace windowtest {
namespace {

namespace ids = window::ids;
using window::PropertyKind;
using window::WriteProperty;

constexpr Pixel kWhite = imaging::MakePixel(0xFF, 0xFF, 0xFF);
constexpr Pixel kFace = imaging::MakePixel(0xF0, 0xF0, 0xF0);

// JPEG colours come back within a few steps of what was drawn.
::testing::AssertionResult Near(Pixel actual, Pixel expected, int tolerance = 8) {
  const int dr = std::abs(imaging::RedOf(actual) - imaging::RedOf(expected));
  const int dg = std::abs(imaging::GreenOf(actual) - imaging::GreenOf(expected));
  const int db = std::abs(imaging::BlueOf(actual) - imaging::BlueOf(expected));
  if (dr <= tolerance && dg <= tolerance && db <= tolerance)
    return ::testing::AssertionSuccess();
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%08X is not near %08X", actual, expected);
  return ::testing::AssertionFailure() << buffer;
}

imaging::Image Decoded(std::span<const std::uint8_t> bytes) {
  std::optional<imaging::Image> image = imaging::DecodePicture(bytes);
  if (!image)
    image = imaging::DecodeGifStill(bytes);
  EXPECT_TRUE(image.has_value());
  return image.value_or(imaging::Image{});
}

// Compares `area` of the canvas with `picture` placed with its top-left corner at the area's,
// skipping the picture's first `skipX` columns.
::testing::AssertionResult ShowsPicture(const imaging::Image& canvas, const imaging::Image& picture,
                                        Rect area, int skipX = 0) {
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      if (canvas.at(area.x + x, area.y + y) != picture.at(skipX + x, y)) {
        return ::testing::AssertionFailure() << "differs at " << x << "," << y;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

std::filesystem::path BuildFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

// Writes the canvas as a PNG (through ImageMagick) beside the test program for a person to
// look at; the raw RGBA file stays when ImageMagick is not there.
std::filesystem::path WritePicture(const imaging::Image& canvas, const std::string& name) {
  const std::filesystem::path raw = BuildFolder() / (name + ".rgba");
  const std::filesystem::path png = BuildFolder() / (name + ".png");
  std::ofstream out(raw, std::ios::binary);
  for (Pixel p : canvas.pixels) {
    const char rgba[4] = {
        static_cast<char>(imaging::RedOf(p)), static_cast<char>(imaging::GreenOf(p)),
        static_cast<char>(imaging::BlueOf(p)), static_cast<char>(imaging::AlphaOf(p))};
    out.write(rgba, 4);
  }
  out.close();
  const std::string command = "convert -size " + std::to_string(canvas.width) + "x" +
                              std::to_string(canvas.height) + " -depth 8 rgba:'" + raw.string() +
                              "' '" + png.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) == 0)
    std::filesystem::remove(raw);
  return png;
}

class ArtworkWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<window::MainWindow>(ports, window::EventWiring{},
                                                  app::DefaultPictureMedia());
    ASSERT_TRUE(window->Load());
  }

  imaging::Image Snapshot() const {
    auto lock = window->LockCanvas();
    return window->canvas();
  }

  RecordingPorts ports;
  std::unique_ptr<window::MainWindow> window;
};

TEST_F(ArtworkWindow, InitialWindow) {
  const imaging::Image c = Snapshot();
  const std::filesystem::path png = WritePicture(c, "window_initial");
  std::printf("initial window written to %s\n", png.c_str());

  EXPECT_TRUE(Near(c.at(2, 20), imaging::MakePixel(0x00, 0x9D, 0xEA)));  // blue strip
  EXPECT_TRUE(Near(c.at(100, 5), imaging::MakePixel(0x00, 0x9D, 0xEA)) ||
              c.at(100, 5) == kWhite);  // strip or a fake glyph of the hint text
  EXPECT_TRUE(Near(c.at(2, 30), kWhite));
  EXPECT_TRUE(Near(c.at(90, 160), kWhite));
  EXPECT_TRUE(Near(c.at(357, 100), kWhite));
  for (int y = 246; y < 249; ++y) {
    for (int x = 0; x < 168; ++x)
      ASSERT_EQ(c.at(x, y), kFace) << x << "," << y;
  }

  // The still figure's top 200 x 120 in its box, cut by the window's right edge.
  const imaging::Image figure = Decoded(resources::FigureStillGif());
  ASSERT_EQ(figure.width, 200);
  ASSERT_EQ(figure.height, 150);
  EXPECT_TRUE(ShowsPicture(c, figure, Rect{168, 128, 190, 120}));

  // Both buttons show their normal images at natural size, cut by the button; the scan button
  // lies above the close button's first two columns.
  const imaging::Image scan = Decoded(resources::ScanButtonNormalJpeg());
  EXPECT_TRUE(ShowsPicture(c, scan, Rect{248, 0, 80, 26}));
  const imaging::Image close = Decoded(resources::CloseButtonNormalJpeg());
  EXPECT_TRUE(ShowsPicture(c, close, Rect{328, 1, 26, 26}, 2));
}

TEST_F(ArtworkWindow, HoverAndPressedButtonImages) {
  const imaging::Image scanNormal = Decoded(resources::ScanButtonNormalJpeg());
  const imaging::Image scanHot = Decoded(resources::ScanButtonHotJpeg());
  const imaging::Image closeHot = Decoded(resources::CloseButtonHotJpeg());
  ASSERT_NE(scanNormal.pixels, scanHot.pixels);

  window->MouseMove(280, 10, false);
  EXPECT_TRUE(ShowsPicture(Snapshot(), scanHot, Rect{248, 0, 80, 26}));
  WritePicture(Snapshot(), "window_scan_hot");
  window->MouseDown(280, 10, window::MouseButton::kLeft, {}, false);
  EXPECT_TRUE(ShowsPicture(Snapshot(), scanNormal, Rect{248, 0, 80, 26}));
  window->MouseUp(280, 10, window::MouseButton::kLeft, {});
  window->MouseMove(340, 12, false);
  window->MouseMove(340, 13, false);
  EXPECT_TRUE(ShowsPicture(Snapshot(), closeHot, Rect{328, 1, 26, 26}, 2));
  EXPECT_TRUE(ShowsPicture(Snapshot(), scanNormal, Rect{248, 0, 80, 26}));
}

TEST_F(ArtworkWindow, PicturesOfEachKindInTheBoxes) {
  // A one-frame GIF at the top-left of 图片框2, white to its right and below.
  const imaging::Image virus = Decoded(resources::VirusVerdictGif());
  ASSERT_EQ(virus.width, 24);
  const Bytes virusBytes(resources::VirusVerdictGif().begin(), resources::VirusVerdictGif().end());
  WriteProperty(ids::MainWindow, ids::图片框2, PropertyKind::kPicture, virusBytes);
  imaging::Image c = Snapshot();
  EXPECT_TRUE(ShowsPicture(c, virus, Rect{286, 84, 24, 24}));
  EXPECT_EQ(c.at(310, 84), kWhite);
  EXPECT_EQ(c.at(286, 108), kWhite);
  EXPECT_EQ(c.at(325, 123), kWhite);
  // It is shown still: no player starts at the next paint, so nothing more is presented.
  ports.ClearPresented();
  window->Painted();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_TRUE(ports.Presented().empty());

  // An icon file whose 16-colour 32 x 32 image is chosen shows centred in 图片框1.
  const Bytes icon = testsupport::ReadFileBytes(testsupport::FixturesDir() / "ico" / "alpha.ico");
  const imaging::Image iconImage = Decoded(icon);
  ASSERT_EQ(iconImage.width, 32);
  WriteProperty(ids::MainWindow, ids::图片框1, PropertyKind::kPicture, icon);
  c = Snapshot();
  imaging::Image expected(56, 48, kWhite);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const Pixel p = iconImage.at(x, y);
      if (imaging::AlphaOf(p) == 255)
        expected.at(12 + x, 8 + y) = p;
    }
  }
  EXPECT_TRUE(ShowsPicture(c, expected, Rect{18, 47, 56, 48}));

  // A JPEG wider than its box is cut at the box's edge in 图片框2.
  const Bytes jpeg(resources::ScanButtonNormalJpeg().begin(),
                   resources::ScanButtonNormalJpeg().end());
  WriteProperty(ids::MainWindow, ids::图片框2, PropertyKind::kPicture, jpeg);
  EXPECT_TRUE(ShowsPicture(Snapshot(), Decoded(jpeg), Rect{286, 84, 40, 30}));

  // Text bytes and a cut-off GIF header leave the background only.
  for (const Bytes& bad : {Bytes{'h', 'e', 'l', 'l', 'o', '\n', 'w'},
                           Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}}) {
    WriteProperty(ids::MainWindow, ids::图片框2, PropertyKind::kPicture, bad);
    c = Snapshot();
    for (int y = 84; y < 124; ++y) {
      for (int x = 286; x < 326; ++x)
        ASSERT_EQ(c.at(x, y), kWhite) << x << "," << y;
    }
  }
}

// Waits up to `seconds` for `done`.
template <typename F>
bool WaitFor(F done, double seconds = 5) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (done())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

TEST_F(ArtworkWindow, AnimatedGifsPlayOnTheirThreadsWhileTheWindowIsWritten) {
  const Bytes walking(resources::WalkingFigureGif().begin(), resources::WalkingFigureGif().end());
  const Bytes unknown(resources::UnknownVerdictGif().begin(), resources::UnknownVerdictGif().end());
  const Bytes safe(resources::SafeVerdictGif().begin(), resources::SafeVerdictGif().end());
  WriteProperty(ids::MainWindow, ids::图片框3, PropertyKind::kPicture, walking);
  WriteProperty(ids::MainWindow, ids::图片框2, PropertyKind::kPicture, unknown);

  ports.ClearPresented();
  window->Painted();
  // The walking figure presents its box from the player's thread.
  ASSERT_TRUE(WaitFor([&] {
    for (const Rect& r : ports.Presented()) {
      if (r == Rect{168, 128, 190, 120})
        return true;
    }
    return false;
  }));

  // Meanwhile the GUI thread moves the box, rewrites pictures and labels.
  for (int i = 0; i < 20; ++i) {
    WriteProperty(ids::MainWindow, ids::图片框3, PropertyKind::kLeft, std::int32_t{168 - 5 * i});
    WriteProperty(ids::MainWindow, ids::透明标签1, PropertyKind::kText, Text(i % 2 ? "a" : "bb"));
    if (i % 5 == 0) {
      WriteProperty(ids::MainWindow, ids::图片框2, PropertyKind::kPicture, i % 10 ? safe : unknown);
      WriteProperty(ids::MainWindow, ids::图片框3, PropertyKind::kPicture, walking);
      window->Painted();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  // The player keeps drawing the box where it now stands.
  ports.ClearPresented();
  ASSERT_TRUE(WaitFor([&] {
    for (const Rect& r : ports.Presented()) {
      if (r == Rect{73, 128, 200, 120})
        return true;
    }
    return false;
  }));
  window->Destroy();
  EXPECT_EQ(ports.quits, std::vector<int>{0});
  // No player presents anything once the window is destroyed.
  ports.ClearPresented();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(ports.Presented().empty());
}

}  // namespace
}  // namespace windowtest
