// The main window as the core sees it: built from the design data, painted into an RGBA canvas
// by the compositor, driven by input that the front end pushes in, and read and written by the
// handlers through the property model (window/properties.h).
//
// Everything here runs on the GUI thread, except that GIF players draw into the canvas from
// their own threads under LockCanvas().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "common/image.h"
#include "common/types.h"
#include "platform/ports.h"

namespace window {

class PictureMedia;  // window/media.h

// Handlers wired to the window's events. Unset entries mean "raised into nothing".
struct EventHandlers {
  std::function<void()> created;                            // MainWindow created event
  std::function<void(const Text&)> gotFile;                 // 拖放对象1 got-file event
  std::function<void()> scanClicked;                        // 图形按钮2 clicked event
  std::function<void()> timerTick;                          // 时钟1 periodic event
  std::function<void(int x, int y, int keys)> hintPress;    // 透明标签4 left-button-pressed
  std::function<void()> closeClicked;                       // 图形按钮1 clicked event
  std::function<void(int x, int y, int keys)> figurePress;  // 图片框3 left-button-pressed
};

// Modifier keys held during a mouse event; as the left-button-pressed event's key state they
// give Ctrl 1, Shift 2, Alt 4.
struct KeyState {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  int bits() const { return (ctrl ? 1 : 0) | (shift ? 2 : 0) | (alt ? 4 : 0); }
};

enum class MouseButton { kLeft, kRight, kMiddle };

class MainWindow {
 public:
  MainWindow(platform::Ports& ports, EventHandlers handlers);
  // The same with the pictures served by `media` instead of the real decoders and artwork.
  MainWindow(platform::Ports& ports, EventHandlers handlers, std::unique_ptr<PictureMedia> media);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Builds the window and its controls from the design data, registers it with the property
  // model, raises the created event and paints the whole canvas. False when it cannot be built.
  bool Load();

  // The composed client area, 358 x 249. Hold the lock while reading it.
  const imaging::Image& canvas() const;
  std::unique_lock<std::mutex> LockCanvas() const;

  // The front end has shown the window (or a part of it) for the first time since a change:
  // starts GIF players whose picture was written since (their "started" flag).
  void Painted();

  // Input, in client coordinates, pushed by the front end on the GUI thread. `leftDown` says
  // whether the left button is held.
  void MouseMove(int x, int y, bool leftDown);
  void MouseDown(int x, int y, MouseButton button, KeyState keys, bool doubleClick);
  void MouseUp(int x, int y, MouseButton button, KeyState keys);
  void MouseLeave();
  // Esc closes the window at once; returns true when the key was taken.
  bool KeyDown(int key);
  static constexpr int kKeyEscape = 27;

  // A periodic tick of a timer control, delivered by the front end.
  void TimerTick(std::int32_t timerId);
  // A drop of files: the got-file event text (one path, or several each followed by CR LF).
  void FilesDropped(const Text& eventText);

  // The deferred destroy of the close command: marks the window and posts the destroy.
  void RequestDestroy();
  // Destroys the window at once (Esc): stops timers and players, unregisters it, and asks the
  // front end to quit with code 0.
  void Destroy();
  bool destroyed() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace window
