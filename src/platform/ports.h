// What the core asks of a platform front end.
//
// The core pulls the front end's services through this one small interface, passed in as an
// object; the front end pushes input into the core through window::MainWindow
// (window/main_window.h). A front end fills in every function; the null front end
// (platform/null/) records the calls, for tests. The OS services (files, MD5, HTTP, picture
// decoding, user folders) are the other headers of platform/, chosen at link time.
#pragma once

#include <cstdint>
#include <functional>

#include "common/geometry.h"
#include "common/image.h"
#include "common/types.h"

namespace platform {

// How a transparent label lays out its text.
enum class LabelLines {
  kSingleCentred,  // one line, centred vertically
  kWrapFromTop,    // word-wrapped from the top; "\r\n" starts a new line
};

class Ports {
 public:
  virtual ~Ports() = default;

  // The given area of the window canvas has changed and should be shown. Callable from any
  // thread (GIF players call it from their own); the front end reads the canvas under
  // MainWindow::LockCanvas().
  virtual void Present(const Rect& area) = 0;

  // The left button went down on the window's own surface or on a picture box: move the
  // window as if its title bar had been grabbed, until the button is released.
  virtual void StartWindowMove() = 0;

  // Starts (period > 0) or stops (period 0) the periodic timer `timerId`. Starting a running
  // timer restarts it: the first tick comes one period later. At most one tick is pending at a
  // time; late ticks are merged. Ticks arrive through MainWindow::TimerTick(timerId).
  virtual void SetTimer(std::int32_t timerId, int periodMs) = 0;

  // Draws a label's text (GB18030) in the desktop's default GUI font, or one of the Windows GUI
  // font's 12 pixels where the desktop's is larger, onto `canvas`, inside
  // `box` (the label's rectangle, in canvas coordinates) and clipped to `clip`, with mnemonic
  // prefixes processed ("&x" underlines x, "&&" shows "&").
  virtual void DrawLabelText(imaging::Image& canvas, const Rect& box, const Rect& clip,
                             const Text& text, imaging::Pixel colour, LabelLines lines) = 0;

  // The width in pixels of `line` (GB18030) drawn on one line by DrawLabelText.
  virtual int LabelTextWidth(const Text& line) = 0;

  // Runs `work` and returns when it has ended: the long part of a handler (a digest, a fetch).
  // `work` touches neither the window nor these ports. Meanwhile the window takes no input, and
  // timer ticks and posted tasks wait (they come afterwards, late ticks merged), but what is
  // presented still reaches the screen, so GIF players keep playing; from a moment on the
  // pointer over the window shows that it is busy.
  virtual void RunBusy(const std::function<void()>& work) = 0;

  // Runs `task` on the GUI thread after the current event has been handled (a posted message).
  virtual void Post(std::function<void()> task) = 0;

  // The window has been destroyed: end the event loop with `exitCode`.
  virtual void Quit(int exitCode) = 0;

  // A fatal error of the window machinery: show `message` and end the process with exit
  // code -1 without running the exit routine. Does not return.
  [[noreturn]] virtual void FatalError(const Text& message) = 0;

  // Opens a web address with the user's default browser. Failures are not reported.
  virtual void OpenWebPage(const Text& address) = 0;

  // Registers the window as a drop target for file lists. Dropped files arrive through
  // MainWindow::DropFiles.
  virtual void RegisterDropTarget() = 0;
};

}  // namespace platform
