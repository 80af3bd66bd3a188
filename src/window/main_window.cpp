#include "window/main_window.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/geometry.h"
#include "window/compositor.h"
#include "window/controls.h"
#include "window/design.h"
#include "window/ids.h"
#include "window/media.h"
#include "window/registry.h"

namespace window {

namespace {

// A control's left edge is kept within this range, whatever is written.
constexpr std::int32_t kLeftLimit = 32627;

// Texts are NUL-terminated: a control keeps what comes before the first NUL.
Text UpToNul(const Text& t) {
  return t.substr(0, t.find('\0'));
}

}  // namespace

struct MainWindow::Impl final : detail::PropertyHost {
  Impl(platform::Ports& p, EventHandlers h, std::unique_ptr<PictureMedia> m)
      : ports(p), handlers(std::move(h)), media(std::move(m)), design(MainWindowDesign()) {}

  platform::Ports& ports;
  EventHandlers handlers;
  std::unique_ptr<PictureMedia> media;
  const WindowDesign& design;

  // Guards the canvas and every piece of control state that composing reads; the GUI thread
  // holds it while it changes that state and composes, a player while it hands in a frame.
  mutable std::mutex canvasMutex;
  imaging::Image canvas;
  imaging::Image background;
  std::vector<LiveControl> controls;  // topmost first, as in the design

  bool loaded = false;
  bool destroyed = false;
  bool registered = false;
  bool closingMark = false;
  std::optional<std::size_t> capture;  // the control that has captured the mouse
  bool leftHeld = false;
  // Posted tasks check this token so that a task outliving the window does nothing.
  std::shared_ptr<int> lifeToken = std::make_shared<int>(0);

  Rect WindowRect() const { return Rect{0, 0, design.width, design.height}; }

  Scene TheScene() const { return Scene{background, design.backgroundColour, controls}; }

  // Recomposes `area` and presents what of it lies in the window.
  void Repaint(const Rect& area) {
    const Rect shown = Intersect(area, WindowRect());
    if (shown.empty())
      return;
    {
      std::lock_guard lock(canvasMutex);
      ComposeArea(canvas, shown, TheScene(), ports);
    }
    ports.Present(shown);
  }

  // ---- Building ----

  std::optional<imaging::Image> DecodeArtwork(ImageName name) {
    if (name == ImageName::kNone)
      return imaging::Image{};
    std::optional<ShownPicture> picture = media->Decode(media->Artwork(name));
    if (!picture)
      return std::nullopt;
    return std::move(picture->still);
  }

  bool Build() {
    std::optional<imaging::Image> bg = DecodeArtwork(design.background);
    if (!bg || bg->empty())
      return false;
    background = std::move(*bg);
    canvas = imaging::Image(design.width, design.height, design.backgroundColour);
    controls.clear();
    controls.resize(design.controls.size());
    for (std::size_t i = 0; i < design.controls.size(); ++i) {
      const ControlDesign& d = design.controls[i];
      LiveControl& c = controls[i];
      c.design = &d;
      c.rect = d.rect;
      c.shown = d.shown;
      c.text = Text(d.label.text);
      c.interval = d.interval;
      if (d.kind == ControlKind::kPicBtn) {
        std::optional<imaging::Image> normal = DecodeArtwork(d.picBtn.normal);
        std::optional<imaging::Image> hot = DecodeArtwork(d.picBtn.hot);
        std::optional<imaging::Image> pressed = DecodeArtwork(d.picBtn.pressed);
        if (!normal || !hot || !pressed)
          return false;
        c.normalImage = std::move(*normal);
        c.hotImage = std::move(*hot);
        c.pressedImage = std::move(*pressed);
      }
      if (d.kind == ControlKind::kPicBox && d.picBox.picture != ImageName::kNone) {
        const std::span<const std::uint8_t> art = media->Artwork(d.picBox.picture);
        SetPicture(c, Bytes(art.begin(), art.end()));
        if (!c.picture)
          return false;
      }
    }
    return true;
  }

  // ---- Controls by id ----

  LiveControl* FindControl(std::int32_t id) {
    for (LiveControl& c : controls) {
      if (c.design->id == id)
        return &c;
    }
    return nullptr;
  }

  std::size_t IndexOf(const LiveControl& c) const {
    return static_cast<std::size_t>(&c - controls.data());
  }

  // ---- Pictures ----

  void StopPlayer(LiveControl& box) {
    if (!box.player)
      return;
    // Never under the canvas lock: the player may be waiting for it to hand in a frame.
    box.player->Stop();
    box.player.reset();
  }

