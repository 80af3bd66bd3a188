// The window side of the walking figure.
//
// BM_FigureWalks: the processor share of the walking figure: the real window with the real artwork,
// the walking figure written to 图片框3 and its player started by the first paint, the timer's tick
// moving the box once a second, for a few seconds of real time. The counter cpu_percent is the
// process's CPU time (user + system, all threads, from getrusage) over the wall time, in
// percent of one core; presents_per_s shows that the player really ran.
//
// BM_ScanWindowWrites: the time the scan's property writes take, repaints included.
//
//   build/<folder>/bench/bench_window_walk
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/default_media.h"
#include "app/handlers/handle_walking_figure.h"
#include "platform/null/null_ports.h"
#include "resources/artwork.h"
#include "window/ids.h"
#include "window/main_window.h"
#include "window/properties.h"

namespace {

namespace ids = window::ids;
using Clock = std::chrono::steady_clock;

// Counts the areas handed to the front end; the player hands one in per frame.
class CountingPorts : public platform::null::RecordingPorts {
 public:
  void Present(const Rect&) override { presents.fetch_add(1); }
  std::atomic<long> presents{0};
};

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One iteration is one second of walking, ended by a timer tick.
void BM_FigureWalks(benchmark::State& state) {
  CountingPorts ports;
  window::EventWiring events;
  events.Connect(ids::时钟1, window::EventKind::kPeriodic,
                 [](const window::EventArgs&) { app::HandleTimerTick(); });
  window::MainWindow mainWindow(ports, std::move(events), app::DefaultPictureMedia());
  if (!mainWindow.Load()) {
    state.SkipWithError("window not built");
    return;
  }
  const std::span<const std::uint8_t> walking = resources::WalkingFigureGif();
  window::WriteProperty(ids::MainWindow, ids::时钟1, window::PropertyKind::kInterval,
                        std::int32_t{1000});
  window::WriteProperty(ids::MainWindow, ids::图片框3, window::PropertyKind::kPicture,
                        Bytes(walking.begin(), walking.end()));

  const long presentsBefore = ports.presents.load();
  const double cpuBefore = ProcessCpuSeconds();
  const Clock::time_point wallBefore = Clock::now();
  mainWindow.Painted();  // the first paint starts the player
  Clock::time_point nextTick = wallBefore;
  for (auto _ : state) {
    nextTick += std::chrono::seconds(1);
    std::this_thread::sleep_until(nextTick);
    mainWindow.TimerTick(ids::时钟1);
  }
  const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
  const double cpu = ProcessCpuSeconds() - cpuBefore;
  const long presents = ports.presents.load() - presentsBefore;
  const std::int32_t left = window::ReadLeft(ids::MainWindow, ids::图片框3);
  mainWindow.Destroy();

  if (presents == 0) {
    state.SkipWithError("the player presented nothing");
    return;
  }
  state.counters["cpu_percent"] = 100.0 * cpu / wall;
  state.counters["presents_per_s"] = static_cast<double>(presents) / wall;
  state.counters["left"] = left;  // 168 less 5 per tick
}
BENCHMARK(BM_FigureWalks)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

Bytes Copy(std::span<const std::uint8_t> bytes) {
  return Bytes(bytes.begin(), bytes.end());
}

// What a scan writes to the window, without the network: the timer's interval, the walking
// figure, the path in the hint label, the verdict sentence and the verdict icon. Each write
// repaints what it changed. range(0) = 1 writes only the walking figure.
void BM_ScanWindowWrites(benchmark::State& state) {
  CountingPorts ports;
  window::MainWindow mainWindow(ports, {}, app::DefaultPictureMedia());
  if (!mainWindow.Load()) {
    state.SkipWithError("window not built");
    return;
  }
  const bool figureOnly = state.range(0) == 1;
  const Text path = "/home/someone/Downloads/setup.exe";
  const Text sentence = "\xD5\xE2\xB8\xF6\xCE\xC4\xBC\xFE";  // GB18030 text
  for (auto _ : state) {
    window::WriteProperty(ids::MainWindow, ids::时钟1, window::PropertyKind::kInterval,
                          std::int32_t{1000});
    window::WriteProperty(ids::MainWindow, ids::图片框3, window::PropertyKind::kPicture,
                          Copy(resources::WalkingFigureGif()));
    if (figureOnly)
      continue;
    window::WriteProperty(ids::MainWindow, ids::透明标签4, window::PropertyKind::kText, path);
    window::WriteProperty(ids::MainWindow, ids::透明标签1, window::PropertyKind::kText, sentence);
    window::WriteProperty(ids::MainWindow, ids::图片框2, window::PropertyKind::kPicture,
                          Copy(resources::SafeVerdictGif()));
  }
}
BENCHMARK(BM_ScanWindowWrites)
    ->ArgName("figure_only")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
