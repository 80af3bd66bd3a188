#include "platform/win32/win32_ports.h"

#include <ole2.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "platform/win32/busy_wait.h"
#include "platform/win32/file_drop_target.h"
#include "platform/win32/label_text.h"
#include "text/encoding.h"

namespace platform::win32 {
namespace {

std::wstring Wide(const Text& text) {
  const std::u16string utf16 = text::Gb18030ToUtf16(text);
  return std::wstring(utf16.begin(), utf16.end());
}

}  // namespace

Win32Ports::Win32Ports(WindowHost& host) : host_(host), guiThread_(GetCurrentThreadId()) {}

void Win32Ports::Present(const Rect& area) {
  // From the GUI thread or a player's: the area is painted from the canvas by the next WM_PAINT,
  // which the GUI thread also takes while a handler's long work runs.
  host_.Invalidate(area);
}

void Win32Ports::StartWindowMove() {
  host_.RequestMove();
}

void Win32Ports::SetTimer(std::int32_t timerId, int periodMs) {
  host_.SetTimer(timerId, periodMs);
}

void Win32Ports::DrawLabelText(imaging::Image& canvas, const Rect& box, const Rect& clip,
                               const Text& text, imaging::Pixel colour, LabelLines lines) {
  win32::DrawLabelText(canvas, box, clip, text, colour, lines);
}

int Win32Ports::LabelTextWidth(const Text& line) {
  return win32::LabelTextWidth(line);
}

void Win32Ports::RunBusy(const std::function<void()>& work) {
  if (GetCurrentThreadId() != guiThread_) {
    work();
    return;
  }
  RunWhilePainting(host_, work);
}

void Win32Ports::Post(std::function<void()> task) {
  host_.Post(std::move(task));
}

void Win32Ports::Quit(int exitCode) {
  host_.Destroy();
  quitCode_ = exitCode;
  PostQuitMessage(exitCode);
}

void Win32Ports::FatalError(const Text& message) {
  // Nothing reaches the core while the message box runs its own message loop.
  HWND owner = host_.hwnd();
  host_.Attach(nullptr);
  if (owner != nullptr)
    ShowWindow(owner, SW_HIDE);
  MessageBoxW(nullptr, Wide(message).c_str(), L"chasha", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  // Ends at once: no exit routine, no destructors.
  std::_Exit(-1);
}

void Win32Ports::OpenWebPage(const Text& address) {
  // The shell shows whatever it shows while opening the address over a top-level window with
  // this title when there is one.
  HWND owner = FindWindowExW(nullptr, nullptr, nullptr, L"Microsoft Internet Explorer");
  // The address goes to the shell as it is, without any encoding of ours; the result is not
  // looked at.
  ShellExecuteW(owner, L"open", Wide(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void Win32Ports::RegisterDropTarget() {
  if (dropTargetRequested_ || host_.hwnd() == nullptr)
    return;
  dropTargetRequested_ = true;
  WindowHost* host = &host_;
  auto* target = new FileDropTarget([host]() -> window::MainWindow* {
    window::MainWindow* mainWindow = host->attached();
    return (mainWindow != nullptr && !host->busy() && !mainWindow->destroyed()) ? mainWindow
                                                                                : nullptr;
  });
  // OLE keeps its own reference while the window is registered.
  if (RegisterDragDrop(host_.hwnd(), target) == S_OK)
    host_.SetDropTargetRegistered();
  target->Release();
}

int Win32Ports::RunLoop() {
  if (quitCode_)
    return *quitCode_;
  MSG message;
  BOOL got = FALSE;
  while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (got < 0)
    return -1;
  return static_cast<int>(message.wParam);
}

}  // namespace platform::win32
