#include "presentation/gif_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "support/gif_writer.h"

namespace presentation {
namespace {

using imaging::Image;
using imaging::MakePixel;
using imaging::Pixel;
using testsupport::GifFramePlan;
using testsupport::GifWriter;
using testsupport::Rgb;
using testsupport::Solid;

// Colour index i of this table is colour kColours[i].
const std::vector<Rgb> kPalette = {{255, 255, 255}, {255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                   {255, 255, 0},   {0, 255, 255}, {255, 0, 255}, {128, 128, 128},
                                   {64, 64, 64},    {10, 20, 30}};
Pixel Colour(int index) {
  const Rgb& c = kPalette[static_cast<std::size_t>(index)];
  return MakePixel(c[0], c[1], c[2]);
}
const Pixel kWhite = Colour(0);
const Pixel kRed = Colour(1);
const Pixel kGreen = Colour(2);
const Pixel kBlue = Colour(3);

// Fake time: a wait advances it at once. When a pause time is set, a wait that would pass it
// stops there and blocks until Resume() (with the player's lock released, as a real wait
// releases it), so a test can act while the player is mid-wait.
class FakeClock : public PlayerClock {
 public:
  std::int64_t NowMs() override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void WaitMs(int ms, std::unique_lock<std::mutex>& playerLock,
              std::condition_variable& /*wake*/) override {
    EXPECT_GT(ms, 0);
    playerLock.unlock();
    {
      std::unique_lock lock(mutex_);
      ++waits_;
      if (pauseAt_ && now_ + ms >= *pauseAt_) {
        now_ = std::max(now_, *pauseAt_);
        paused_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !pauseAt_; });
        paused_ = false;
      } else {
        now_ += ms;
      }
    }
    playerLock.lock();
  }
  // How many waits the player has made.
  int waits() {
    std::lock_guard lock(mutex_);
    return waits_;
  }
  // Time that passes outside a sleep, as drawing takes.
  void Advance(std::int64_t ms) {
    std::lock_guard lock(mutex_);
    now_ += ms;
  }
  void PauseAt(std::int64_t ms) {
    std::lock_guard lock(mutex_);
    pauseAt_ = ms;
  }
  void WaitUntilPaused() {
    std::unique_lock lock(mutex_);
    ASSERT_TRUE(changed_.wait_for(lock, std::chrono::seconds(10), [this] { return paused_; }));
  }
  void Resume() {
    std::lock_guard lock(mutex_);
    pauseAt_.reset();
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::int64_t now_ = 0;
  std::optional<std::int64_t> pauseAt_;
  bool paused_ = false;
  int waits_ = 0;
};

// What the frame callback saw: the fake time of each call and a copy of the canvas.
struct Shown {
  std::int64_t atMs;
  Image canvas;
};

class Recorder {
 public:
  // `drawMs`: fake time each callback takes (with a FakeClock), like a slow screen.
  Recorder(std::shared_ptr<PlayerClock> clock, std::size_t keep, std::int64_t drawMs = 0)
      : clock_(std::move(clock)), keep_(keep), drawMs_(drawMs) {}

  GifPlayer::FrameCallback Callback() {
    return [this](const Image& canvas) {
      std::lock_guard lock(mutex_);
      if (shown_.size() < keep_)
        shown_.push_back({clock_->NowMs(), canvas});
      if (drawMs_ > 0)
        static_cast<FakeClock&>(*clock_).Advance(drawMs_);
      changed_.notify_all();
    };
  }
  // Waits until `keep` frames were seen; a player on fake time gets there at once.
  std::vector<Shown> WaitForAll() {
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(changed_.wait_for(lock, std::chrono::seconds(10),
                                  [this] { return shown_.size() >= keep_; }));
    return shown_;
  }

