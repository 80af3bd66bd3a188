/*
 * Drives TimerSet through a real Qt event loop. Each test starts timers by id with a period in
 * milliseconds, spins the loop, and then inspects the ids and times that the callback recorded. A
 * period of zero stops one timer, and StopAll stops them all.
 */
#include "platform/qt/timer_set.h"

#include <chrono>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace platform::qt {
namespace {

using Clock = std::chrono::steady_clock;

class TimerSetTest : public testing::Test {
 protected:
  // Runs the event loop for `ms` milliseconds.
  static void Spin(int ms) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < ms) {
      // Each pass handles pending events for at most 5 ms and then sleeps 1 ms, so the loop
      // neither spins hot nor overshoots `ms` by much.
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::vector<std::pair<std::int32_t, Clock::time_point>> ticks_;
  // ticks_ is declared first, so it is built before timers_ and destroyed after it, and the
  // callback never writes into a destroyed vector.
  TimerSet timers_{[this](std::int32_t id) { ticks_.emplace_back(id, Clock::now()); }};
};

TEST_F(TimerSetTest, TicksOnePeriodApartWithTheirId) {
  const auto start = Clock::now();
  timers_.Set(7, 100);
  Spin(350);
  ASSERT_GE(ticks_.size(), 2u);
  // With a 100 ms period, 350 ms give about three ticks; the range of two to four allows for
  // scheduling jitter.
  ASSERT_LE(ticks_.size(), 4u);
  EXPECT_EQ(ticks_[0].first, 7);
  EXPECT_GE(ticks_[0].second - start, std::chrono::milliseconds(90));
}

TEST_F(TimerSetTest, TicksThatFellDueWhileBusyArriveOnce) {
  timers_.Set(1, 100);
  // The GUI thread is busy for five periods.
  std::this_thread::sleep_for(std::chrono::milliseconds(550));
  Spin(60);
  EXPECT_EQ(ticks_.size(), 1u) << "late ticks were repeated instead of merged";
  Spin(100);
  EXPECT_EQ(ticks_.size(), 2u) << "the next tick should follow one period after the late one";
}

TEST_F(TimerSetTest, StartingAgainRestartsThePeriod) {
  timers_.Set(1, 200);
  Spin(120);
  timers_.Set(1, 200);
  Spin(150);  // 270 ms after the first start, 150 after the restart
  EXPECT_TRUE(ticks_.empty()) << "the restart kept the old phase";
  Spin(120);
  EXPECT_EQ(ticks_.size(), 1u);
}

TEST_F(TimerSetTest, ZeroStopsOnlyThatTimer) {
  timers_.Set(1, 50);
  timers_.Set(2, 50);
  timers_.Set(1, 0);
  Spin(180);
  ASSERT_FALSE(ticks_.empty());
  for (const auto& [id, when] : ticks_) {
    EXPECT_EQ(id, 2);
  }
}

TEST_F(TimerSetTest, StopAllEndsEveryTimer) {
  timers_.Set(1, 30);
  timers_.Set(2, 30);
  timers_.StopAll();
  Spin(120);
  EXPECT_TRUE(ticks_.empty());
}

}  // namespace
}  // namespace platform::qt
