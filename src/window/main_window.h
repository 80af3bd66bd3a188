// The main window as the core sees it: built from the design data, painted into an RGBA canvas
// by the compositor, driven by input that the front end pushes in, and read and written by the
// handlers through the property model (window/properties.h). It raises the events the design
// gives its controls into the handlers wired to them (window/events.h).
//
// A front end only translates: it makes a window of MainWindowFrame()'s size and title where
// CentredOn() says, shows the canvas, and passes input and drags in; the window decides.
//
// Everything here runs on the GUI thread, except that GIF players draw into the canvas from
// their own threads under LockCanvas().
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "common/geometry.h"
#include "common/image.h"
#include "common/types.h"
#include "platform/ports.h"
#include "window/drop_target.h"
#include "window/events.h"

namespace window {

class PictureMedia;  // window/media.h

// What a front end makes the window with: the client area's size and the title (GB18030).
struct WindowFrame {
  int width = 0;
  int height = 0;
  Text title;
};
WindowFrame MainWindowFrame();

// Where a window of `width` x `height` lands centred on `screen` (both in screen coordinates).
Rect CentredOn(const Rect& screen, int width, int height);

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
  // `media` serves the artwork, decodes pictures and plays GIFs.
  MainWindow(platform::Ports& ports, EventWiring events, std::unique_ptr<PictureMedia> media);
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

  // Drags over the window: the effect to show the drag source, from whether the dragged data is
  // a list of files, the keys held and the effects the source allows. None once the window is
  // gone.
  DropEffect DragEffect(bool offersFileList, KeyState keys, AllowedEffects allowed) const;
  // A drop of the files `paths` (in the core's code page; empty when the data is no list of
  // files): the drop target raises its got-file event when the drag's effect allows the drop.
  // Returns the effect to report to the drag source: always none, so that a source that offered
  // a move never deletes its file because of us.
  DropEffect DropFiles(const std::vector<Text>& paths, KeyState keys, AllowedEffects allowed);

  // The deferred destroy of the close command: marks the window and posts the destroy.
  void RequestDestroy();
  // Destroys the window at once (Esc): stops timers and players, unregisters it, and asks the
  // front end to quit with code 0.
  void Destroy();
  bool destroyed() const;

 private:
  struct Impl;  // window/window_state.h
  // The window's state while it is loaded and not destroyed; null before and after, when input,
  // ticks and drops are ignored.
  Impl* Live() const;
  std::unique_ptr<Impl> impl_;
};

}  // namespace window
