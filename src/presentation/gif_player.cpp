/*
 * Runs the GifPlayer worker. Start opens the stream and launches Run on a thread, and Run composes
 * each frame onto a canvas and waits out its delay. RequestStop and Stop change the shared state_
 * under mutex_ and wake the worker through changed_. Run publishes kStopped and notifies; Stop
 * waits for that before it joins. Timestamps and waits all go through the injected clock_.
 */
#include "presentation/gif_player.h"

#include <chrono>
#include <optional>
#include <utility>

#include "imaging/gif_canvas.h"
#include "imaging/gif_decoder.h"

namespace presentation {
namespace {

// GIF delays count hundredths of a second, so a delay of 12 waits 120 ms.
constexpr int kMsPerDelayUnit = 10;
constexpr int kZeroDelayMs = 50;
// A pass that finds no frame waits as long as a frame with no delay, so that data without
// any decodable frame cannot make the worker spin.
constexpr int kNoFrameMs = kZeroDelayMs;

// Disposals 2 and 3 both need the area under the frame put back before the next frame is drawn.
bool RestoresUnderneath(std::uint8_t disposal) {
  return disposal == static_cast<std::uint8_t>(imaging::GifDisposal::kRestoreBackground) ||
         disposal == static_cast<std::uint8_t>(imaging::GifDisposal::kRestorePrevious);
}

}  // namespace

std::int64_t SteadyPlayerClock::NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SteadyPlayerClock::WaitMs(int ms, std::unique_lock<std::mutex>& lock,
                               std::condition_variable& wake) {
  wake.wait_for(lock, std::chrono::milliseconds(ms));
}

GifPlayer::GifPlayer(Bytes gif, FrameCallback onFrame, std::shared_ptr<PlayerClock> clock)
    : gif_(std::move(gif)),
      onFrame_(std::move(onFrame)),
      clock_(clock ? std::move(clock) : std::make_shared<SteadyPlayerClock>()) {}

GifPlayer::~GifPlayer() {
  Stop();
}

bool GifPlayer::Start() {
  {
    std::lock_guard lock(mutex_);
    if (state_ == RunState::kPlaying)
      return true;
  }
  // Joins a worker left in kStopRequested or kStopped, so that assigning worker_ below never
  // replaces a joinable thread (which would call std::terminate).
  Stop();  // a worker that was asked to stop but not yet waited for
  // Opened outside the lock; on failure state_ and worker_ stay as they were.
  auto stream = imaging::GifStream::Open(gif_);
  if (!stream)
    return false;
  std::lock_guard lock(mutex_);
  // Set under the lock before the thread exists, so the worker's first StopRequested check sees
  // kPlaying.
  state_ = RunState::kPlaying;
  worker_ = std::thread([this, s = std::move(*stream)]() mutable { Run(std::move(s)); });
  return true;
}

void GifPlayer::RequestStop() {
  {
    std::lock_guard lock(mutex_);
    if (state_ != RunState::kPlaying)
      return;
    // Only a playing worker is asked; an idle or stopped player is left as it is.
    state_ = RunState::kStopRequested;
  }
  // Wakes the worker from its wait for the next frame.
  changed_.notify_all();
}

void GifPlayer::Stop() {
  RequestStop();
  // From inside the frame callback the worker cannot wait for itself; it ends after the
  // callback returns.
  if (std::this_thread::get_id() == worker_.get_id())
    return;
  {
    std::unique_lock lock(mutex_);
    // Waits for Run to publish kStopped; from kIdle or kStopped this returns at once.
    changed_.wait(lock, [this] { return state_ != RunState::kStopRequested; });
  }
  if (worker_.joinable())
    worker_.join();
}

GifPlayer::RunState GifPlayer::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

bool GifPlayer::StopRequested() const {
  std::lock_guard lock(mutex_);
  return state_ == RunState::kStopRequested;
}

void GifPlayer::Run(imaging::GifStream stream) {
  imaging::Image canvas(stream.screenWidth(), stream.screenHeight(), imaging::kGifCanvasWhite);
  std::optional<imaging::SavedArea> underPrevious;

  while (!StopRequested()) {
    const std::int64_t start = clock_->NowMs();
    if (underPrevious) {
      imaging::RestoreCanvasArea(canvas, *underPrevious);
      underPrevious.reset();
    }

    // Stays kNoFrameMs when NextFrame yields nothing, so damaged data still waits between passes.
    int waitMs = kNoFrameMs;
    if (auto frame = stream.NextFrame()) {
      if (RestoresUnderneath(frame->disposal)) {
        underPrevious =
            imaging::SaveCanvasArea(canvas, frame->left, frame->top, frame->width, frame->height);
      }
      imaging::DrawGifFrame(canvas, *frame);
      // Delay 0 gives 50 ms and delay 5 also 50 ms.
      waitMs = frame->delay == 0 ? kZeroDelayMs : frame->delay * kMsPerDelayUnit;
    }
    if (onFrame_)
      onFrame_(canvas);

    std::unique_lock lock(mutex_);
    while (state_ != RunState::kStopRequested) {
      // Measured from the pass's start, so drawing and the callback count toward the delay: with
      // waitMs 100 and 30 ms spent, 70 are left. The loop repeats because a wait can end early
      // without a stop.
      const std::int64_t left = waitMs - (clock_->NowMs() - start);
      if (left <= 0)
        break;
      clock_->WaitMs(static_cast<int>(left), lock, changed_);
    }
  }

  // Released before kStopped is published, so the canvas memory is gone by the time Stop returns.
  canvas = imaging::Image();
  underPrevious.reset();
  {
    std::lock_guard lock(mutex_);
    state_ = RunState::kStopped;
  }
  changed_.notify_all();
}

}  // namespace presentation
