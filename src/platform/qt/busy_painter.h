// Long work of a handler without a frozen window: the work runs on a helper thread while the
// GUI thread only paints what GIF players present.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include <QRegion>

class QWidget;

namespace platform::qt {

class BusyPainter {
 public:
  // After this long the pointer over the window shows that it is busy.
  static constexpr std::chrono::milliseconds kBusyCursorAfter{300};

  explicit BusyPainter(QWidget& window);
  BusyPainter(const BusyPainter&) = delete;
  BusyPainter& operator=(const BusyPainter&) = delete;

  // On the GUI thread: runs `work` on a helper thread and returns when it has ended. Meanwhile
  // the GUI thread takes no events at all (input, timer ticks and posted tasks wait in the
  // queue and are handled afterwards); it only paints and shows the areas handed to Take, at
  // once. From kBusyCursorAfter on the pointer is the busy cursor, until the work has ended.
  // Called on another thread, or while work runs already, it runs `work` directly.
  void Run(const std::function<void()>& work);

  // From any thread: while Run waits for work, takes `area` to be painted at once and returns
  // true; otherwise returns false and the caller has the area repainted the usual way.
  bool Take(const QRect& area);

 private:
  QWidget& window_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool waiting_ = false;  // Run waits for its work and takes areas
  bool workDone_ = false;
  QRegion pending_;
};

}  // namespace platform::qt
