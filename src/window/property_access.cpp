// The property model's side of the main window: what ReadProperty and WriteProperty do to a
// control, and what a write repaints.
#include <algorithm>
#include <string>

#include "window/window_state.h"

namespace window {
namespace {

// A control's left edge is kept within this range, whatever is written.
constexpr std::int32_t kLeftLimit = 32627;

// Texts are NUL-terminated: a control keeps what comes before the first NUL.
Text UpToNul(const Text& t) {
  return t.substr(0, t.find('\0'));
}

}  // namespace

void MainWindow::Impl::UnknownControl(std::int32_t controlId) {
  detail::FatalError("Fatal error: window " + std::to_string(design.id) + " has no control " +
                     std::to_string(controlId) + ".");
}

PropertyValue MainWindow::Impl::Read(std::int32_t controlId, PropertyKind kind) {
  if (controlId == design.selfControlId) {
    if (kind == PropertyKind::kText)
      return design.title;
    if (kind == PropertyKind::kPicture)
      return Bytes{};
    return std::int32_t{0};
  }
  LiveControl* c = FindControl(controlId);
  if (c == nullptr)
    UnknownControl(controlId);
  switch (kind) {
    case PropertyKind::kText:
      return c->text;
    case PropertyKind::kPicture:
      return c->pictureBytes;
    case PropertyKind::kLeft:
      return std::int32_t{c->rect.x};
    case PropertyKind::kInterval:
      return c->interval;
  }
  return std::int32_t{0};
}

void MainWindow::Impl::Write(std::int32_t controlId, PropertyKind kind,
                             const PropertyValue& value) {
  if (controlId == design.selfControlId)
    return;  // the window has no writable property here
  LiveControl* c = FindControl(controlId);
  if (c == nullptr)
    UnknownControl(controlId);
  // A value of the wrong type, or a kind the control does not have, changes nothing.
  switch (kind) {
    case PropertyKind::kText:
      if (const Text* t = std::get_if<Text>(&value))
        WriteText(*c, *t);
      break;
    case PropertyKind::kPicture:
      if (const Bytes* b = std::get_if<Bytes>(&value))
        WritePicture(*c, *b);
      break;
    case PropertyKind::kLeft:
      if (const std::int32_t* v = std::get_if<std::int32_t>(&value))
        WriteLeft(*c, *v);
      break;
    case PropertyKind::kInterval:
      if (const std::int32_t* v = std::get_if<std::int32_t>(&value))
        WriteInterval(*c, *v);
      break;
  }
}

void MainWindow::Impl::WriteText(LiveControl& c, const Text& value) {
  if (c.kind() != ControlKind::kTransLabel && c.kind() != ControlKind::kEditBox)
    return;
  {
    std::lock_guard lock(canvasMutex);
    c.text = UpToNul(value);
  }
  // Everything under the label is recomposed, so no trace of the old caption remains.
  if (c.visual())
    Repaint(c.rect);
}

void MainWindow::Impl::WritePicture(LiveControl& box, const Bytes& value) {
  if (box.kind() != ControlKind::kPicBox)
    return;
  SetPicture(box, value);
  if (box.visual())
    Repaint(box.rect);
}

void MainWindow::Impl::WriteLeft(LiveControl& c, std::int32_t value) {
  const int left = std::clamp(value, -kLeftLimit, kLeftLimit);
  Rect before;
  Rect after;
  {
    std::lock_guard lock(canvasMutex);
    before = c.rect;
    c.rect.x = left;
    after = c.rect;
  }
  if (!c.visual())
    return;
  const Rect oldArea = Intersect(before, WindowRect());
  const Rect newArea = Intersect(after, WindowRect());
  Repaint(Union(oldArea, newArea));
}

void MainWindow::Impl::WriteInterval(LiveControl& timer, std::int32_t value) {
  if (timer.kind() != ControlKind::kTimer)
    return;
  const std::int32_t interval = std::max(value, std::int32_t{0});
  if (interval == timer.interval)
    return;  // a running timer keeps its rhythm
  timer.interval = interval;
  ports.SetTimer(timer.design->id, interval);
}

}  // namespace window
