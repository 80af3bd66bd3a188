// The window on screen: placement, title and icon, painting, buttons, moving, closing.
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "program_fixture.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Returns the raw bytes of a property, reading at most 1024 32-bit units; an absent property
// yields an empty string, which the tests use to check that a property is unset.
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

// The names of the atoms in a property of type ATOM.
std::vector<std::string> AtomNames(Display* display, Window w, const char* name) {
  // Format-32 data comes back from Xlib as an array of long, which matches Atom, so the data is
  // read as Atom values; at most 64 are read.
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<std::string> names;
  if (XGetWindowProperty(display, w, XInternAtom(display, name, False), 0, 64, False, XA_ATOM,
                         &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    const Atom* atoms = reinterpret_cast<Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      // An atom whose name cannot be fetched is skipped, so the result may be shorter than count.
      char* atomName = XGetAtomName(display, atoms[i]);
      if (atomName != nullptr) {
        names.emplace_back(atomName);
        XFree(atomName);
      }
    }
    XFree(data);
  }
  return names;
}

// The widths and heights of the images in _NET_WM_ICON.
std::vector<std::pair<long, long>> IconSizes(Display* display, Window w) {
  // _NET_WM_ICON is a sequence of images, each a width, a height and width times height pixels; up
  // to 1 << 20 units are read.
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<std::pair<long, long>> sizes;
  if (XGetWindowProperty(display, w, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 20, False,
                         XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    const long* values = reinterpret_cast<long*>(data);
    // The loop needs both header values to be present. For example, a 16 x 16 image at 0 puts the
    // next header at 2 + 256 = 258.
    for (unsigned long i = 0; i + 2 <= count;) {
      const long width = values[i], height = values[i + 1];
      sizes.emplace_back(width, height);
      // A non-positive size is still recorded but ends the walk, since the step past the pixels
      // could not advance.
      if (width <= 0 || height <= 0) {
        break;
      }
      i += 2 + static_cast<unsigned long>(width * height);
    }
    XFree(data);
  }
  return sizes;
}

TEST_F(ProgramTest, OpensCentredUntitledWithItsIcon) {
  Launch();
  // The window is 358 x 249 and is centred, with integer division rounding the offset down.
  EXPECT_EQ(origin_.x, (XSession::kScreenWidth - 358) / 2);
  EXPECT_EQ(origin_.y, (XSession::kScreenHeight - 249) / 2);
  // Both title properties must be empty: the window has no title.
  EXPECT_EQ(TextProperty(x_->display(), window_, "_NET_WM_NAME"), "");
  EXPECT_EQ(TextProperty(x_->display(), window_, "WM_NAME"), "");
  const auto sizes = IconSizes(x_->display(), window_);
  EXPECT_NE(std::find(sizes.begin(), sizes.end(), std::make_pair(48L, 48L)), sizes.end())
      << "no 48 x 48 window icon";
  // No frame: the Motif hints ask the window manager for no decorations.
  EXPECT_FALSE(TextProperty(x_->display(), window_, "_MOTIF_WM_HINTS").empty());
  // An ordinary top-level window without owner: it gets its own taskbar button.
  const auto types = AtomNames(x_->display(), window_, "_NET_WM_WINDOW_TYPE");
  EXPECT_NE(std::find(types.begin(), types.end(), "_NET_WM_WINDOW_TYPE_NORMAL"), types.end());
  const auto states = AtomNames(x_->display(), window_, "_NET_WM_STATE");
  EXPECT_EQ(std::find(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR"), states.end());
  EXPECT_EQ(TextProperty(x_->display(), window_, "WM_TRANSIENT_FOR"), "");
}

// The bottom three rows across the first 160 columns must match the colour at (10, 248) within
// distance 4, and that colour must not be white.
TEST_F(ProgramTest, BottomRowsShowTheButtonFaceColour) {
  Launch();
  const imaging::Image window = SettledShot(kWholeWindow);
  const imaging::Pixel bottom = window.at(10, 248);
  EXPECT_GT(ColourDistance(bottom, 0xFFFFFFFF), 8) << "bottom row is white";
  for (int y = 246; y < 249; ++y) {
    EXPECT_EQ(CountUnlike(Crop(window, 0, y, 160, 1), bottom, 4), 0) << "row " << y;
  }
  // Row 245 is white, so the button-face band starts exactly at row 246.
  EXPECT_LE(ColourDistance(window.at(10, 245), 0xFFFFFFFF), 8) << "row 245 belongs to the picture";
}

struct CloseCase {
  const char* name;
  bool escape;  // Esc over the window; otherwise a click on the X button
  bool windowManager;
};

class ClosingTest : public ProgramTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(ClosingTest, EndsTheProgramWithCodeZero) {
  // openbox is started before Launch so that the program maps its window under a running window
  // manager.
  if (GetParam().windowManager) {
    ASSERT_TRUE(x_->StartWindowManager()) << "openbox did not start";
  }
  Launch();
  if (GetParam().escape) {
    // The pointer is moved onto the body first and given 100 ms to arrive, so the key press
    // happens over the window.
    x_->MovePointer(At(kBody));
    std::this_thread::sleep_for(milliseconds(100));
    x_->TapKey(XK_Escape);
  } else {
    x_->Click(At(kCloseButton));
  }
  // WaitExit returns nullopt if the program has not ended within 10 s.
  const std::optional<int> code = program_->WaitExit(seconds(10));
  ASSERT_TRUE(code.has_value()) << "the program is still running";
  EXPECT_EQ(*code, 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, ClosingTest,
                         testing::Values(CloseCase{"Escape", true, false},
                                         CloseCase{"CloseButton", false, false},
                                         CloseCase{"EscapeUnderWindowManager", true, true},
                                         CloseCase{"CloseButtonUnderWindowManager", false, true}),
                         [](const testing::TestParamInfo<CloseCase>& param) {
                           return std::string(param.param.name);
                         });

TEST_F(ProgramTest, HoverShowsTheHotScanButton) {
  Launch();
  // The normal and hot colours are compared within distance 10 over a 6 x 5 strip.
  const Area edge{250, 2, 6, 5};  // left edge of the scan button, away from its characters
  const imaging::Pixel normal = imaging::MakePixel(0x00, 0x9F, 0xEB);
  const imaging::Pixel hot = imaging::MakePixel(0x00, 0xB5, 0xEC);
  EXPECT_EQ(CountUnlike(SettledShot(edge), normal, 10), 0);

  x_->MovePointer(At(kScanButton));
  EXPECT_TRUE(WaitUntil([&] { return CountUnlike(Shot(edge), hot, 10) == 0; }, seconds(5)))
      << "hover picture at " << SavePicture(Shot(), "hover");

  x_->MovePointer(At(kBody));
  EXPECT_TRUE(WaitUntil([&] { return CountUnlike(Shot(edge), normal, 10) == 0; }, seconds(5)))
      << "after leaving, picture at " << SavePicture(Shot(), "left-button");
}

// Pressing on the button and releasing at (200, 60) must not scan; the later click then gives
// exactly one connection, which shows the button still works after the cancelled press.
TEST_F(ProgramTest, ReleaseAwayFromTheScanButtonRaisesNoClick) {
  Launch();
  x_->MovePointer(At(kScanButton));
  std::this_thread::sleep_for(milliseconds(100));
  x_->Press();
  std::this_thread::sleep_for(milliseconds(100));
  x_->MovePointer(At({200, 60}));
  std::this_thread::sleep_for(milliseconds(100));
  x_->Release();
  // 1500 ms is the time allowed for any stray scan to reach the loopback server before the count
  // is checked.
  std::this_thread::sleep_for(milliseconds(1500));
  EXPECT_EQ(server_->Connections(), 0u) << "a release away from the button started a scan";

  x_->Click(At(kScanButton));
  EXPECT_TRUE(WaitUntil([&] { return server_->Connections() == 1; }, seconds(10)))
      << "a click on the button did not scan";
}

struct MoveCase {
  const char* name;
  // The point pressed at the start of the drag, given in the form passed to At.
  Point grab;
  bool moves;
  bool windowManager;  // moved by the window manager; otherwise by the program itself
};

class MovingTest : public ProgramTest, public testing::WithParamInterface<MoveCase> {};

TEST_P(MovingTest, DraggingMovesTheWindowOnlyFromItsBodyAndPictures) {
  if (GetParam().windowManager) {
    ASSERT_TRUE(x_->StartWindowManager()) << "openbox did not start";
  }
  Launch();
  const Point before = origin_;
  const Point start = At(GetParam().grab);
  x_->MovePointer(start);
  std::this_thread::sleep_for(milliseconds(100));
  x_->Press();
  // Five steps of 8 and 6 pixels move the pointer 40 right and 30 down, which is the offset
  // expected when the window moves.
  for (int step = 1; step <= 5; ++step) {
    std::this_thread::sleep_for(milliseconds(40));
    x_->MovePointer({start.x + 8 * step, start.y + 6 * step});
  }
  std::this_thread::sleep_for(milliseconds(100));
  x_->Release();
  const Point expected = GetParam().moves ? Point{before.x + 40, before.y + 30} : before;
  // For the cases that must not move, the wait succeeds at once; the checks after it still confirm
  // the origin stayed put.
  EXPECT_TRUE(WaitUntil(
      [&] {
        const Point now = x_->Origin(window_);
        return now.x == expected.x && now.y == expected.y;
      },
      seconds(3)));
  const Point after = x_->Origin(window_);
  EXPECT_EQ(after.x, expected.x);
  EXPECT_EQ(after.y, expected.y);
}

INSTANTIATE_TEST_SUITE_P(
    Grabs, MovingTest,
    testing::Values(MoveCase{"WhiteBody", kBody, true, false},
                    MoveCase{"WalkingFigureBox", {250, 200}, true, false},
                    MoveCase{"HintLabel", {60, 14}, false, false},
                    MoveCase{"NameLabel", {150, 60}, false, false},
                    MoveCase{"WhiteBodyUnderWindowManager", kBody, true, true},
                    MoveCase{"FigureBoxUnderWindowManager", {250, 200}, true, true},
                    MoveCase{"HintLabelUnderWindowManager", {60, 14}, false, true}),
    [](const testing::TestParamInfo<MoveCase>& param) { return std::string(param.param.name); });

TEST_F(ProgramTest, HintPressOpensTheHintPageEachTime) {
  const std::string record = (temp_->path() / "opened.txt").string();
  // The fake browser appends its first argument to the record file, so each opening of the page
  // adds one line.
  const std::string browser =
      MakeFile("browser.sh", "#!/bin/sh\necho \"$1\" >> '" + record + "'\n");
  // owner_all replaces the file's permissions, which makes the script executable by its owner.
  std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
  const std::string page = "http://127.0.0.1:9/?fromuid=4242";
  Launch({{"BROWSER", browser}, {"CHASHA_E2E_HINT_PAGE", page}});

  // The record file does not exist until the first opening, so opened() returns an empty string
  // until then.
  const auto opened = [&] {
    std::ifstream in(record);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  // The right button opens nothing.
  x_->Click(At({60, 14}), 3);
  std::this_thread::sleep_for(milliseconds(1000));
  EXPECT_EQ(opened(), "");
  // The further wait keeps the right click and the next left click well apart in time.
  std::this_thread::sleep_for(milliseconds(600));
  x_->Click(At({60, 14}));
  ASSERT_TRUE(WaitUntil([&] { return opened() == page + "\n"; }, seconds(10))) << opened();
  std::this_thread::sleep_for(milliseconds(700));  // not a double click
  x_->Click(At({60, 14}));
  EXPECT_TRUE(WaitUntil([&] { return opened() == page + "\n" + page + "\n"; }, seconds(10)))
      << opened();

  // A quick second press is a double click, which opens nothing more.
  std::this_thread::sleep_for(milliseconds(700));
  x_->Click(At({60, 14}));
  // Of these two quick clicks, only the first opens the page, so three lines are expected in all.
  x_->Click(At({60, 14}));
  std::this_thread::sleep_for(milliseconds(1500));
  EXPECT_EQ(opened(), page + "\n" + page + "\n" + page + "\n");
}

// Unlike on the hint label, a double click on the scan button counts as two clicks, so the server
// must see two connections.
TEST_F(ProgramTest, DoubleClickOnTheScanButtonScansTwice) {
  Launch();
  x_->Click(At(kScanButton));
  x_->Click(At(kScanButton));
  EXPECT_TRUE(WaitUntil([&] { return server_->Connections() == 2; }, seconds(10)))
      << server_->Connections() << " scans";
}

}  // namespace
}  // namespace e2e
