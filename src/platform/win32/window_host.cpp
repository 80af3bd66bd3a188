#include "platform/win32/window_host.h"

#include <ole2.h>
#include <windowsx.h>

#include <utility>

#include "window/main_window.h"

namespace platform::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"chasha.MainWindow";
// A task handed to Post waits in the queue behind this message.
constexpr UINT kRunPostedTask = WM_APP + 1;

window::KeyState KeysOf(WPARAM mouseKeys) {
  return window::KeyState{(mouseKeys & MK_CONTROL) != 0, (mouseKeys & MK_SHIFT) != 0,
                          GetKeyState(VK_MENU) < 0};
}

HICON LoadDefaultIcon(HINSTANCE instance, int size) {
  return static_cast<HICON>(
      LoadImageW(instance, L"DEFAULT_ICON", IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

bool RegisterWindowClass(HINSTANCE instance, HICON bigIcon, HICON smallIcon) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  // Double clicks arrive as such: the core tells a second press from a first.
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = &WindowHost::WindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = bigIcon;
  windowClass.hIconSm = smallIcon;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // No background brush: every pixel comes from the canvas.
  windowClass.hbrBackground = nullptr;
  windowClass.lpszClassName = kWindowClass;
  return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

WindowHost::WindowHost(HINSTANCE instance)
    : bigIcon_(LoadDefaultIcon(instance, 32)), smallIcon_(LoadDefaultIcon(instance, 16)) {
  if (!RegisterWindowClass(instance, bigIcon_, smallIcon_))
    return;
  const window::WindowFrame frame = window::MainWindowFrame();
  const Rect screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  const Rect placed = window::CentredOn(screen, frame.width, frame.height);
  // WS_POPUP: no frame, no title bar, no system menu, so the client area is the whole window.
  // WS_EX_APPWINDOW keeps the unowned window on the taskbar.
  hwnd_ = CreateWindowExW(WS_EX_APPWINDOW, kWindowClass, L"", WS_POPUP, placed.x, placed.y,
                          placed.width, placed.height, nullptr, nullptr, instance, this);
  if (hwnd_ == nullptr)
    return;
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
}

WindowHost::~WindowHost() {
  Destroy();
  if (bigIcon_ != nullptr)
    DestroyIcon(bigIcon_);
  if (smallIcon_ != nullptr)
    DestroyIcon(smallIcon_);
}

void WindowHost::Attach(window::MainWindow* mainWindow) {
  main_ = mainWindow;
  if (hwnd_ != nullptr)
    InvalidateRect(hwnd_, nullptr, FALSE);
}

window::MainWindow* WindowHost::live() const {
  return (main_ != nullptr && !busy_ && !main_->destroyed()) ? main_ : nullptr;
}

void WindowHost::Show() {
  if (hwnd_ == nullptr)
    return;
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  SetForegroundWindow(hwnd_);
  UpdateWindow(hwnd_);
}

void WindowHost::Invalidate(const Rect& area) {
  if (hwnd_ == nullptr || area.empty())
    return;
  const RECT rect{area.x, area.y, area.x + area.width, area.y + area.height};
  InvalidateRect(hwnd_, &rect, FALSE);
}

void WindowHost::Post(std::function<void()> task) {
  if (hwnd_ == nullptr)
    return;
  {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(task));
  }
  PostMessageW(hwnd_, kRunPostedTask, 0, 0);
}

void WindowHost::RunPostedTask() {
  std::function<void()> task;
  {
    std::lock_guard lock(postedMutex_);
    if (posted_.empty())
      return;
    task = std::move(posted_.front());
    posted_.pop_front();
  }
  task();
}

void WindowHost::SetTimer(std::int32_t timerId, int periodMs) {
  if (hwnd_ == nullptr)
    return;
  const auto id = static_cast<UINT_PTR>(static_cast<std::uint32_t>(timerId));
  if (periodMs > 0) {
    // Setting a running timer again restarts its period.
    ::SetTimer(hwnd_, id, static_cast<UINT>(periodMs), nullptr);
  } else {
    KillTimer(hwnd_, id);
  }
}

void WindowHost::SetBusy(bool busy, bool busyCursor) {
  busy_ = busy;
  const bool showWait = busy && busyCursor;
  if (showWait != busyCursor_) {
    busyCursor_ = showWait;
    POINT pointer{};
    RECT client{};
    // The cursor changes at once where the pointer is over the window; elsewhere the window
    // under it has its own.
    if (hwnd_ != nullptr && GetCursorPos(&pointer) && ScreenToClient(hwnd_, &pointer) &&
        GetClientRect(hwnd_, &client) && PtInRect(&client, pointer)) {
      SetCursor(LoadCursorW(nullptr, showWait ? IDC_WAIT : IDC_ARROW));
    }
  }
}

void WindowHost::Destroy() {
  main_ = nullptr;
  if (hwnd_ == nullptr || destroying_)
    return;
  destroying_ = true;
  if (dropTargetRegistered_) {
    RevokeDragDrop(hwnd_);
    dropTargetRegistered_ = false;
  }
  DestroyWindow(hwnd_);
  hwnd_ = nullptr;
}

LRESULT CALLBACK WindowHost::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    auto* host = static_cast<WindowHost*>(create->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(host));
    host->hwnd_ = hwnd;
  }
  auto* host = reinterpret_cast<WindowHost*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (host == nullptr || host->hwnd_ != hwnd)
    return DefWindowProcW(hwnd, message, wParam, lParam);
  return host->Handle(message, wParam, lParam);
}

