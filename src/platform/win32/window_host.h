// The main window on screen: one borderless top-level Win32 window (WS_POPUP) that shows the
// core's canvas and pushes mouse, key and timer input into window::MainWindow. It translates and
// decides nothing: what a press or a key does is the core's business.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "common/geometry.h"
#include "window/main_window.h"

namespace platform::win32 {

class WindowHost {
 public:
  // Registers the window class and creates the window hidden, untitled, 358 x 249 where the
  // core's arithmetic centres it on the primary screen, with its icons from DEFAULT_ICON.
  // hwnd() is null when the window could not be created.
  explicit WindowHost(HINSTANCE instance);
  ~WindowHost();
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  HWND hwnd() const { return hwnd_; }

  // Routes input to `mainWindow` and paints its canvas; null detaches (after the core's window
  // has been destroyed nothing reaches it any more).
  void Attach(window::MainWindow* mainWindow);
  window::MainWindow* attached() const { return main_; }

  // Shows the window in the normal state and makes it the active window.
  void Show();

  // Asks for the area to be painted from the canvas. Callable from any thread.
  void Invalidate(const Rect& area);

  // After the press now being handled: move the window with the pointer as if its title bar
  // had been grabbed, until the left button is released.
  void RequestMove() { moveRequested_ = true; }

  // Runs `task` on the GUI thread once the messages before it have been handled.
  void Post(std::function<void()> task);

  // Timers of the window, by the core's timer id: a period above 0 (re)starts it, 0 stops it.
  void SetTimer(std::int32_t timerId, int periodMs);

  // While a handler's long work runs: input, ticks, closes and posted tasks do not reach the
  // core, and the pointer shows the busy cursor once `busyCursor` is set.
  void SetBusy(bool busy, bool busyCursor);
  bool busy() const { return busy_; }

  // Detaches the core, stops the drop target and destroys the window.
  void Destroy();

  // Set once RegisterDragDrop has taken the window, so Destroy revokes it.
  void SetDropTargetRegistered() { dropTargetRegistered_ = true; }

  // The window class's procedure: hands each message to the window's host.
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  // The core's window while it takes input: attached, alive and not busy.
  window::MainWindow* live() const;
  void Paint();
  void MouseButton(UINT message, WPARAM wParam, LPARAM lParam);
  void MouseMove(WPARAM wParam, LPARAM lParam);
  void RunPostedTask();

  HWND hwnd_ = nullptr;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  window::MainWindow* main_ = nullptr;
  bool moveRequested_ = false;
  bool trackingLeave_ = false;
  bool busy_ = false;
  bool busyCursor_ = false;
  bool destroying_ = false;
  bool dropTargetRegistered_ = false;
  std::mutex postedMutex_;
  std::deque<std::function<void()>> posted_;
};

}  // namespace platform::win32
