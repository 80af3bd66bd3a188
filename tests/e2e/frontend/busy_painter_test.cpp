/*
 * Checks BusyPainter's contract: while Run executes work on the GUI thread, areas another thread
 * hands to Take are painted, but timers and posted tasks wait until the work ends and the busy
 * cursor is gone afterwards; off the GUI thread Run just calls the work in place. The fixture
 * shows a small window and counts its paint events with an event filter.
 */
#include "platform/qt/busy_painter.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace platform::qt {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      ++paints;
    // Returning false lets each paint event still reach the window.
    return false;
  }
  int paints = 0;
};

class BusyPainterTest : public testing::Test {
 protected:
  void SetUp() override {
    window_.resize(100, 80);
    window_.show();
    window_.installEventFilter(&counter_);
    Spin(100);
    // The spin above lets the window's first paints happen, so zeroing here counts only paints
    // during the test.
    counter_.paints = 0;
  }
  static void Spin(int ms) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < ms)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }

  QWidget window_;
  PaintCounter counter_;
  // Declared after window_, so it is built after the window and destroyed before it.
  BusyPainter busy_{window_};
};

TEST_F(BusyPainterTest, PaintsTakenAreasButHandlesNoEventsWhileWorking) {
  Clock::time_point workEnded;
  Clock::time_point timerRan;
  Clock::time_point postedRan;
  // Both the timer and the queued call fall due during the work and must run only after it.
  QTimer::singleShot(20, [&] { timerRan = Clock::now(); });
  QMetaObject::invokeMethod(
      qApp, [&] { postedRan = Clock::now(); }, Qt::QueuedConnection);

  std::atomic<bool> working{true};
  std::atomic<int> taken{0};
  // A player presenting a frame every 40 ms from its own thread.
  std::thread player([&] {
    while (working) {
      if (busy_.Take(QRect(10, 10, 20, 20)))
        ++taken;
      std::this_thread::sleep_for(milliseconds(40));
    }
  });
  busy_.Run([&] {
    // The work outlasts kBusyCursorAfter, so the busy cursor appears and must be gone once Run
    // returns.
    std::this_thread::sleep_for(BusyPainter::kBusyCursorAfter + milliseconds(300));
    workEnded = Clock::now();
  });
  const int paintsDuringWork = counter_.paints;
  working = false;
  player.join();

  // The work lasts over 300 ms past the busy-cursor delay, room for at least eight 40 ms frames.
  EXPECT_GE(taken, 8);
  EXPECT_GE(paintsDuringWork, 8) << "presented areas were not painted while working";
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy cursor stayed";
  EXPECT_FALSE(busy_.Take(QRect(0, 0, 5, 5))) << "areas are taken after the work ended";

  Spin(100);
  ASSERT_NE(timerRan, Clock::time_point{});
  ASSERT_NE(postedRan, Clock::time_point{});
  EXPECT_GE(timerRan, workEnded) << "a timer ticked during the work";
  EXPECT_GE(postedRan, workEnded) << "a posted task ran during the work";
}

TEST_F(BusyPainterTest, RunsWorkDirectlyOffTheGuiThread) {
  std::thread::id ranOn;
  std::thread other([&] { busy_.Run([&] { ranOn = std::this_thread::get_id(); }); });
  const std::thread::id otherId = other.get_id();
  other.join();
  EXPECT_EQ(ranOn, otherId);
}

}  // namespace
}  // namespace platform::qt