 private:
  std::shared_ptr<PlayerClock> clock_;
  std::size_t keep_;
  std::int64_t drawMs_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Shown> shown_;
};

// Plays `gif` on fake time and returns the first `count` canvases shown.
std::vector<Shown> Play(const Bytes& gif, std::size_t count, std::int64_t drawMs = 0) {
  auto clock = std::make_shared<FakeClock>();
  Recorder recorder(clock, count, drawMs);
  GifPlayer player(gif, recorder.Callback(), clock);
  EXPECT_TRUE(player.Start());
  auto shown = recorder.WaitForAll();
  player.Stop();
  EXPECT_EQ(player.state(), GifPlayer::RunState::kStopped);
  return shown;
}

TEST(GifPlayer, WalkingFigureFramesKeepTheirDelaysAndStartOver) {
  // Like the walking figure: nine frames, disposal 1, transparent index 9, loop count 0; the
  // first covers the whole screen, the others are small and each shows its own colour.
  const int delays[] = {48, 16, 16, 16, 32, 48, 16, 16, 16};
  GifWriter writer(10, 2, kPalette);
  writer.LoopCount(0);
  for (int i = 0; i < 9; ++i) {
    writer.Control(1, delays[i], 9);
    if (i == 0) {
      writer.Image(Solid(0, 0, 10, 2, 8));
    } else {
      writer.Image(Solid(i, 1, 1, 1, static_cast<std::uint8_t>(i)));
    }
  }
  const Bytes gif = writer.Trailer().bytes();

  // Showing a frame takes 7 ms; delays still count from the start of each frame.
  const auto shown = Play(gif, 27, 7);
  ASSERT_EQ(shown.size(), 27u);
  std::int64_t start = 0;
  for (std::size_t n = 0; n < shown.size(); ++n) {
    const int frame = static_cast<int>(n % 9);
    EXPECT_EQ(shown[n].atMs, start) << "frame " << n;
    start += delays[frame] * 10;
    // The frame just drawn is at its place; in the first row nothing but frame 0 ever shows.
    const Image& canvas = shown[n].canvas;
    ASSERT_EQ(canvas.width, 10);
    ASSERT_EQ(canvas.height, 2);
    EXPECT_EQ(canvas.at(frame, frame == 0 ? 0 : 1), Colour(frame == 0 ? 8 : frame)) << n;
    EXPECT_EQ(canvas.at(5, 0), Colour(8)) << n;
  }
  EXPECT_EQ(shown[9].atMs, 2240) << "one cycle lasts 2.24 s";
}

TEST(GifPlayer, DelayZeroIsFiftyMsAndFramesWithoutControlKeepThePreviousDelay) {
  const Bytes gif = GifWriter(1, 1, kPalette)
                        .Control(1, 0)
                        .Image(Solid(0, 0, 1, 1, 1))
                        .Control(1, 3)
                        .Image(Solid(0, 0, 1, 1, 2))
                        .Image(Solid(0, 0, 1, 1, 3))  // no control: keeps 3
                        .Trailer()
                        .bytes();
  const auto shown = Play(gif, 7);
  ASSERT_EQ(shown.size(), 7u);
  const std::int64_t want[] = {0, 50, 80, 110, 160, 190, 220};
  const Pixel colours[] = {kRed, kGreen, kBlue, kRed, kGreen, kBlue, kRed};
  for (std::size_t n = 0; n < shown.size(); ++n) {
    EXPECT_EQ(shown[n].atMs, want[n]) << n;
    EXPECT_EQ(shown[n].canvas.at(0, 0), colours[n]) << n;
  }
}

TEST(GifPlayer, LoopCountOfThreeStillLoopsForever) {
  const Bytes gif = GifWriter(1, 1, kPalette)
                        .LoopCount(3)
                        .Control(1, 1)
                        .Image(Solid(0, 0, 1, 1, 1))
                        .Control(1, 1)
                        .Image(Solid(0, 0, 1, 1, 2))
                        .Trailer()
                        .bytes();
  const auto shown = Play(gif, 20);
  ASSERT_EQ(shown.size(), 20u);
  for (std::size_t n = 0; n < shown.size(); ++n) {
    EXPECT_EQ(shown[n].canvas.at(0, 0), n % 2 == 0 ? kRed : kGreen) << n;
    EXPECT_EQ(shown[n].atMs, static_cast<std::int64_t>(n) * 10) << n;
  }
}

// Screen 3 x 1. Frame A paints it red; frame B puts blue at x 1 with the disposal under test;
// frame C puts green at x 2. With disposal 2 or 3 the blue is gone again when C shows.
TEST(GifPlayer, DisposalTwoAndThreeRestoreWhatLayUnderTheFrame) {
  struct Case {
    int disposal;
    std::vector<Pixel> afterC;
  };
  const Case cases[] = {
      {0, {kRed, kBlue, kGreen}},
      {1, {kRed, kBlue, kGreen}},
      {2, {kRed, kRed, kGreen}},
      {3, {kRed, kRed, kGreen}},
  };
  for (const Case& c : cases) {
    const Bytes gif = GifWriter(3, 1, kPalette)
                          .Control(1, 2)
                          .Image(Solid(0, 0, 3, 1, 1))
                          .Control(c.disposal, 2)
                          .Image(Solid(1, 0, 1, 1, 3))
                          .Control(1, 2)
                          .Image(Solid(2, 0, 1, 1, 2))
                          .Trailer()
                          .bytes();
    const auto shown = Play(gif, 4);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[1].canvas.pixels, (std::vector<Pixel>{kRed, kBlue, kRed}))
        << "disposal " << c.disposal;
    EXPECT_EQ(shown[2].canvas.pixels, c.afterC) << "disposal " << c.disposal;
    EXPECT_EQ(shown[3].canvas.pixels, (std::vector<Pixel>{kRed, kRed, kRed}))
        << "disposal " << c.disposal;
  }
}

TEST(GifPlayer, RestoreBringsBackWhatTheEarlierFramesDrewNotTheBackground) {
  // Disposal 2 usually means "clear to background"; here it restores the canvas as it was.
  const Bytes gif = GifWriter(2, 1, kPalette)
                        .Control(1, 2)
                        .Image(Solid(0, 0, 2, 1, 4))
                        .Control(2, 2)
                        .Image(Solid(0, 0, 2, 1, 3))
                        .Control(1, 2)
                        .Image(Solid(1, 0, 1, 1, 2))
                        .Trailer()
                        .bytes();
  const auto shown = Play(gif, 3);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[2].canvas.pixels, (std::vector<Pixel>{Colour(4), kGreen}));
}

