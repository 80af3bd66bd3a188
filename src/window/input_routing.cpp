// Input routing of the main window: which control a mouse message goes to, button states and
// mouse capture, moving the window by dragging, Esc, and drags of files onto the drop target.
#include <optional>

#include "window/window_state.h"

namespace window {

std::optional<std::size_t> MainWindow::Impl::HitTest(int x, int y) const {
  if (!Contains(WindowRect(), x, y))
    return std::nullopt;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].visual() && Contains(controls[i].rect, x, y))
      return i;
  }
  return std::nullopt;
}

// The control a mouse message goes to: the one holding the capture, else the one under the
// pointer.
std::optional<std::size_t> MainWindow::Impl::Target(int x, int y) const {
  return capture ? capture : HitTest(x, y);
}

void MainWindow::Impl::SetButtonState(LiveControl& button, ButtonState state) {
  if (button.buttonState == state)
    return;
  {
    std::lock_guard lock(canvasMutex);
    button.buttonState = state;
  }
  Repaint(button.rect);
}

void MainWindow::Impl::Move(int x, int y, bool leftDown) {
  leftHeld = leftDown;
  const std::optional<std::size_t> target = Target(x, y);
  if (!target)
    return;
  LiveControl& c = controls[*target];
  if (c.kind() != ControlKind::kPicBtn)
    return;
  if (Contains(c.rect, x, y)) {
    capture = target;  // to see the pointer leave
    SetButtonState(c, leftDown ? ButtonState::kPressed : ButtonState::kHot);
  } else {
    if (!leftDown)
      capture.reset();
    SetButtonState(c, ButtonState::kNormal);
  }
}

void MainWindow::Impl::Leave() {
  if (!capture)
    return;
  LiveControl& c = controls[*capture];
  if (!leftHeld)
    capture.reset();
  if (c.kind() == ControlKind::kPicBtn)
    SetButtonState(c, ButtonState::kNormal);
}

void MainWindow::Impl::RaisePress(const LiveControl& c, int x, int y, KeyState keys) {
  // The event gives the position in the control's own coordinates as 16-bit values.
  EventArgs args;
  args.x = (x - c.rect.x) & 0xFFFF;
  args.y = (y - c.rect.y) & 0xFFFF;
  args.keys = keys.bits();
  Raise(c.design, EventKind::kLeftButtonPressed, args);
}

void MainWindow::Impl::LeftDown(int x, int y, KeyState keys, bool doubleClick) {
  leftHeld = true;
  const std::optional<std::size_t> target = Target(x, y);
  if (!target) {
    // The window's own surface: drag the window by it.
    if (Contains(WindowRect(), x, y) && design.moveByDragging)
      ports.StartWindowMove();
    return;
  }
  LiveControl& c = controls[*target];
  switch (c.kind()) {
    case ControlKind::kPicBox:
      if (design.moveByDragging) {
        ports.StartWindowMove();  // and the press is swallowed
        return;
      }
      if (!doubleClick)
        RaisePress(c, x, y, keys);
      return;
    case ControlKind::kTransLabel:
      // The second press of a double click arrives as a double click, not as a press.
      if (!doubleClick)
        RaisePress(c, x, y, keys);
      return;
    case ControlKind::kPicBtn:
      if (doubleClick || !Contains(c.rect, x, y))
        return;
      capture = target;
      SetButtonState(c, ButtonState::kPressed);
      return;
    default:
      return;
  }
}

void MainWindow::Impl::LeftUp(int x, int y) {
  leftHeld = false;
  const std::optional<std::size_t> target = Target(x, y);
  capture.reset();
  if (!target)
    return;
  LiveControl& c = controls[*target];
  if (c.kind() != ControlKind::kPicBtn)
    return;
  const bool over = Contains(c.rect, x, y);
  SetButtonState(c, ButtonState::kNormal);
  if (over)
    Raise(c.design, EventKind::kClicked);
}

void MainWindow::MouseMove(int x, int y, bool leftDown) {
  if (Impl* w = Live())
    w->Move(x, y, leftDown);
}

void MainWindow::MouseDown(int x, int y, MouseButton button, KeyState keys, bool doubleClick) {
  Impl* w = Live();
  if (w != nullptr && button == MouseButton::kLeft)
    w->LeftDown(x, y, keys, doubleClick);
}

void MainWindow::MouseUp(int x, int y, MouseButton button, KeyState /*keys*/) {
  Impl* w = Live();
  if (w != nullptr && button == MouseButton::kLeft)
    w->LeftUp(x, y);
}

void MainWindow::MouseLeave() {
  if (Impl* w = Live())
    w->Leave();
}

bool MainWindow::KeyDown(int key) {
  Impl* w = Live();
  if (w == nullptr || key != kKeyEscape || !w->design.escCloses)
    return false;
  w->DestroyNow();
  return true;
}

namespace {

// The window's drop target: the first control of that kind that takes files.
const ControlDesign* FileDropTarget(const WindowDesign& design) {
  for (const ControlDesign& c : design.controls) {
    if (c.kind == ControlKind::kDropTarget && c.dropTarget.acceptFiles)
      return &c;
  }
  return nullptr;
}

}  // namespace

DropEffect MainWindow::DragEffect(bool offersFileList, KeyState keys,
                                  AllowedEffects allowed) const {
  const Impl* w = Live();
  if (w == nullptr || FileDropTarget(w->design) == nullptr)
    return DropEffect::kNone;
  return ChooseDropEffect(offersFileList, keys.ctrl, keys.shift, allowed);
}

DropEffect MainWindow::DropFiles(const std::vector<Text>& paths, KeyState keys,
                                 AllowedEffects allowed) {
  if (!paths.empty() && DragEffect(true, keys, allowed) != DropEffect::kNone) {
    EventArgs args;
    args.text = DropEventText(paths);
    Live()->Raise(FileDropTarget(impl_->design), EventKind::kGotFile, args);
  }
  return DropEffect::kNone;
}

}  // namespace window
