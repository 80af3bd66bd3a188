/*
 * Keeps one QTimer per id, made on its first positive Set and kept afterwards, so restarting it
 * reuses the one timeout connection. The map owns the timers, so they are destroyed with the
 * TimerSet and no tick outlives it.
 */
#include "platform/qt/timer_set.h"

#include <utility>

namespace platform::qt {

TimerSet::TimerSet(std::function<void(std::int32_t)> onTick) : onTick_(std::move(onTick)) {}

TimerSet::~TimerSet() = default;

void TimerSet::Set(std::int32_t id, int periodMs) {
  auto found = timers_.find(id);
  // A period of zero or less only stops a timer; an unknown id creates nothing.
  if (periodMs <= 0) {
    if (found != timers_.end()) {
      found->second->stop();
    }
    return;
  }
  if (found == timers_.end()) {
    auto timer = std::make_unique<QTimer>();
    // Precise: ticks keep their rhythm instead of drifting within the coarse 5 % window.
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer.get(), &QTimer::timeout, [this, id] { onTick_(id); });
    found = timers_.emplace(id, std::move(timer)).first;
  }
  found->second->start(periodMs);
}

void TimerSet::StopAll() {
  for (auto& [id, timer] : timers_) {
    timer->stop();
  }
}

}  // namespace platform::qt
