/*
 * Builds, runs and tears down the main window. Build turns the fixed design into live controls
 * with decoded artwork; Load registers the window, paints the whole canvas and raises the created
 * event; input, timers and paints then go through Live, which is null before loading and after
 * destruction. One canvas, guarded by canvasMutex, is composed under the lock both by Repaint and
 * by TakeFrame on players' threads, and presented after the lock is released. Animated boxes get
 * players only from Painted, and DestroyNow stops timers and players, unregisters and quits, once.
 */
#include "window/main_window.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "window/window_state.h"

namespace window {

WindowFrame MainWindowFrame() {
  const WindowDesign& design = MainWindowDesign();
  return WindowFrame{design.width, design.height, design.title};
}

// E.g. a 1920 x 1080 screen at the origin and a 358 x 249 window: x = 1562 / 2 = 781, y = 831 / 2
// = 415; a window wider than the screen gets a negative offset.
Rect CentredOn(const Rect& screen, int width, int height) {
  // Integer halves (truncated), in 64-bit so that no size overflows.
  const std::int64_t x = screen.x + (std::int64_t{screen.width} - width) / 2;
  const std::int64_t y = screen.y + (std::int64_t{screen.height} - height) / 2;
  return Rect{static_cast<int>(x), static_cast<int>(y), width, height};
}

void MainWindow::Impl::Raise(const ControlDesign* control, EventKind kind,
                             const EventArgs& args) const {
  // A null control means the window itself; the event reaches handlers only if the design lists
  // it, so a handler wired to an unlisted event never runs.
  const EventSet raises = control != nullptr ? control->raises : design.raises;
  if ((raises & EventBit(kind)) != 0)
    events.Raise(control != nullptr ? control->id : design.id, kind, args);
}

// Recomposes `area` and presents what of it lies in the window.
void MainWindow::Impl::Repaint(const Rect& area) {
  // Parts outside the window are trimmed; an area wholly outside is neither composed nor
  // presented.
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

std::optional<imaging::Image> MainWindow::Impl::DecodeArtwork(ImageName name) {
  // kNone is no failure but an empty image, so unset button images build; nullopt only when
  // decoding fails.
  if (name == ImageName::kNone)
    return imaging::Image{};
  std::optional<ShownPicture> picture = media->Decode(media->Artwork(name));
  if (!picture)
    return std::nullopt;
  return std::move(picture->still);
}

bool MainWindow::Impl::Build() {
  // A missing or empty background fails the whole build.
  std::optional<imaging::Image> bg = DecodeArtwork(design.background);
  if (!bg || bg->empty())
    return false;
  background = std::move(*bg);
  canvas = imaging::Image(design.width, design.height, design.backgroundColour);
  controls.clear();
  // Clearing before resizing gives each control a default start; element i mirrors design control
  // i, and TakeFrame and IndexOf rely on that index.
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
      // Any image that fails to decode fails Build, and Load then returns false.
      if (!normal || !hot || !pressed)
        return false;
      c.normalImage = std::move(*normal);
      c.hotImage = std::move(*hot);
      c.pressedImage = std::move(*pressed);
    }
    if (d.kind == ControlKind::kPicBox && d.picBox.picture != ImageName::kNone) {
      const std::span<const std::uint8_t> art = media->Artwork(d.picBox.picture);
      SetPicture(c, Bytes(art.begin(), art.end()));
      // A box whose design picture gives no still image fails the build.
      if (!c.picture)
        return false;
    }
  }
  return true;
}

// ---- Controls by id ----

LiveControl* MainWindow::Impl::FindControl(std::int32_t id) {
  for (LiveControl& c : controls) {
    if (c.design->id == id)
      return &c;
  }
  return nullptr;
}

std::size_t MainWindow::Impl::IndexOf(const LiveControl& c) const {
  // Pointer arithmetic: `c` must be an element of `controls`.
  return static_cast<std::size_t>(&c - controls.data());
}

// ---- Pictures ----

void MainWindow::Impl::StopPlayer(LiveControl& box) {
  if (!box.player)
    return;
  // Never under the canvas lock: the player may be waiting for it to hand in a frame.
  box.player->Stop();
  box.player.reset();
}

// Replaces the box's picture without repainting. Stops the box's player first.
void MainWindow::Impl::SetPicture(LiveControl& box, Bytes bytes) {
  // The player is stopped and the bytes decoded outside the lock; only the fields change under it,
  // so a paint sees either the old picture or the new one.
  StopPlayer(box);
  std::optional<ShownPicture> decoded;
  if (!bytes.empty())
    decoded = media->Decode(bytes);
  std::lock_guard lock(canvasMutex);
  box.pictureBytes = std::move(bytes);
  box.started = false;
  // `started` is reset so that the next Painted starts a player for this picture.
  box.animated = decoded && decoded->animated && box.design->picBox.playAnimation;
  if (decoded && !decoded->still.empty()) {
    box.picture = std::move(decoded->still);
  } else {
    box.picture.reset();
    // Without a still image the box is never treated as animated, so no player is started for it.
    box.animated = false;
  }
}

