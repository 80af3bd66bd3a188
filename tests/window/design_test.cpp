/*
 * Checks the main window's design table against expected values: the window's own settings, each
 * control's name, kind, id, rectangle and visibility in stacking order, and the per-kind settings
 * of labels, picture boxes, picture buttons, the timer, the drop object, the dialog and the edit
 * boxes. Every test reads the same `MainWindowDesign()` result, and `ByName` finds controls in it
 * by name. Separate tests confirm that the ids header names the same ids the design holds, and
 * which controls may raise which events. The last test places the window frame on several screens
 * with `CentredOn`.
 */
#include "window/design.h"

#include <gtest/gtest.h>

#include <map>

#include "text/encoding.h"
#include "window/ids.h"
#include "window/main_window.h"

namespace window {
namespace {

// One expected row, compared field by field with the `ControlDesign` at the same index, so the
// order of `kControls` is part of what is tested.
struct ExpectedControl {
  std::string_view name;
  ControlKind kind;
  std::int32_t id;
  Rect rect;
  bool shown;
};

// Topmost first.
constexpr ExpectedControl kControls[] = {
    {"图形按钮2", ControlKind::kPicBtn, 369176716, {248, 0, 80, 26}, true},
    {"透明标签4", ControlKind::kTransLabel, 369176691, {8, 0, 240, 32}, true},
    {"时钟1", ControlKind::kTimer, 369176670, {136, 48, 56, 40}, false},
    {"图片框3", ControlKind::kPicBox, 369176669, {168, 128, 200, 120}, true},
    {"图形按钮1", ControlKind::kPicBtn, 369176664, {326, 1, 28, 26}, true},
    {"透明标签3", ControlKind::kTransLabel, 369170579, {104, 40, 176, 72}, true},
    {"图片框2", ControlKind::kPicBox, 369170572, {286, 84, 40, 40}, true},
    {"图片框1", ControlKind::kPicBox, 369170566, {18, 47, 56, 48}, true},
    {"透明标签2", ControlKind::kTransLabel, 369170523, {0, -8, 360, 24}, true},
    {"拖放对象1", ControlKind::kDropTarget, 369170517, {352, 48, 56, 40}, false},
    {"透明标签1", ControlKind::kTransLabel, 369170407, {92, 90, 192, 40}, true},
    {"通用对话框1", ControlKind::kCommonDlg, 369170383, {424, 8, 32, 32}, false},
    {"编辑框2", ControlKind::kEditBox, 369170379, {96, 248, 176, 40}, false},
    {"编辑框1", ControlKind::kEditBox, 369170372, {80, 216, 208, 32}, false},
};

// Linear search by name over the design's controls; the first match wins.
const ControlDesign& ByName(std::string_view name) {
  for (const ControlDesign& c : MainWindowDesign().controls) {
    if (c.name == name)
      return c;
  }
  // A missing name records a non-fatal failure and returns control 0. The caller then gets a real
  // object to read, and its own expectations go on failing rather than stopping the test.
  ADD_FAILURE() << "no control " << name;
  return MainWindowDesign().controls[0];
}

TEST(WindowDesign, WindowSettings) {
  const WindowDesign& d = MainWindowDesign();
  // The window id and the id of the window as a control must both match;
  // `IdsHeaderAgreesWithTheDesign` ties them to the header's constants.
  EXPECT_EQ(d.id, 1375797249);
  EXPECT_EQ(d.selfControlId, 100728832);
  EXPECT_EQ(d.width, 358);
  EXPECT_EQ(d.height, 249);
  EXPECT_TRUE(d.title.empty());
  EXPECT_EQ(d.background, ImageName::kWindowBackgroundJpeg);
  EXPECT_EQ(d.backgroundColour, imaging::MakePixel(0xF0, 0xF0, 0xF0));
  EXPECT_TRUE(d.moveByDragging);
  EXPECT_TRUE(d.escCloses);
}

TEST(WindowDesign, ControlsInStackingOrderWithTheirPlaces) {
  const WindowDesign& d = MainWindowDesign();
  // ASSERT rather than EXPECT: with a size mismatch the loop below would index past the end of
  // `kControls`.
  ASSERT_EQ(d.controls.size(), std::size(kControls));
  for (std::size_t i = 0; i < d.controls.size(); ++i) {
    const ControlDesign& c = d.controls[i];
    const ExpectedControl& e = kControls[i];
    // Puts the control's name into every failure inside this iteration, since the index alone says
    // little.
    SCOPED_TRACE(std::string(e.name));
    EXPECT_EQ(c.name, e.name);
    EXPECT_EQ(c.kind, e.kind);
    EXPECT_EQ(c.id, e.id);
    EXPECT_EQ(c.rect, e.rect);
    EXPECT_EQ(c.shown, e.shown);
  }
}

// Looks each header constant up through its name in the design, so an id renumbered in only one
// place fails here.
TEST(WindowDesign, IdsHeaderAgreesWithTheDesign) {
  const std::pair<std::string_view, std::int32_t> named[] = {
      {"图形按钮2", ids::图形按钮2}, {"透明标签4", ids::透明标签4},
      {"时钟1", ids::时钟1},         {"图片框3", ids::图片框3},
      {"图形按钮1", ids::图形按钮1}, {"透明标签3", ids::透明标签3},
      {"图片框2", ids::图片框2},     {"图片框1", ids::图片框1},
      {"透明标签2", ids::透明标签2}, {"拖放对象1", ids::拖放对象1},
      {"透明标签1", ids::透明标签1}, {"通用对话框1", ids::通用对话框1},
      {"编辑框2", ids::编辑框2},     {"编辑框1", ids::编辑框1},
  };
  for (const auto& [name, id] : named)
    EXPECT_EQ(ByName(name).id, id) << name;
  EXPECT_EQ(MainWindowDesign().id, ids::MainWindow);
  EXPECT_EQ(MainWindowDesign().selfControlId, ids::MainWindowSelf);
}

// Text is stored in GB18030. The expected UTF-8 strings are converted before comparing, so the
// table stays readable.
TEST(WindowDesign, Labels) {
  struct Case {
    std::string_view name;
    std::string_view utf8Text;
    imaging::Pixel colour;
    platform::LabelLines lines;
  };
  const Case cases[] = {
      {"透明标签4", "把文件拖入后，点击--------------------->", kWhite,
       platform::LabelLines::kSingleCentred},
      {"透明标签3", "", kBlack, platform::LabelLines::kWrapFromTop},
      {"透明标签2", "", imaging::MakePixel(0xEC, 0xEC, 0xEC), platform::LabelLines::kSingleCentred},
      {"透明标签1", "", kBlack, platform::LabelLines::kWrapFromTop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    // `label` is read on transparent labels only here; `ByName` reports a name missing from the
    // design.
    const LabelDesign& label = ByName(c.name).label;
    EXPECT_EQ(Text(label.text), text::Utf8ToGb18030(c.utf8Text));
    EXPECT_EQ(label.colour, c.colour);
    EXPECT_EQ(label.lines, c.lines);
  }
  // The hint's GB18030 bytes, spelled out: nine double-byte characters, then 21 hyphens and ">".
  const std::string_view hint = ByName("透明标签4").label.text;
  EXPECT_EQ(hint.substr(0, 18),
            "\xB0\xD1\xCE\xC4\xBC\xFE\xCD\xCF\xC8\xEB\xBA\xF3\xA3\xAC\xB5\xE3\xBB\xF7");
  // Everything after byte 18 is single-byte ASCII.
  EXPECT_EQ(hint.substr(18), std::string(21, '-') + ">");
}

TEST(WindowDesign, PictureBoxesButtonsAndInvisibleControls) {
  struct BoxCase {
    std::string_view name;
    imaging::Pixel background;
    DisplayMode mode;
    ImageName picture;
  };
  const BoxCase boxes[] = {
      {"图片框3", imaging::MakePixel(0xF0, 0xF0, 0xF0), DisplayMode::kTopLeft,
       ImageName::kFigureStillGif},
      {"图片框2", kWhite, DisplayMode::kTopLeft, ImageName::kNone},
      {"图片框1", kWhite, DisplayMode::kCentred, ImageName::kNone},
  };
  for (const BoxCase& b : boxes) {
    SCOPED_TRACE(std::string(b.name));
    const PicBoxDesign& box = ByName(b.name).picBox;
    EXPECT_EQ(box.background, b.background);
    EXPECT_EQ(box.mode, b.mode);
    // All three boxes are expected to have animation playback on, whatever their display mode or
    // picture.
    EXPECT_TRUE(box.playAnimation);
    EXPECT_EQ(box.picture, b.picture);
  }

  const PicBtnDesign& scan = ByName("图形按钮2").picBtn;
  EXPECT_EQ(scan.normal, ImageName::kScanButtonNormalJpeg);
  EXPECT_EQ(scan.hot, ImageName::kScanButtonHotJpeg);
  // Neither picture button has a pressed or disabled image; `input_test` relies on this, since the
  // normal image shows while a button is held.
  EXPECT_EQ(scan.pressed, ImageName::kNone);
  EXPECT_EQ(scan.disabled, ImageName::kNone);
  const PicBtnDesign& close = ByName("图形按钮1").picBtn;
  EXPECT_EQ(close.normal, ImageName::kCloseButtonNormalJpeg);
  EXPECT_EQ(close.hot, ImageName::kCloseButtonHotJpeg);
  EXPECT_EQ(close.pressed, ImageName::kNone);
  EXPECT_EQ(close.disabled, ImageName::kNone);

  // The timer is designed with a zero interval.
  EXPECT_EQ(ByName("时钟1").interval, 0);
  const DropTargetDesign& drop = ByName("拖放对象1").dropTarget;
  EXPECT_TRUE(drop.acceptFiles);
  EXPECT_FALSE(drop.acceptText);
  EXPECT_FALSE(drop.acceptHtml);
  EXPECT_FALSE(drop.acceptUrls);
  EXPECT_EQ(ByName("通用对话框1").filter, "*.exe");
  EXPECT_TRUE(ByName("编辑框1").label.text.empty());
  EXPECT_TRUE(ByName("编辑框2").label.text.empty());
}

}  // namespace
}  // namespace window

namespace {

// Which control raises which event is part of the design: these seven and no others.
TEST(Design, SaysWhichControlRaisesWhichEvent) {
  namespace ids = window::ids;
  using window::EventBit;
  using window::EventKind;
  const window::WindowDesign& design = window::MainWindowDesign();
  // The window itself raises only the created event.
  EXPECT_EQ(design.raises, EventBit(EventKind::kCreated));
  // Controls missing from this map must raise no events, so a newly added event bit on any control
  // fails the loop below.
  const std::map<std::int32_t, window::EventSet> expected = {
      {ids::图形按钮2, EventBit(EventKind::kClicked)},
      {ids::图形按钮1, EventBit(EventKind::kClicked)},
      {ids::透明标签4, EventBit(EventKind::kLeftButtonPressed)},
      {ids::图片框3, EventBit(EventKind::kLeftButtonPressed)},
      {ids::时钟1, EventBit(EventKind::kPeriodic)},
      {ids::拖放对象1, EventBit(EventKind::kGotFile)},
  };
  for (const window::ControlDesign& c : design.controls) {
    const auto found = expected.find(c.id);
    // `0` is the empty event set for controls not listed.
    EXPECT_EQ(c.raises, found == expected.end() ? 0 : found->second) << c.name;
  }
}

// The expected places equal the screen origin plus half the spare room on each axis. For
// 1920x1080: (1920-358)/2 = 781 and (1080-249)/2 = 415. On the 300x200 screen, (200-249)/2 gives
// -24, so negative halves truncate toward zero.
TEST(Frame, IsTheDesignsSizeAndTitleCentredOnTheScreen) {
  const window::WindowFrame frame = window::MainWindowFrame();
  EXPECT_EQ(frame.width, 358);
  EXPECT_EQ(frame.height, 249);
  EXPECT_EQ(frame.title, "");
  struct Case {
    Rect screen;
    Rect placed;
  };
  const Case cases[] = {
      {{0, 0, 1920, 1080}, {781, 415, 358, 249}},
      {{1920, 0, 1280, 1024}, {2381, 387, 358, 249}},  // a second screen to the right
      {{0, 0, 300, 200}, {-29, -24, 358, 249}},        // a screen smaller than the window
  };
  for (const Case& c : cases)
    EXPECT_EQ(window::CentredOn(c.screen, frame.width, frame.height), c.placed);
}

}  // namespace
