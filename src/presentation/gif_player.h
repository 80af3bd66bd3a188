// Plays an animated GIF on its own worker thread: composes the frames onto a canvas of the
// logical-screen size and hands the canvas to a callback after each frame, forever, until it
// is stopped.
//
// Each pass of the loop:
//   1. note the start time;
//   2. if the previous frame's disposal method was 2 or 3, put back the canvas area that lay
//      under it;
//   3. read on to the next frame (imaging::GifStream::NextFrame; the data loops forever);
//   4. for disposal 2 or 3, save the canvas area the frame will cover;
//   5. draw the frame (transparent pixels leave the canvas as it is);
//   6. call the frame callback with the canvas;
//   7. wait until the frame's delay has passed since the start time: 10 ms per hundredth of a
//      second, 50 ms for a delay of 0; a stop request ends the wait at once. (The worker sleeps
//      through the whole delay instead of waking every 10 ms to look for a request: the
//      request wakes it, so it is seen sooner and a still window costs no wake-ups.)
// The canvas starts opaque white. A pass that finds no frame (damaged data) shows the canvas
// unchanged and waits 50 ms, so data without a decodable frame never spins the processor.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "common/image.h"
#include "common/types.h"
#include "imaging/gif_decoder.h"

namespace presentation {

// Time as the player sees it. Injectable so that tests can run a player on fake time.
class PlayerClock {
 public:
  virtual ~PlayerClock() = default;
  // Milliseconds from some fixed point; never goes backwards.
  virtual std::int64_t NowMs() = 0;
  // Waits until about `ms` milliseconds (ms > 0) have passed or `wake` is notified, whichever
  // comes first. `lock` holds the mutex that `wake` is used with, on entry and on return.
  virtual void WaitMs(int ms, std::unique_lock<std::mutex>& lock,
                      std::condition_variable& wake) = 0;
};

// The real clock: std::chrono::steady_clock and a timed wait on the condition variable.
class SteadyPlayerClock : public PlayerClock {
 public:
  std::int64_t NowMs() override;
  void WaitMs(int ms, std::unique_lock<std::mutex>& lock, std::condition_variable& wake) override;
};

class GifPlayer {
 public:
  enum class RunState { kIdle, kPlaying, kStopRequested, kStopped };

  // Called on the worker thread after each pass with the whole canvas (logical-screen size).
  // The callee shows it and must not call Stop() of this player from inside.
  using FrameCallback = std::function<void(const imaging::Image& canvas)>;

  // `gif` is copied. A null clock means SteadyPlayerClock.
  GifPlayer(Bytes gif, FrameCallback onFrame, std::shared_ptr<PlayerClock> clock = nullptr);
  // Stops the worker and waits for it.
  ~GifPlayer();
  GifPlayer(const GifPlayer&) = delete;
  GifPlayer& operator=(const GifPlayer&) = delete;

  // Starts the worker from the first frame on a white canvas. Does nothing while it is already
  // playing; after a stop it starts over. False (and the state stays as it was) when the
  // bytes cannot be opened as a GIF.
  bool Start();

  // Asks the worker to stop without waiting for it.
  void RequestStop();
  // Requests a stop and waits until the worker has stopped. Idempotent; returns at once when
  // the player is idle or stopped. Must not be called while holding a lock the frame callback
  // takes.
  void Stop();

  RunState state() const;

 private:
  void Run(imaging::GifStream stream);
  bool StopRequested() const;

  Bytes gif_;
  FrameCallback onFrame_;
  std::shared_ptr<PlayerClock> clock_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  RunState state_ = RunState::kIdle;
  std::thread worker_;
};

}  // namespace presentation
