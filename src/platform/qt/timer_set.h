// The periodic timers of the window: one QTimer per timer id, ticking on the GUI thread.
//
// A QTimer that falls due while the GUI thread is busy fires once when the thread is free again
// and then schedules its next tick one period later: late ticks are merged, never repeated.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include <QTimer>

namespace platform::qt {

class TimerSet {
 public:
  explicit TimerSet(std::function<void(std::int32_t)> onTick);
  ~TimerSet();
  TimerSet(const TimerSet&) = delete;
  TimerSet& operator=(const TimerSet&) = delete;

  // Starts (periodMs > 0) or stops (periodMs <= 0) the timer `id`. Starting a running timer
  // restarts it, so its first tick comes one period after this call.
  void Set(std::int32_t id, int periodMs);
  void StopAll();

 private:
  std::function<void(std::int32_t)> onTick_;
  std::map<std::int32_t, std::unique_ptr<QTimer>> timers_;
};

}  // namespace platform::qt
