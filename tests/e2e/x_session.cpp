/*
 * Runs a private Xvfb server and drives it for the end-to-end tests. The constructor forks Xvfb,
 * learns its display number through a pipe and opens a connection; every other member uses that
 * connection, so it must have succeeded first. StartWindowManager adds openbox on the same
 * display. WaitForWindow and Origin locate the program's window; Grab and CursorImage read the
 * screen; MovePointer, Click and TapKey send fake input through XTest. The free helpers compare
 * pixels within a tolerance and save pictures for failure messages.
 */
#include "x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace e2e {
namespace {

// Reads the display number Xvfb writes to the pipe once it is ready.
std::string ReadDisplayNumber(int fd) {
  std::string number;
  // Polls in 100 ms slices so the 15-second deadline is checked even while Xvfb writes nothing.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) {
      continue;
    }
    char c = 0;
    const ssize_t n = read(fd, &c, 1);
    // EOF means every write end is closed, as when Xvfb exited or could not be started; the empty
    // result makes the constructor give up.
    if (n <= 0) {
      break;
    }
    if (c == '\n') {
      return number;
    }
    number += c;
  }
  return {};
}

}  // namespace

XSession::XSession() {
  // On a failed pipe, fork or display number the constructor returns early, leaving name_ unset
  // and no display opened.
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    return;
  }
  server_ = fork();
  if (server_ == 0) {
    // The child keeps only the write end, which -displayfd names; Xvfb writes the display number
    // and a newline there once it accepts clients.
    close(pipeFds[0]);
    const int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 1);
    dup2(devnull, 2);
    const std::string fd = std::to_string(pipeFds[1]);
    const std::string screen =
        std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
    // -noreset keeps the server from resetting when its last client disconnects between tests'
    // connections.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    // Reached only if exec failed; exiting closes the child's write end so the parent's read sees
    // EOF at once.
    _exit(127);
  }
  // The parent must drop its own write end, or a dead child would never produce EOF and the read
  // would wait out the full deadline.
  close(pipeFds[1]);
  // A negative server_ means fork failed, so nothing is read.
  const std::string number = server_ > 0 ? ReadDisplayNumber(pipeFds[0]) : std::string();
  close(pipeFds[0]);
  if (number.empty()) {
    return;
  }
  name_ = ":" + number;
  display_ = XOpenDisplay(name_.c_str());
}

bool XSession::StartWindowManager() {
  windowManager_ = fork();
  if (windowManager_ == 0) {
    const int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 1);
    dup2(devnull, 2);
    setenv("DISPLAY", name_.c_str(), 1);
    execlp("openbox", "openbox", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The window manager is taken as ready once the root window carries _NET_SUPPORTING_WM_CHECK
  // with one window, polled every 50 ms for up to 10 seconds.
  const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool present =
        XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success &&
        count == 1;
    // The returned data is freed even when the property had the wrong type or count.
    if (data != nullptr) {
      XFree(data);
    }
    if (present) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

XSession::~XSession() {
  // The window manager ends first and the connection closes before Xvfb is terminated, so no
  // client is left talking to a dead server; waitpid reaps each child.
  if (windowManager_ > 0) {
    kill(windowManager_, SIGTERM);
    int status = 0;
    waitpid(windowManager_, &status, 0);
  }
  if (display_ != nullptr) {
    XCloseDisplay(display_);
  }
  if (server_ > 0) {
    kill(server_, SIGTERM);
    int status = 0;
    waitpid(server_, &status, 0);
  }
}

namespace {

// The innermost viewable window of the size at or below `w`.
std::optional<Window> FindSized(Display* display, Window w, int width, int height, int depth) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::optional<Window> found;
  // The search goes at most four levels deep. XQueryTree lists children bottom to top, so walking
  // backwards tries the topmost first.
  if (depth < 4 && XQueryTree(display, w, &root, &parent, &children, &count)) {
    for (unsigned int i = count; i-- > 0 && !found;) {  // topmost first
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display, children[i], &attributes) ||
          attributes.map_state != IsViewable) {
        continue;
      }
      // A matching descendant wins over the child itself, so a frame of the same size as the
      // window it wraps yields the inner window.
      found = FindSized(display, children[i], width, height, depth + 1);
      if (!found && attributes.width == width && attributes.height == height) {
        found = children[i];
      }
    }
  }
  if (children != nullptr) {
    XFree(children);
  }
  return found;
}

}  // namespace

