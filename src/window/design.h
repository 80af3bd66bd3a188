// The fixed design of the main window: its own settings and its fourteen controls, in stacking
// order, with every design value the window is built from. Pure data; the window builds its live
// controls from it (main_window.cpp) and the compositor paints them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "common/image.h"
#include "common/types.h"
#include "platform/ports.h"
#include "window/events.h"

namespace window {

enum class ControlKind { kPicBtn, kTransLabel, kTimer, kPicBox, kDropTarget, kCommonDlg, kEditBox };

// True for the kinds that have a window of their own (everything but timer, drop target and
// common dialog).
constexpr bool HasWindow(ControlKind kind) {
  return kind == ControlKind::kPicBtn || kind == ControlKind::kTransLabel ||
         kind == ControlKind::kPicBox || kind == ControlKind::kEditBox;
}

// How a picture box places its picture.
enum class DisplayMode {
  kTopLeft,  // natural size at the top-left corner, cut at the box's edges
  kCentred,  // centred; scaled down keeping the aspect ratio when it does not fit, never up
  kStretch,  // stretched to the box (exists in the kind; no box uses it)
};

// The images the window and its controls are built with.
enum class ImageName {
  kNone,
  kWindowBackgroundJpeg,
  kScanButtonNormalJpeg,
  kScanButtonHotJpeg,
  kCloseButtonNormalJpeg,
  kCloseButtonHotJpeg,
  kFigureStillGif,
};

// The system's button-face colour (the classic Windows value).
inline constexpr imaging::Pixel kButtonFaceColour = imaging::MakePixel(0xF0, 0xF0, 0xF0);
inline constexpr imaging::Pixel kWhite = imaging::MakePixel(0xFF, 0xFF, 0xFF);
inline constexpr imaging::Pixel kBlack = imaging::MakePixel(0x00, 0x00, 0x00);
inline constexpr imaging::Pixel kLightGrey = imaging::MakePixel(0xEC, 0xEC, 0xEC);

struct LabelDesign {
  std::string_view text;  // GB18030 bytes
  imaging::Pixel colour = kBlack;
  platform::LabelLines lines = platform::LabelLines::kSingleCentred;
  // Wrapped labels: the lines the first paragraph may take (0: as many as it needs); a longer
  // one is shortened in its middle (window/label_fit.h).
  int firstParagraphLines = 0;
};

struct PicBoxDesign {
  imaging::Pixel background = kWhite;
  DisplayMode mode = DisplayMode::kTopLeft;
  bool playAnimation = true;
  ImageName picture = ImageName::kNone;
};

struct PicBtnDesign {
  ImageName normal = ImageName::kNone;
  ImageName hot = ImageName::kNone;      // kNone: the normal image is shown
  ImageName pressed = ImageName::kNone;  // kNone: the normal image is shown
  ImageName disabled = ImageName::kNone;
};

struct DropTargetDesign {
  bool acceptFiles = true;
  bool acceptText = false;
  bool acceptHtml = false;
  bool acceptUrls = false;
};

struct ControlDesign {
  std::string_view name;  // the design name, UTF-8 (for messages and tests)
  ControlKind kind;
  std::int32_t id;
  Rect rect;  // client coordinates of the main window
  bool shown;
  LabelDesign label{};            // kTransLabel
  PicBoxDesign picBox{};          // kPicBox
  PicBtnDesign picBtn{};          // kPicBtn
  std::int32_t interval = 0;      // kTimer
  DropTargetDesign dropTarget{};  // kDropTarget
  std::string_view filter{};      // kCommonDlg
  EventSet raises = 0;            // the events the control raises
};

inline constexpr int kControlCount = 14;

struct WindowDesign {
  std::int32_t id;
  std::int32_t selfControlId;  // the window addressed as a control of itself
  int width;
  int height;
  Text title;
  ImageName background;
  imaging::Pixel backgroundColour;
  bool moveByDragging;
  bool escCloses;
  EventSet raises;  // the window's own events (created)
  // Topmost first: controls[0] covers every other control, controls[13] lies lowest.
  std::array<ControlDesign, kControlCount> controls;
};

const WindowDesign& MainWindowDesign();

}  // namespace window
