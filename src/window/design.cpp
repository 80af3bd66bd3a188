/*
 * Builds the main window's fixed design once. Small helpers fill a ControlDesign for each kind
 * with its kind-specific part, Raising adds an event bit to a finished design, and MakeDesign
 * lists the window's own settings and its fourteen controls, topmost first. MainWindowDesign keeps
 * the result in a function-local static, so every caller gets the same object and the addresses
 * that live controls keep of their designs stay valid.
 */
#include "window/design.h"

#include "window/ids.h"

namespace window {
namespace {

using platform::LabelLines;

// "把文件拖入后，点击" followed by an arrow of 21 hyphens and ">", in GB18030.
constexpr std::string_view kHintText =
    "\xB0\xD1\xCE\xC4\xBC\xFE\xCD\xCF\xC8\xEB\xBA\xF3\xA3\xAC\xB5\xE3\xBB\xF7"
    "--------------------->";

// No pressed or disabled image is given; Build decodes kNone as an empty image, and ButtonImage
// then shows the normal one.
ControlDesign PicBtn(std::string_view name, std::int32_t id, Rect rect, ImageName normal,
                     ImageName hot) {
  ControlDesign c{name, ControlKind::kPicBtn, id, rect, true};
  c.picBtn = PicBtnDesign{normal, hot, ImageName::kNone, ImageName::kNone};
  return c;
}

// Takes the design by value and returns the copy with the event's bit ORed in, so helper results
// can be wrapped inline; bits already set are kept.
ControlDesign Raising(ControlDesign c, EventKind event) {
  c.raises |= EventBit(event);
  return c;
}

// With firstParagraphLines left at 0 the first paragraph may take as many lines as it needs; every
// label is built shown.
ControlDesign Label(std::string_view name, std::int32_t id, Rect rect, std::string_view text,
                    imaging::Pixel colour, LabelLines lines, int firstParagraphLines = 0) {
  ControlDesign c{name, ControlKind::kTransLabel, id, rect, true};
  c.label = LabelDesign{text, colour, lines, firstParagraphLines};
  return c;
}

// playAnimation is always true here, so an animated GIF written to any box is played.
ControlDesign PicBox(std::string_view name, std::int32_t id, Rect rect, imaging::Pixel background,
                     DisplayMode mode, ImageName picture) {
  ControlDesign c{name, ControlKind::kPicBox, id, rect, true};
  c.picBox = PicBoxDesign{background, mode, true, picture};
  return c;
}

// Controls built with shown false are skipped by hit testing and painting, since visual() needs
// shown; this covers the two edit boxes as well as the kinds without a window.
ControlDesign Invisible(std::string_view name, ControlKind kind, std::int32_t id, Rect rect) {
  return ControlDesign{name, kind, id, rect, false};
}

WindowDesign MakeDesign() {
  ControlDesign commonDialog =
      Invisible("通用对话框1", ControlKind::kCommonDlg, ids::通用对话框1, {424, 8, 32, 32});
  commonDialog.filter = "*.exe";
  ControlDesign dropTarget =
      Invisible("拖放对象1", ControlKind::kDropTarget, ids::拖放对象1, {352, 48, 56, 40});
  // Takes files only, so it is the control FileDropTarget finds; it raises nothing but the
  // got-file event.
  dropTarget.dropTarget = DropTargetDesign{true, false, false, false};
  dropTarget.raises = EventBit(EventKind::kGotFile);

  // Positional fields in WindowDesign order: ids, a 358 x 249 client area, an empty title, the
  // background image and colour, move by dragging, Esc closes, and only the created event.
  return WindowDesign{
      ids::MainWindow,
      ids::MainWindowSelf,
      358,
      249,
      Text{},
      ImageName::kWindowBackgroundJpeg,
      kButtonFaceColour,
      true,
      true,
      EventBit(EventKind::kCreated),
      {{
          Raising(PicBtn("图形按钮2", ids::图形按钮2, {248, 0, 80, 26},
                         ImageName::kScanButtonNormalJpeg, ImageName::kScanButtonHotJpeg),
                  EventKind::kClicked),
          Raising(Label("透明标签4", ids::透明标签4, {8, 0, 240, 32}, kHintText, kWhite,
                        LabelLines::kSingleCentred),
                  EventKind::kLeftButtonPressed),
          Raising(Invisible("时钟1", ControlKind::kTimer, ids::时钟1, {136, 48, 56, 40}),
                  EventKind::kPeriodic),
          Raising(PicBox("图片框3", ids::图片框3, {168, 128, 200, 120}, kButtonFaceColour,
                         DisplayMode::kTopLeft, ImageName::kFigureStillGif),
                  EventKind::kLeftButtonPressed),
          Raising(PicBtn("图形按钮1", ids::图形按钮1, {326, 1, 28, 26},
                         ImageName::kCloseButtonNormalJpeg, ImageName::kCloseButtonHotJpeg),
                  EventKind::kClicked),
          // The name takes at most two lines, so that with the empty line and the size line
          // below it (12-pixel lines) the text ends above the verdict label at y 90.
          Label("透明标签3", ids::透明标签3, {104, 40, 176, 72}, "", kBlack,
                LabelLines::kWrapFromTop, 2),
          PicBox("图片框2", ids::图片框2, {286, 84, 40, 40}, kWhite, DisplayMode::kTopLeft,
                 ImageName::kNone),
          PicBox("图片框1", ids::图片框1, {18, 47, 56, 48}, kWhite, DisplayMode::kCentred,
                 ImageName::kNone),
          Label("透明标签2", ids::透明标签2, {0, -8, 360, 24}, "", kLightGrey,
                LabelLines::kSingleCentred),
          dropTarget,
          Label("透明标签1", ids::透明标签1, {92, 90, 192, 40}, "", kBlack,
                LabelLines::kWrapFromTop),
          commonDialog,
          Invisible("编辑框2", ControlKind::kEditBox, ids::编辑框2, {96, 248, 176, 40}),
          Invisible("编辑框1", ControlKind::kEditBox, ids::编辑框1, {80, 216, 208, 32}),
      }},
  };
}

}  // namespace

const WindowDesign& MainWindowDesign() {
  // Built on first use; C++ initialises a function-local static once, even when the first calls
  // race.
  static const WindowDesign design = MakeDesign();
  return design;
}

}  // namespace window