  // Replaces the box's picture without repainting. Stops the box's player first.
  void SetPicture(LiveControl& box, Bytes bytes) {
    StopPlayer(box);
    std::optional<ShownPicture> decoded;
    if (!bytes.empty())
      decoded = media->Decode(bytes);
    std::lock_guard lock(canvasMutex);
    box.pictureBytes = std::move(bytes);
    box.started = false;
    box.animated = decoded && decoded->animated && box.design->picBox.playAnimation;
    if (decoded && !decoded->still.empty()) {
      box.picture = std::move(decoded->still);
    } else {
      box.picture.reset();
      box.animated = false;
    }
  }

  // Runs on a player's thread: the box shows the frame at once.
  void TakeFrame(std::size_t index, const imaging::Image& frame) {
    Rect area;
    {
      std::lock_guard lock(canvasMutex);
      LiveControl& box = controls[index];
      box.picture = frame;
      area = Intersect(box.rect, WindowRect());
      if (area.empty())
        return;
      // The box is opaque: composing it and what lies above it is enough.
      ComposeArea(canvas, area,
                  Scene{background, design.backgroundColour,
                        std::span<const LiveControl>(controls).first(index + 1)},
                  ports);
    }
    ports.Present(area);
  }

  void StartPendingPlayers() {
    for (LiveControl& c : controls) {
      if (c.kind() != ControlKind::kPicBox || !c.animated || c.started)
        continue;
      c.started = true;
      const std::size_t index = IndexOf(c);
      c.player = media->MakePlayer(
          c.pictureBytes, [this, index](const imaging::Image& frame) { TakeFrame(index, frame); });
      if (c.player)
        c.player->Start();
    }
  }

  void StopAllPlayers() {
    for (LiveControl& c : controls)
      StopPlayer(c);
  }

  // ---- Property model ----

  [[noreturn]] void UnknownControl(std::int32_t controlId) {
    detail::FatalError("Fatal error: window " + std::to_string(design.id) + " has no control " +
                       std::to_string(controlId) + ".");
  }

