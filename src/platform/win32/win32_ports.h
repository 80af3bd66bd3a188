// The Win32 front end's answers to what the core asks of a platform (platform/ports.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/ports.h"
#include "platform/win32/window_host.h"

namespace platform::win32 {

class Win32Ports final : public Ports {
 public:
  explicit Win32Ports(WindowHost& host);

  void Present(const Rect& area) override;
  void StartWindowMove() override;
  void SetTimer(std::int32_t timerId, int periodMs) override;
  void DrawLabelText(imaging::Image& canvas, const Rect& box, const Rect& clip, const Text& text,
                     imaging::Pixel colour, LabelLines lines) override;
  int LabelTextWidth(const Text& line) override;
  void RunBusy(const std::function<void()>& work) override;
  void Post(std::function<void()> task) override;
  void Quit(int exitCode) override;
  [[noreturn]] void FatalError(const Text& message) override;
  void OpenWebPage(const Text& address) override;
  void RegisterDropTarget() override;

  // Runs the message loop until Quit; returns at once when Quit came before the loop started.
  int RunLoop();

 private:
  WindowHost& host_;
  DWORD guiThread_;
  bool dropTargetRequested_ = false;
  std::optional<int> quitCode_;
};

}  // namespace platform::win32