TEST(GifPlayer, TransparentPixelsOfTheFirstFrameShowWhiteAndLaterOnesLeaveTheCanvas) {
  GifFramePlan first = Solid(0, 0, 3, 1, 1);
  first.indices = {1, 9, 1};
  GifFramePlan second = Solid(0, 0, 3, 1, 2);
  second.indices = {9, 2, 9};
  const Bytes gif = GifWriter(4, 1, kPalette)
                        .Control(1, 2, 9)
                        .Image(first)
                        .Control(1, 2, 9)
                        .Image(second)
                        .Trailer()
                        .bytes();
  const auto shown = Play(gif, 2);
  ASSERT_EQ(shown.size(), 2u);
  // Transparent pixels and the part of the screen no frame covers stay white.
  EXPECT_EQ(shown[0].canvas.pixels, (std::vector<Pixel>{kRed, kWhite, kRed, kWhite}));
  EXPECT_EQ(shown[1].canvas.pixels, (std::vector<Pixel>{kRed, kGreen, kRed, kWhite}));
}

TEST(GifPlayer, DamagedDataShowsTheCanvasUnchangedAndNeverSpins) {
  struct Case {
    const char* name;
    Bytes gif;
    std::vector<Pixel> firstPixels;  // of each pass, in order
    std::vector<std::int64_t> times;
  };
  const Bytes twoThenGarbage = GifWriter(1, 1, kPalette)
                                   .Control(1, 2)
                                   .Image(Solid(0, 0, 1, 1, 1))
                                   .Control(1, 3)
                                   .Image(Solid(0, 0, 1, 1, 2))
                                   .Raw({0x77, 0x01})
                                   .bytes();
  const Bytes noImage = GifWriter(1, 1, kPalette).Comment("none").Trailer().bytes();
  const Bytes brokenFirst = GifWriter(1, 1, kPalette).Raw({0x2C, 0x00}).bytes();
  const Case cases[] = {
      {"damage after two frames",
       twoThenGarbage,
       {kRed, kGreen, kGreen, kRed, kGreen},
       {0, 20, 50, 100, 120}},
      {"no image at all", noImage, {kWhite, kWhite, kWhite}, {0, 50, 100}},
      {"first frame damaged", brokenFirst, {kWhite, kWhite, kWhite}, {0, 50, 100}},
  };
  for (const Case& c : cases) {
    const auto shown = Play(c.gif, c.times.size());
    ASSERT_EQ(shown.size(), c.times.size()) << c.name;
    for (std::size_t n = 0; n < shown.size(); ++n) {
      EXPECT_EQ(shown[n].atMs, c.times[n]) << c.name << " pass " << n;
      EXPECT_EQ(shown[n].canvas.at(0, 0), c.firstPixels[n]) << c.name << " pass " << n;
    }
  }
}

// A red frame, then a green one, each shown for `delay` hundredths of a second.
Bytes RedThenGreen(int delay) {
  return GifWriter(1, 1, kPalette)
      .Control(1, delay)
      .Image(Solid(0, 0, 1, 1, 1))
      .Control(1, delay)
      .Image(Solid(0, 0, 1, 1, 2))
      .Trailer()
      .bytes();
}

