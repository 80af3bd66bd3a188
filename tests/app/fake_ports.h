// Ports that record what the core asks of the platform, for tests without a display.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/ports.h"

namespace testsupport {

// FatalError throws this so that a test can catch what would otherwise end the program and inspect
// its message.
struct FatalErrorRaised : std::runtime_error {
  explicit FatalErrorRaised(const Text& message) : std::runtime_error(message) {}
};

// Each platform request is counted or stored instead of performed. Present and DrawLabelText do
// nothing, so no display is needed.
class RecordingPorts : public platform::Ports {
 public:
  void Present(const Rect&) override {}
  void StartWindowMove() override { ++windowMoves; }
  // A later call with the same id replaces the stored period, while timerStarts counts every call.
  void SetTimer(std::int32_t timerId, int periodMs) override {
    timerPeriods[timerId] = periodMs;
    ++timerStarts;
  }
  void DrawLabelText(imaging::Image&, const Rect&, const Rect&, const Text&, imaging::Pixel,
                     platform::LabelLines) override {}
  void Post(std::function<void()> task) override { posted.push_back(std::move(task)); }
  void Quit(int exitCode) override { quitCodes.push_back(exitCode); }
  [[noreturn]] void FatalError(const Text& message) override { throw FatalErrorRaised(message); }
  void OpenWebPage(const Text& address) override { openedPages.push_back(address); }
  void RegisterDropTarget() override { ++dropRegistrations; }

  // Runs the posted tasks, as the event loop would between events.
  void RunPosted() {
    // The loop runs until the queue is empty, so a task posted by another task also runs in this
    // call. Each task is taken off the queue before it runs.
    while (!posted.empty()) {
      auto task = std::move(posted.front());
      posted.pop_front();
      task();
    }
  }

  int windowMoves = 0;
  int timerStarts = 0;
  int dropRegistrations = 0;
  std::map<std::int32_t, int> timerPeriods;
  std::deque<std::function<void()>> posted;
  std::vector<int> quitCodes;
  std::vector<Text> openedPages;
};

}  // namespace testsupport