std::optional<Window> XSession::WaitForWindow(int width, int height,
                                              std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // do-while: a zero timeout still searches once.
  do {
    if (std::optional<Window> found =
            FindSized(display_, DefaultRootWindow(display_), width, height, 0)) {
      return found;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

Point XSession::Origin(Window w) {
  int x = 0, y = 0;
  Window child = 0;
  // Translating (0, 0) into root coordinates gives the window's position on the screen; a failed
  // call leaves (0, 0).
  XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return {x, y};
}

imaging::Image XSession::CursorImage() {
  XFixesCursorImage* cursor = XFixesGetCursorImage(display_);
  if (cursor == nullptr) {
    return {};
  }
  // XFixes stores each ARGB pixel in an unsigned long, so the pixels are copied one by one into
  // 32-bit Pixels.
  imaging::Image image(cursor->width, cursor->height, 0);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      image.at(x, y) = static_cast<imaging::Pixel>(
          cursor
              ->pixels[static_cast<std::size_t>(y) * cursor->width + static_cast<std::size_t>(x)]);
    }
  }
  XFree(cursor);
  return image;
}

imaging::Image XSession::Grab(int x, int y, int width, int height) {
  imaging::Image image(width, height, 0);
  XImage* shot =
      XGetImage(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                static_cast<unsigned>(height), AllPlanes, ZPixmap);
  // A failed grab yields an all-zero image of the requested size.
  if (shot == nullptr) {
    return image;
  }
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const unsigned long pixel = XGetPixel(shot, column, row);
      // Alpha is forced opaque and only 24 colour bits are kept, so a white pixel equals
      // 0xFFFFFFFF.
      image.at(column, row) = 0xFF000000u | static_cast<imaging::Pixel>(pixel & 0xFFFFFFu);
    }
  }
  XDestroyImage(shot);
  return image;
}

void XSession::MovePointer(Point p) {
  XTestFakeMotionEvent(display_, DefaultScreen(display_), p.x, p.y, CurrentTime);
  XSync(display_, False);
}

void XSession::Press(int button) {
  XTestFakeButtonEvent(display_, static_cast<unsigned>(button), True, CurrentTime);
  XSync(display_, False);
}

void XSession::Release(int button) {
  XTestFakeButtonEvent(display_, static_cast<unsigned>(button), False, CurrentTime);
  XSync(display_, False);
}

void XSession::Click(Point p, int button) {
  MovePointer(p);
  // The pauses let the program see the pointer arrive before the press, and the press before the
  // release.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  Press(button);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  Release(button);
}

void XSession::TapKey(unsigned long keysym) {
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  XSync(display_, False);
}

int ColourDistance(imaging::Pixel a, imaging::Pixel b) {
  // The distance is the largest single-channel difference, with alpha ignored: 0x009DEA against
  // 0x00B5EC gives max(0, 24, 2) = 24.
  const auto d = [](std::uint8_t p, std::uint8_t q) { return p > q ? p - q : q - p; };
  return std::max({d(imaging::RedOf(a), imaging::RedOf(b)),
                   d(imaging::GreenOf(a), imaging::GreenOf(b)),
                   d(imaging::BlueOf(a), imaging::BlueOf(b))});
}

imaging::Image Crop(const imaging::Image& image, int x, int y, int width, int height) {
  imaging::Image out(width, height, 0);
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      // The caller must keep the area inside the image.
      out.at(column, row) = image.at(x + column, y + row);
    }
  }
  return out;
}

int CountDifferent(const imaging::Image& a, const imaging::Image& b, int tolerance) {
  int count = 0;
  // Only indices present in both images are compared, so pixels beyond the smaller image are never
  // counted.
  for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
    count += ColourDistance(a.pixels[i], b.pixels[i]) > tolerance ? 1 : 0;
  }
  return count;
}

int CountUnlike(const imaging::Image& image, imaging::Pixel colour, int tolerance) {
  int count = 0;
  for (imaging::Pixel p : image.pixels) {
    count += ColourDistance(p, colour) > tolerance ? 1 : 0;
  }
  return count;
}

std::filesystem::path SavePicture(const imaging::Image& image, const std::string& name) {
  const char* folder = std::getenv("CHASHA_E2E_PICTURES");
  const std::filesystem::path dir =
      folder != nullptr ? std::filesystem::path(folder) : std::filesystem::temp_directory_path();
  // A folder that cannot be made is ignored; the returned path still goes into the failure
  // message.
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  const std::filesystem::path path = dir / (name + ".ppm");
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image.width << " " << image.height << "\n255\n";
  for (imaging::Pixel p : image.pixels) {
    const char rgb[3] = {static_cast<char>(imaging::RedOf(p)),
                         static_cast<char>(imaging::GreenOf(p)),
                         static_cast<char>(imaging::BlueOf(p))};
    out.write(rgb, 3);
  }
  return path;
}

}  // namespace e2e
