// The null front end: runs the whole program without a display, as tests and benchmarks do.
//
// What it implements of platform::Ports: every call is recorded; labels are drawn as one pixel
// of their colour per byte of text (a row from the box's left edge, on its middle row for
// one-line labels, its top row for wrapped ones), so a picture shows where text went; busy work
// runs at once; posted tasks wait until RunPosted(); FatalError throws FatalErrorRaised. Nothing
// reaches a screen, a timer or a browser: the caller delivers ticks and input to the window itself.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/program.h"
#include "platform/ports.h"
#include "window/main_window.h"

namespace platform::null {

// Thrown by RecordingPorts::FatalError, which must not return.
struct FatalErrorRaised : std::runtime_error {
  explicit FatalErrorRaised(const Text& message) : std::runtime_error(message) {}
};

struct LabelDraw {
  Rect box;
  Rect clip;
  Text text;
  imaging::Pixel colour;
  LabelLines lines;
};

class RecordingPorts : public Ports {
 public:
  void Present(const Rect& area) override;
  void StartWindowMove() override { ++windowMoves; }
  void SetTimer(std::int32_t timerId, int periodMs) override;
  void DrawLabelText(imaging::Image& canvas, const Rect& box, const Rect& clip, const Text& text,
                     imaging::Pixel colour, LabelLines lines) override;
  // One pixel per byte, as drawn.
  int LabelTextWidth(const Text& line) override { return static_cast<int>(line.size()); }
  void RunBusy(const std::function<void()>& work) override;
  void Post(std::function<void()> task) override { posted.push_back(std::move(task)); }
  void Quit(int exitCode) override { quits.push_back(exitCode); }
  [[noreturn]] void FatalError(const Text& message) override;
  void OpenWebPage(const Text& address) override { openedPages.push_back(address); }
  void RegisterDropTarget() override { ++dropRegistrations; }

  // Runs the posted tasks, as the event loop would between events (tasks posted meanwhile too).
  void RunPosted();

  // The areas presented so far; Present is called from player threads too.
  std::vector<Rect> Presented();
  void ClearPresented();

  int windowMoves = 0;
  int dropRegistrations = 0;
  int busyRuns = 0;
  bool runBusyWork = true;  // false: RunBusy drops its work, to show what runs inside it
  std::vector<std::pair<std::int32_t, int>> timerCalls;  // every SetTimer, in order
  std::map<std::int32_t, int> timerPeriods;              // each timer's current period
  std::vector<LabelDraw> labelDraws;
  std::deque<std::function<void()>> posted;
  std::vector<int> quits;
  std::vector<Text> fatalMessages;
  std::vector<Text> openedPages;

 private:
  std::mutex mutex_;
  std::vector<Rect> presented_;
};

// Runs the program headless: starts it with `ports` and `constants`, then, as its event loop,
// hands the shown window to `drive` (which pushes input, drops and ticks in), runs the posted
// tasks and destroys the window if it is still alive, as closing the program would. Returns
// the program's exit code.
int RunProgram(RecordingPorts& ports, const app::Constants& constants,
               const std::function<void(window::MainWindow&)>& drive);

}  // namespace platform::null