// Runs on a player's thread: the box shows the frame at once.
void MainWindow::Impl::TakeFrame(std::size_t index, const imaging::Image& frame) {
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

void MainWindow::Impl::StartPendingPlayers() {
  for (LiveControl& c : controls) {
    // Each picture starts at most one player: `started` is set before MakePlayer, so a player that
    // cannot be made is not tried again until a new picture is written.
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

void MainWindow::Impl::StopAllPlayers() {
  for (LiveControl& c : controls)
    StopPlayer(c);
}

// ---- Lifetime ----

void MainWindow::Impl::DestroyNow() {
  // Does nothing before Load or after the first call.
  if (!loaded || destroyed)
    return;
  destroyed = true;
  // Cleared so that a task posted by RequestDestroy finds nothing to do.
  closingMark = false;
  capture.reset();
  for (LiveControl& c : controls) {
    if (c.kind() == ControlKind::kTimer) {
      // With interval 0, TimerTick ignores any tick of this timer that still arrives.
      c.interval = 0;
      ports.SetTimer(c.design->id, 0);
    }
  }
  StopAllPlayers();
  Unregister();
  ports.Quit(0);
}

void MainWindow::Impl::Unregister() {
  if (!registered)
    return;
  detail::UnregisterWindow(design.id, this);
  registered = false;
}

MainWindow::MainWindow(platform::Ports& ports, EventWiring events,
                       std::unique_ptr<PictureMedia> media)
    : impl_(std::make_unique<Impl>(ports, std::move(events), std::move(media))) {
  detail::SetFatalErrorPorts(impl_.get(), &ports, /*onlyIfNone=*/true);
}

MainWindow::~MainWindow() {
  // Players are stopped before impl_ goes, since their callbacks use it.
  impl_->StopAllPlayers();
  impl_->Unregister();
  detail::ClearFatalErrorPorts(impl_.get());
}

MainWindow::Impl* MainWindow::Live() const {
  // Every entry point for input, ticks and paints goes through this, so calls before Load or after
  // destruction do nothing.
  return impl_->loaded && !impl_->destroyed ? impl_.get() : nullptr;
}

bool MainWindow::Load() {
  Impl& w = *impl_;
  // A window loads once; after destruction it cannot be loaded again.
  if (w.loaded || w.destroyed)
    return false;
  if (!w.Build()) {
    w.StopAllPlayers();
    return false;
  }
  // On failure the window stays unloaded and unregistered.
  if (!detail::RegisterWindow(w.design.id, &w))
    return false;
  w.registered = true;
  w.loaded = true;
  detail::SetFatalErrorPorts(&w, &w.ports, /*onlyIfNone=*/false);
  {
    std::lock_guard lock(w.canvasMutex);
    // The canvas is fully composed before the created event, so its handlers work on a painted
    // window.
    ComposeArea(w.canvas, w.WindowRect(), w.TheScene(), w.ports);
  }
  w.Raise(nullptr, EventKind::kCreated);
  // A created handler may have destroyed the window; then nothing is presented.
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
  // Players start only once the platform reports a paint; each call starts any picture written
  // since.
  if (Impl* w = Live())
    w->StartPendingPlayers();
}

void MainWindow::TimerTick(std::int32_t timerId) {
  Impl* w = Live();
  if (w == nullptr)
    return;
  const LiveControl* timer = w->FindControl(timerId);
  // An unknown id, a control that is not a timer and a stopped timer are ignored.
  if (timer == nullptr || timer->kind() != ControlKind::kTimer || timer->interval <= 0)
    return;
  w->Raise(timer->design, EventKind::kPeriodic);
}

void MainWindow::RequestDestroy() {
  Impl* w = Live();
  if (w == nullptr)
    return;
  // Destruction is deferred to a posted task, which does nothing once lifeToken has expired or the
  // mark has been cleared, e.g. by a DestroyNow that came first; repeated requests destroy once.
  w->closingMark = true;
  std::weak_ptr<int> alive = w->lifeToken;
  w->ports.Post([w, alive] {
    if (alive.expired() || !w->closingMark)
      return;
    w->closingMark = false;
    w->DestroyNow();
  });
}

void MainWindow::Destroy() {
  // Immediate; does nothing before Load or once destroyed.
  impl_->DestroyNow();
}

bool MainWindow::destroyed() const {
  return impl_->destroyed;
}

}  // namespace window