  PropertyValue Read(std::int32_t controlId, PropertyKind kind) override {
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

  void Write(std::int32_t controlId, PropertyKind kind, const PropertyValue& value) override {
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

  void WriteText(LiveControl& c, const Text& value) {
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

  void WritePicture(LiveControl& box, const Bytes& value) {
    if (box.kind() != ControlKind::kPicBox)
      return;
    SetPicture(box, value);
    if (box.visual())
      Repaint(box.rect);
  }

  void WriteLeft(LiveControl& c, std::int32_t value) {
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

  void WriteInterval(LiveControl& timer, std::int32_t value) {
    if (timer.kind() != ControlKind::kTimer)
      return;
    const std::int32_t interval = std::max(value, std::int32_t{0});
    if (interval == timer.interval)
      return;  // a running timer keeps its rhythm
    timer.interval = interval;
    ports.SetTimer(timer.design->id, interval);
  }

  // ---- Input ----

  std::optional<std::size_t> HitTest(int x, int y) const {
    if (!Contains(WindowRect(), x, y))
      return std::nullopt;
    for (std::size_t i = 0; i < controls.size(); ++i) {
      if (controls[i].visual() && Contains(controls[i].rect, x, y))
        return i;
    }
    return std::nullopt;
  }

  // The control a mouse message goes to: the one holding the capture, else the one under
  // the pointer.
  std::optional<std::size_t> Target(int x, int y) const {
    return capture ? capture : HitTest(x, y);
  }

  void SetButtonState(LiveControl& button, ButtonState state) {
    if (button.buttonState == state)
      return;
    {
      std::lock_guard lock(canvasMutex);
      button.buttonState = state;
    }
    Repaint(button.rect);
  }

  void Move(int x, int y, bool leftDown) {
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

  void Leave() {
    if (!capture)
      return;
    LiveControl& c = controls[*capture];
    if (!leftHeld)
      capture.reset();
    if (c.kind() == ControlKind::kPicBtn)
      SetButtonState(c, ButtonState::kNormal);
  }

  void RaisePress(const LiveControl& c, int x, int y, KeyState keys) {
    // The event gives the position in the control's own coordinates as 16-bit values.
    const int localX = (x - c.rect.x) & 0xFFFF;
    const int localY = (y - c.rect.y) & 0xFFFF;
    const std::function<void(int, int, int)>* handler = nullptr;
    if (c.design->id == ids::透明标签4)
      handler = &handlers.hintPress;
    if (c.design->id == ids::图片框3)
      handler = &handlers.figurePress;
    if (handler != nullptr && *handler)
      (*handler)(localX, localY, keys.bits());
  }

  void LeftDown(int x, int y, KeyState keys, bool doubleClick) {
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

  void LeftUp(int x, int y) {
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
    if (!over)
      return;
    if (c.design->id == ids::图形按钮2 && handlers.scanClicked)
      handlers.scanClicked();
    if (c.design->id == ids::图形按钮1 && handlers.closeClicked)
      handlers.closeClicked();
  }

  // ---- Lifetime ----

  void DestroyNow() {
    if (!loaded || destroyed)
      return;
    destroyed = true;
    closingMark = false;
    capture.reset();
    for (LiveControl& c : controls) {
      if (c.kind() == ControlKind::kTimer) {
        c.interval = 0;
        ports.SetTimer(c.design->id, 0);
      }
    }
    StopAllPlayers();
    Unregister();
    ports.Quit(0);
  }

  void Unregister() {
    if (!registered)
      return;
    detail::UnregisterWindow(design.id, this);
    registered = false;
  }
};

MainWindow::MainWindow(platform::Ports& ports, EventHandlers handlers,
                       std::unique_ptr<PictureMedia> media)
    : impl_(std::make_unique<Impl>(ports, std::move(handlers), std::move(media))) {
  detail::SetFatalErrorPorts(impl_.get(), &ports, /*onlyIfNone=*/true);
}

MainWindow::~MainWindow() {
  impl_->StopAllPlayers();
  impl_->Unregister();
  detail::ClearFatalErrorPorts(impl_.get());
}

bool MainWindow::Load() {
  Impl& w = *impl_;
  if (w.loaded || w.destroyed)
    return false;
  if (!w.Build()) {
    w.StopAllPlayers();
    return false;
  }
  if (!detail::RegisterWindow(w.design.id, &w))
    return false;
  w.registered = true;
  w.loaded = true;
  detail::SetFatalErrorPorts(&w, &w.ports, /*onlyIfNone=*/false);
  {
    std::lock_guard lock(w.canvasMutex);
    ComposeArea(w.canvas, w.WindowRect(), w.TheScene(), w.ports);
  }
  if (w.handlers.created)
    w.handlers.created();
  if (!w.destroyed)
    w.ports.Present(w.WindowRect());
  return true;
}

const imaging::Image& MainWindow::canvas() const {
  return impl_->canvas;
}

std::unique_lock<std::mutex> MainWindow::LockCanvas() const {
  return std::unique_lock<std::mutex>(impl_->canvasMutex);
}

void MainWindow::Painted() {
  if (!impl_->loaded || impl_->destroyed)
    return;
  impl_->StartPendingPlayers();
}

void MainWindow::MouseMove(int x, int y, bool leftDown) {
  if (!impl_->loaded || impl_->destroyed)
    return;
  impl_->Move(x, y, leftDown);
}

void MainWindow::MouseDown(int x, int y, MouseButton button, KeyState keys, bool doubleClick) {
  if (!impl_->loaded || impl_->destroyed)
    return;
  if (button == MouseButton::kLeft)
    impl_->LeftDown(x, y, keys, doubleClick);
}

void MainWindow::MouseUp(int x, int y, MouseButton button, KeyState /*keys*/) {
  if (!impl_->loaded || impl_->destroyed)
    return;
  if (button == MouseButton::kLeft)
    impl_->LeftUp(x, y);
}

void MainWindow::MouseLeave() {
  if (!impl_->loaded || impl_->destroyed)
    return;
  impl_->Leave();
}

bool MainWindow::KeyDown(int key) {
  if (!impl_->loaded || impl_->destroyed)
    return false;
  if (key != kKeyEscape || !impl_->design.escCloses)
    return false;
  impl_->DestroyNow();
  return true;
}

void MainWindow::TimerTick(std::int32_t timerId) {
  Impl& w = *impl_;
  if (!w.loaded || w.destroyed)
    return;
  const LiveControl* timer = w.FindControl(timerId);
  if (timer == nullptr || timer->kind() != ControlKind::kTimer || timer->interval <= 0)
    return;
  if (timerId == ids::时钟1 && w.handlers.timerTick)
    w.handlers.timerTick();
}

void MainWindow::FilesDropped(const Text& eventText) {
  Impl& w = *impl_;
  if (!w.loaded || w.destroyed)
    return;
  if (w.handlers.gotFile)
    w.handlers.gotFile(eventText);
}

void MainWindow::RequestDestroy() {
  Impl& w = *impl_;
  if (!w.loaded || w.destroyed)
    return;
  w.closingMark = true;
  std::weak_ptr<int> alive = w.lifeToken;
  Impl* self = &w;
  w.ports.Post([self, alive] {
    if (alive.expired() || !self->closingMark)
      return;
    self->closingMark = false;
    self->DestroyNow();
  });
}

void MainWindow::Destroy() {
  impl_->DestroyNow();
}

bool MainWindow::destroyed() const {
  return impl_->destroyed;
}

}  // namespace window
