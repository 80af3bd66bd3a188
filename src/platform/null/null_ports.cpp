/*
 * Stands in for a platform front end in tests: each port call is appended to public fields the
 * test reads back, and RunProgram makes the window drive, the posted tasks and the window's
 * destruction its event loop. Only the presented areas sit behind the mutex, because Present is
 * also called from player threads.
 */
#include "platform/null/null_ports.h"

namespace platform::null {

void RecordingPorts::Present(const Rect& area) {
  std::lock_guard lock(mutex_);
  presented_.push_back(area);
}

void RecordingPorts::SetTimer(std::int32_t timerId, int periodMs) {
  timerCalls.emplace_back(timerId, periodMs);
  timerPeriods[timerId] = periodMs;
}

void RecordingPorts::DrawLabelText(imaging::Image& canvas, const Rect& box, const Rect& clip,
                                   const Text& text, imaging::Pixel colour, LabelLines lines) {
  labelDraws.push_back(LabelDraw{box, clip, text, colour, lines});
  // A one-line label lands on the box's middle row (y 10, height 21 gives row 20); a wrapped one
  // lands on its top row.
  const int y = lines == LabelLines::kSingleCentred ? box.y + box.height / 2 : box.y;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int x = box.x + static_cast<int>(i);
    // A pixel is kept only inside both the clip and the canvas.
    if (Contains(clip, x, y) && Contains(Rect{0, 0, canvas.width, canvas.height}, x, y))
      canvas.at(x, y) = colour;
  }
}

void RecordingPorts::RunBusy(const std::function<void()>& work) {
  ++busyRuns;
  if (runBusyWork)
    work();
}

void RecordingPorts::FatalError(const Text& message) {
  fatalMessages.push_back(message);
  throw FatalErrorRaised(message);
}

void RecordingPorts::RunPosted() {
  while (!posted.empty()) {
    // Taking the task out before running it lets it post more; the loop runs those too.
    std::function<void()> task = std::move(posted.front());
    posted.pop_front();
    task();
  }
}

std::vector<Rect> RecordingPorts::Presented() {
  std::lock_guard lock(mutex_);
  return presented_;
}

void RecordingPorts::ClearPresented() {
  std::lock_guard lock(mutex_);
  presented_.clear();
}

int RunProgram(RecordingPorts& ports, const app::Constants& constants,
               const std::function<void(window::MainWindow&)>& drive) {
  window::MainWindow* shown = nullptr;
  return app::ProgramStart(
      ports, constants, [&shown](window::MainWindow& mainWindow) { shown = &mainWindow; },
      [&] {
        if (drive)
          drive(*shown);
        ports.RunPosted();
        shown->Destroy();
        // The last Quit code wins; with no Quit the exit code is 0.
        return ports.quits.empty() ? 0 : ports.quits.back();
      });
}

}  // namespace platform::null
