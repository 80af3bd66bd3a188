// The Qt front end's answers to what the core asks of a platform (platform/ports.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/ports.h"
#include "platform/qt/busy_painter.h"
#include "platform/qt/timer_set.h"
#include "platform/qt/window_widget.h"

namespace platform::qt {

class QtPorts final : public Ports {
 public:
  explicit QtPorts(WindowWidget& widget);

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

  // Runs the Qt event loop until Quit; returns at once when Quit came before the loop started.
  int RunLoop();

 private:
  WindowWidget& widget_;
  TimerSet timers_;
  BusyPainter busy_;
  std::optional<int> quitCode_;
};

}  // namespace platform::qt
