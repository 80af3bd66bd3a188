// A private X server (Xvfb) for one test, and what a test does on it: find a window, read its
// pixels, move and press the pointer, press keys.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include <X11/Xlib.h>
#include <sys/types.h>

#include "common/image.h"

namespace e2e {

struct Point {
  int x = 0;
  int y = 0;
};

class XSession {
 public:
  static constexpr int kScreenWidth = 1024;
  static constexpr int kScreenHeight = 768;

  // Starts Xvfb on a free display number and connects to it; ok() says whether that worked.
  XSession();
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool ok() const { return display_ != nullptr; }
  // Starts a window manager (openbox) on the server and waits until it has taken over.
  bool StartWindowManager();
  Display* display() const { return display_; }
  const std::string& name() const { return name_; }  // ":N"

  // The innermost viewable window of the given size (the client, also inside a window manager's
  // frame of the same size), waiting up to `timeout`.
  std::optional<Window> WaitForWindow(int width, int height, std::chrono::milliseconds timeout);
  // Top-left corner of `w` on the screen.
  Point Origin(Window w);

  // The screen's pixels in the rectangle (opaque 0xFFRRGGBB).
  imaging::Image Grab(int x, int y, int width, int height);

  // The pointer's current cursor picture (opaque pixels on transparent black), through XFixes;
  // empty when the server cannot tell.
  imaging::Image CursorImage();

  void MovePointer(Point p);
  void Press(int button = 1);
  void Release(int button = 1);
  void Click(Point p, int button = 1);
  void TapKey(unsigned long keysym);

 private:
  pid_t server_ = -1;
  pid_t windowManager_ = -1;
  std::string name_;
  Display* display_ = nullptr;
};

// Colour distance: the largest difference of the three channels.
int ColourDistance(imaging::Pixel a, imaging::Pixel b);

// The part of `image` inside the rectangle.
imaging::Image Crop(const imaging::Image& image, int x, int y, int width, int height);

// Pixels that differ by more than `tolerance` in some channel.
int CountDifferent(const imaging::Image& a, const imaging::Image& b, int tolerance = 24);

// Pixels farther than `tolerance` from `colour`.
int CountUnlike(const imaging::Image& image, imaging::Pixel colour, int tolerance = 24);

// Writes the image as a binary PPM for a person to look at; returns the path.
std::filesystem::path SavePicture(const imaging::Image& image, const std::string& name);

}  // namespace e2e
