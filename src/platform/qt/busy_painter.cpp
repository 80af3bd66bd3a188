#include "platform/qt/busy_painter.h"

#include <thread>
#include <utility>

#include <QGuiApplication>
#include <QThread>
#include <QWidget>

#include <xcb/xcb.h>

namespace platform::qt {
namespace {

// Sends what was drawn (and a cursor change) to the X server now: nothing else will flush the
// connection while the GUI thread takes no events.
void FlushToServer() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 != nullptr && x11->connection() != nullptr) {
    xcb_flush(x11->connection());
  }
}

}  // namespace

BusyPainter::BusyPainter(QWidget& window) : window_(window) {}

void BusyPainter::Run(const std::function<void()>& work) {
  {
    std::lock_guard lock(mutex_);
    if (waiting_ || QThread::currentThread() != window_.thread()) {
      work();
      return;
    }
    waiting_ = true;
    workDone_ = false;
    pending_ = QRegion();
  }
  std::thread worker([this, &work] {
    work();
    {
      std::lock_guard lock(mutex_);
      workDone_ = true;
    }
    wake_.notify_all();
  });

  const auto busyAt = std::chrono::steady_clock::now() + kBusyCursorAfter;
  bool busyCursor = false;
  for (;;) {
    QRegion area;
    bool done = false;
    {
      std::unique_lock lock(mutex_);
      const auto ready = [this] { return workDone_ || !pending_.isEmpty(); };
      if (busyCursor) {
        wake_.wait(lock, ready);
      } else {
        wake_.wait_until(lock, busyAt, ready);
      }
      area = std::exchange(pending_, QRegion());
      done = workDone_;
      // From here on areas are repainted the usual way again; none falls between the two.
      if (done) {
        waiting_ = false;
      }
    }
    if (!area.isEmpty()) {
      // Paints at once, without taking any event from the queue.
      window_.repaint(area);
      FlushToServer();
    }
    if (done) {
      break;
    }
    if (!busyCursor && std::chrono::steady_clock::now() >= busyAt) {
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
      FlushToServer();
      busyCursor = true;
    }
  }
  worker.join();
  if (busyCursor) {
    QGuiApplication::restoreOverrideCursor();
    FlushToServer();
  }
}

bool BusyPainter::Take(const QRect& area) {
  {
    std::lock_guard lock(mutex_);
    if (!waiting_) {
      return false;
    }
    pending_ += area;
  }
  wake_.notify_all();
  return true;
}

}  // namespace platform::qt
