// The main window's state, shared by the files that implement MainWindow: main_window.cpp
// (building, pictures, painting, lifetime), input_routing.cpp (mouse, keys, drags) and
// property_access.cpp (the property model's reads and writes).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "common/geometry.h"
#include "common/image.h"
#include "platform/ports.h"
#include "window/compositor.h"
#include "window/controls.h"
#include "window/design.h"
#include "window/events.h"
#include "window/main_window.h"
#include "window/media.h"
#include "window/properties.h"
#include "window/registry.h"

namespace window {

struct MainWindow::Impl final : detail::PropertyHost {
  Impl(platform::Ports& p, EventWiring e, std::unique_ptr<PictureMedia> m)
      : ports(p), events(std::move(e)), media(std::move(m)), design(MainWindowDesign()) {}

  platform::Ports& ports;
  EventWiring events;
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

  // Raises `kind` from `control` (the window itself when null) when the design says it does.
  void Raise(const ControlDesign* control, EventKind kind, const EventArgs& args = {}) const;

  // main_window.cpp
  void Repaint(const Rect& area);
  bool Build();
  std::optional<imaging::Image> DecodeArtwork(ImageName name);
  LiveControl* FindControl(std::int32_t id);
  std::size_t IndexOf(const LiveControl& c) const;
  void StopPlayer(LiveControl& box);
  void SetPicture(LiveControl& box, Bytes bytes);
  void TakeFrame(std::size_t index, const imaging::Image& frame);
  void StartPendingPlayers();
  void StopAllPlayers();
  void DestroyNow();
  void Unregister();

  // property_access.cpp
  PropertyValue Read(std::int32_t controlId, PropertyKind kind) override;
  void Write(std::int32_t controlId, PropertyKind kind, const PropertyValue& value) override;
  [[noreturn]] void UnknownControl(std::int32_t controlId);
  void WriteText(LiveControl& c, const Text& value);
  void WritePicture(LiveControl& box, const Bytes& value);
  void WriteLeft(LiveControl& c, std::int32_t value);
  void WriteInterval(LiveControl& timer, std::int32_t value);

  // input_routing.cpp
  std::optional<std::size_t> HitTest(int x, int y) const;
  std::optional<std::size_t> Target(int x, int y) const;
  void SetButtonState(LiveControl& button, ButtonState state);
  void Move(int x, int y, bool leftDown);
  void Leave();
  void RaisePress(const LiveControl& c, int x, int y, KeyState keys);
  void LeftDown(int x, int y, KeyState keys, bool doubleClick);
  void LeftUp(int x, int y);
};

}  // namespace window
