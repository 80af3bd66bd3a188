// The Windows program's window under Wine: placement, title, icons, colours, closing.
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

#include "wine_fixture.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

std::string TextProperty(Display* display, Window w, const char* name) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string value;
  if (XGetWindowProperty(display, w, XInternAtom(display, name, False), 0, 1024, False,
                         AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    value.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return value;
}

// The widths and heights of the images in _NET_WM_ICON, where Wine puts the window's big and
// small icons.
std::vector<std::pair<long, long>> IconSizes(Display* display, Window w) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<std::pair<long, long>> sizes;
  if (XGetWindowProperty(display, w, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 20, False,
                         XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    const long* values = reinterpret_cast<long*>(data);
    for (unsigned long i = 0; i + 2 <= count;) {
      const long width = values[i], height = values[i + 1];
      sizes.emplace_back(width, height);
      if (width <= 0 || height <= 0)
        break;
      i += 2 + static_cast<unsigned long>(width * height);
    }
    XFree(data);
  }
  return sizes;
}

TEST_F(WineProgramTest, OpensCentredUntitledWithBothIconSizes) {
  LaunchUnderWine();
  EXPECT_EQ(origin_.x, (XSession::kScreenWidth - 358) / 2);
  EXPECT_EQ(origin_.y, (XSession::kScreenHeight - 249) / 2);
  EXPECT_EQ(TextProperty(x_->display(), window_, "_NET_WM_NAME"), "");
  const auto sizes = IconSizes(x_->display(), window_);
  for (const auto& size : {std::make_pair(32L, 32L), std::make_pair(16L, 16L)}) {
    EXPECT_NE(std::find(sizes.begin(), sizes.end(), size), sizes.end())
        << "no " << size.first << " x " << size.second << " window icon";
  }
  // Without frame or title bar: Wine asks the window manager for no decorations.
  EXPECT_FALSE(TextProperty(x_->display(), window_, "_MOTIF_WM_HINTS").empty());
  EXPECT_EQ(TextProperty(x_->display(), window_, "WM_TRANSIENT_FOR"), "");
}

// The canvas reaches the screen pixel for pixel: the blue strip, the white body, the still
// figure, and the button-face colour in the three rows under the background picture.
TEST_F(WineProgramTest, ShowsTheCanvasColours) {
  LaunchUnderWine();
  const imaging::Image window = SettledShot(kWholeWindow);
  EXPECT_LE(ColourDistance(window.at(2, 4), imaging::MakePixel(0x00, 0x9D, 0xEA)), 8);
  EXPECT_LE(ColourDistance(window.at(200, 20), imaging::MakePixel(0x00, 0x9D, 0xEA)), 8);
  EXPECT_EQ(CountUnlike(Crop(window, 20, 130, 120, 100), 0xFFFFFFFF, 8), 0) << "body not white";
  const imaging::Pixel bottom = window.at(10, 248);
  EXPECT_GT(ColourDistance(bottom, 0xFFFFFFFF), 8) << "bottom row is white";
  for (int y = 246; y < 249; ++y)
    EXPECT_EQ(CountUnlike(Crop(window, 0, y, 160, 1), bottom, 4), 0) << "row " << y;
  // The still figure stands in its box, and the hint text is drawn white on the strip.
  EXPECT_GT(CountUnlike(Crop(window, 168, 128, 190, 118), 0xFFFFFFFF, 24), 500);
  EXPECT_GT(CountUnlike(Crop(window, 8, 0, 240, 27), imaging::MakePixel(0x00, 0x9D, 0xEA), 60), 100)
      << "no hint text: " << SavePicture(window, "wine-start");
}

TEST_F(WineProgramTest, HoverShowsTheHotScanButton) {
  LaunchUnderWine();
  const imaging::Pixel normal = Shot({250, 2, 1, 1}).at(0, 0);
  x_->MovePointer(At(kScanButton));
  EXPECT_TRUE(WaitUntil(
      [&] {
        return ColourDistance(Shot({250, 2, 1, 1}).at(0, 0),
                              imaging::MakePixel(0x00, 0xB5, 0xEC)) <= 8;
      },
      seconds(5)))
      << "normal " << std::hex << normal;
  x_->MovePointer(At(kBody));
  EXPECT_TRUE(WaitUntil(
      [&] {
        return ColourDistance(Shot({250, 2, 1, 1}).at(0, 0), normal) <= 8;
      },
      seconds(5)));
}

struct CloseCase {
  const char* name;
  bool escape;  // Esc over the window; otherwise a click on the X button
};

class WineClosingTest : public WineProgramTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(WineClosingTest, EndsTheProgramWithCodeZero) {
  LaunchUnderWine();
  if (GetParam().escape) {
    // A press on the body makes the window the one that takes the keys.
    x_->Click(At(kBody));
    std::this_thread::sleep_for(milliseconds(300));
    x_->TapKey(XK_Escape);
  } else {
    x_->Click(At(kCloseButton));
  }
  const std::optional<int> code = program_->WaitExit(seconds(15));
  ASSERT_TRUE(code.has_value()) << "the program is still running: "
                                << SavePicture(Shot(), "wine-close");
  EXPECT_EQ(*code, 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, WineClosingTest,
                         testing::Values(CloseCase{"Escape", true},
                                         CloseCase{"CloseButton", false}),
                         [](const testing::TestParamInfo<CloseCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace e2e