void WindowHost::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd_, &paint);
  window::MainWindow* mainWindow = main_;
  if (mainWindow == nullptr) {
    FillRect(dc, &paint.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
  } else {
    auto lock = mainWindow->LockCanvas();
    const imaging::Image& canvas = mainWindow->canvas();
    // The canvas is 0xAARRGGBB in rows from the top: a top-down 32-bit DIB. The whole of it is
    // handed over; the paint's clip region keeps the drawing to the update area.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = canvas.width;
    info.bmiHeader.biHeight = -canvas.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(canvas.width), static_cast<DWORD>(canvas.height),
                      0, 0, 0, static_cast<UINT>(canvas.height), canvas.pixels.data(), &info,
                      DIB_RGB_COLORS);
  }
  EndPaint(hwnd_, &paint);
  if (mainWindow != nullptr && !mainWindow->destroyed())
    mainWindow->Painted();
}

void WindowHost::MouseMove(WPARAM wParam, LPARAM lParam) {
  if (!trackingLeave_) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = hwnd_;
    trackingLeave_ = TrackMouseEvent(&track) != FALSE;
  }
  if (window::MainWindow* mainWindow = live())
    mainWindow->MouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), (wParam & MK_LBUTTON) != 0);
}

void WindowHost::MouseButton(UINT message, WPARAM wParam, LPARAM lParam) {
  window::MouseButton button = window::MouseButton::kLeft;
  bool down = true;
  bool doubleClick = false;
  switch (message) {
    case WM_LBUTTONDBLCLK:
      doubleClick = true;
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      break;
    case WM_LBUTTONUP:
      down = false;
      break;
    case WM_RBUTTONDBLCLK:
      doubleClick = true;
      [[fallthrough]];
    case WM_RBUTTONDOWN:
      button = window::MouseButton::kRight;
      break;
    case WM_RBUTTONUP:
      button = window::MouseButton::kRight;
      down = false;
      break;
    case WM_MBUTTONDBLCLK:
      doubleClick = true;
      [[fallthrough]];
    case WM_MBUTTONDOWN:
      button = window::MouseButton::kMiddle;
      break;
    default:  // WM_MBUTTONUP
      button = window::MouseButton::kMiddle;
      down = false;
      break;
  }
  const int x = GET_X_LPARAM(lParam);
  const int y = GET_Y_LPARAM(lParam);
  const window::KeyState keys = KeysOf(wParam);
  if (button == window::MouseButton::kLeft) {
    // The window keeps the mouse while the left button is down, so a picture button sees the
    // pointer leave and the release wherever it happens.
    if (down) {
      SetCapture(hwnd_);
    } else if (GetCapture() == hwnd_) {
      ReleaseCapture();
    }
  }
  window::MainWindow* mainWindow = live();
  if (mainWindow == nullptr)
    return;
  if (!down) {
    mainWindow->MouseUp(x, y, button, keys);
    return;
  }
  moveRequested_ = false;
  mainWindow->MouseDown(x, y, button, keys, doubleClick);
  if (moveRequested_ && hwnd_ != nullptr) {
    moveRequested_ = false;
    // The system's own move loop, as for a press on a title bar; it returns when the button
    // has been released. Started after the core has handled the press, never inside it.
    POINT screen{x, y};
    ClientToScreen(hwnd_, &screen);
    ReleaseCapture();
    SendMessageW(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
  }
}

LRESULT WindowHost::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  // The window's handle for the default processing: hwnd_ is cleared as the window goes.
  const HWND hwnd = hwnd_;
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEMOVE:
      MouseMove(wParam, lParam);
      return 0;
    case WM_MOUSELEAVE:
      trackingLeave_ = false;
      if (window::MainWindow* mainWindow = live())
        mainWindow->MouseLeave();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      MouseButton(message, wParam, lParam);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        window::MainWindow* mainWindow = live();
        if (mainWindow != nullptr && mainWindow->KeyDown(window::MainWindow::kKeyEscape))
          return 0;
      }
      break;
    case WM_TIMER:
      if (window::MainWindow* mainWindow = live())
        mainWindow->TimerTick(static_cast<std::int32_t>(static_cast<std::uint32_t>(wParam)));
      return 0;
    case WM_SETCURSOR:
      if (busyCursor_ && LOWORD(lParam) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_CLOSE:
      // A close from outside (the taskbar, Alt+F4, a session end) destroys the window at once,
      // as Esc does; the core then ends the message loop. Not while a handler works.
      if (busy_)
        return 0;
      if (main_ != nullptr && !main_->destroyed()) {
        main_->Destroy();
        return 0;
      }
      Destroy();
      return 0;
    case kRunPostedTask:
      // (While a handler works only paints are taken from the queue, so this waits.)
      RunPostedTask();
      return 0;
    case WM_DESTROY:
      // Destroyed from outside the core: the core's window goes with it.
      if (!destroying_ && main_ != nullptr && !main_->destroyed()) {
        destroying_ = true;
        main_->Destroy();
      }
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace platform::win32