TEST(GifPlayer, StopDuringALongDelayEndsTheWaitAtOnce) {
  const Bytes gif = RedThenGreen(1000);  // 10 s a frame
  auto clock = std::make_shared<FakeClock>();
  Recorder recorder(clock, 100);
  GifPlayer player(gif, recorder.Callback(), clock);
  clock->PauseAt(4003);
  ASSERT_TRUE(player.Start());
  EXPECT_EQ(player.state(), GifPlayer::RunState::kPlaying);
  clock->WaitUntilPaused();
  player.RequestStop();
  EXPECT_EQ(player.state(), GifPlayer::RunState::kStopRequested);
  clock->Resume();
  player.Stop();
  EXPECT_EQ(player.state(), GifPlayer::RunState::kStopped);
  EXPECT_EQ(clock->NowMs(), 4003) << "no more waiting after the stop request";
  // The 10-second delay was one wait, not a wake-up every few milliseconds.
  EXPECT_EQ(clock->waits(), 1);
  player.Stop();  // again: nothing to wait for
  EXPECT_EQ(player.state(), GifPlayer::RunState::kStopped);
}

TEST(GifPlayer, StartsOverFromTheFirstFrameOnWhiteAfterAStop) {
  const Bytes gif = GifWriter(2, 1, kPalette)
                        .Control(1, 1)
                        .Image(Solid(0, 0, 1, 1, 1))
                        .Control(1, 1)
                        .Image(Solid(1, 0, 1, 1, 2))
                        .Trailer()
                        .bytes();
  auto clock = std::make_shared<FakeClock>();
  {
    Recorder first(clock, 3);
    GifPlayer player(gif, first.Callback(), clock);
    ASSERT_TRUE(player.Start());
    first.WaitForAll();
    player.Stop();
  }
  std::mutex mutex;
  std::vector<Image> seen;
  GifPlayer player(
      gif,
      [&](const Image& canvas) {
        std::lock_guard lock(mutex);
        if (seen.size() < 2)
          seen.push_back(canvas);
      },
      clock);
  for (int round = 0; round < 2; ++round) {
    {
      std::lock_guard lock(mutex);
      seen.clear();
    }
    ASSERT_TRUE(player.Start());
    for (int i = 0; i < 1000; ++i) {
      {
        std::lock_guard lock(mutex);
        if (seen.size() == 2)
          break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    player.Stop();
    std::lock_guard lock(mutex);
    ASSERT_EQ(seen.size(), 2u) << "round " << round;
    EXPECT_EQ(seen[0].pixels, (std::vector<Pixel>{kRed, kWhite})) << "round " << round;
    EXPECT_EQ(seen[1].pixels, (std::vector<Pixel>{kRed, kGreen})) << "round " << round;
  }
}

TEST(GifPlayer, RefusesBytesThatAreNotAGif) {
  GifPlayer player(Bytes{'n', 'o', 't', ' ', 'a', ' ', 'g', 'i', 'f', '.', '.', '.', '.', '.'},
                   [](const Image&) { ADD_FAILURE() << "nothing to show"; });
  EXPECT_FALSE(player.Start());
  EXPECT_EQ(player.state(), GifPlayer::RunState::kIdle);
  player.Stop();
  EXPECT_EQ(player.state(), GifPlayer::RunState::kIdle);
}

TEST(GifPlayer, PlaysOnRealTimeAndTheDestructorStopsIt) {
  const Bytes gif = RedThenGreen(1);
  auto clock = std::make_shared<SteadyPlayerClock>();
  Recorder recorder(clock, 6);
  const auto before = std::chrono::steady_clock::now();
  {
    GifPlayer player(gif, recorder.Callback());
    ASSERT_TRUE(player.Start());
    const auto shown = recorder.WaitForAll();
    ASSERT_EQ(shown.size(), 6u);
    // Six frames of 10 ms: the sixth starts about 50 ms after the first (whole milliseconds
    // on both clocks make each step at least 9 ms).
    EXPECT_GE(shown[5].atMs - shown[0].atMs, 44);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
}

// On the real clock a stop request wakes the worker out of a 10-second delay: the wait is
// woken, not polled and not slept through.
TEST(GifPlayer, StopOnRealTimeWakesTheWorkerOutOfALongDelay) {
  const Bytes gif = RedThenGreen(1000);  // 10 s a frame
  auto clock = std::make_shared<SteadyPlayerClock>();
  Recorder recorder(clock, 1);
  GifPlayer player(gif, recorder.Callback(), clock);
  ASSERT_TRUE(player.Start());
  ASSERT_EQ(recorder.WaitForAll().size(), 1u);
  const auto before = std::chrono::steady_clock::now();
  player.Stop();
  EXPECT_EQ(player.state(), GifPlayer::RunState::kStopped);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
}

}  // namespace
}  // namespace presentation
