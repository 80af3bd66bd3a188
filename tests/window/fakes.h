// Recording fakes for driving the main window without a display: the front end's ports and a
// picture service with synthetic pictures and hand-driven players.
#pragma once

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/image.h"
#include "platform/ports.h"
#include "window/media.h"

namespace windowtest {

using imaging::Pixel;

// Thrown by FakePorts::FatalError, which must not return.
struct FatalErrorCalled : std::runtime_error {
  explicit FatalErrorCalled(const std::string& message) : std::runtime_error(message) {}
};

struct LabelDraw {
  Rect box;
  Rect clip;
  Text text;
  Pixel colour;
  platform::LabelLines lines;
};

// Records every call. DrawLabelText paints one pixel of the label's colour per byte of text, in
// a row starting at the box's left edge (the box's middle row for one-line labels, its top row
// for wrapped ones), clipped to `clip`, so tests can see where text was drawn and that it is
// gone after a repaint.
class FakePorts : public platform::Ports {
 public:
  void Present(const Rect& area) override {
    std::lock_guard lock(mutex);
    presented.push_back(area);
  }
  void StartWindowMove() override { ++windowMoves; }
  void SetTimer(std::int32_t timerId, int periodMs) override {
    timerCalls.emplace_back(timerId, periodMs);
  }
  void DrawLabelText(imaging::Image& canvas, const Rect& box, const Rect& clip, const Text& text,
                     Pixel colour, platform::LabelLines lines) override {
    labelDraws.push_back(LabelDraw{box, clip, text, colour, lines});
    const int y = lines == platform::LabelLines::kSingleCentred ? box.y + box.height / 2 : box.y;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const int x = box.x + static_cast<int>(i);
      if (x >= clip.x && x < clip.x + clip.width && y >= clip.y && y < clip.y + clip.height) {
        canvas.at(x, y) = colour;
      }
    }
  }
  void Post(std::function<void()> task) override { posted.push_back(std::move(task)); }
  void Quit(int exitCode) override { quits.push_back(exitCode); }
  [[noreturn]] void FatalError(const Text& message) override {
    fatalMessages.push_back(message);
    throw FatalErrorCalled(message);
  }
  void OpenWebPage(const Text& address) override { openedPages.push_back(address); }
  void RegisterDropTarget() override { ++dropRegistrations; }

  // Runs the posted tasks, as the event loop would once the current event is handled.
  void RunPosted() {
    std::vector<std::function<void()>> tasks;
    tasks.swap(posted);
    for (auto& task : tasks)
      task();
  }

  std::vector<Rect> Presented() {
    std::lock_guard lock(mutex);
    return presented;
  }
  void ClearPresented() {
    std::lock_guard lock(mutex);
    presented.clear();
  }

  std::mutex mutex;  // Present comes from player threads too
  std::vector<Rect> presented;
  int windowMoves = 0;
  std::vector<std::pair<std::int32_t, int>> timerCalls;
  std::vector<LabelDraw> labelDraws;
  std::vector<std::function<void()>> posted;
  std::vector<int> quits;
  std::vector<Text> fatalMessages;
  std::vector<Text> openedPages;
  int dropRegistrations = 0;
};

// Synthetic pictures: the bytes {'P', w, h, r, g, b, a, animated} decode to a w x h picture of
// one colour, animated when the last byte is 1. Anything else does not decode.
inline Bytes SolidPicture(int w, int h, Pixel p, bool animated = false) {
  return Bytes{'P',
               static_cast<std::uint8_t>(w),
               static_cast<std::uint8_t>(h),
               imaging::RedOf(p),
               imaging::GreenOf(p),
               imaging::BlueOf(p),
               imaging::AlphaOf(p),
               static_cast<std::uint8_t>(animated ? 1 : 0)};
}

// Colours of the synthetic artwork.
inline constexpr Pixel kStripBlue = imaging::MakePixel(0x00, 0x9D, 0xEA);
inline constexpr Pixel kScanNormal = imaging::MakePixel(0x00, 0x9F, 0xEB);
inline constexpr Pixel kScanHot = imaging::MakePixel(0x00, 0xB5, 0xEC);
inline constexpr Pixel kCloseNormal = imaging::MakePixel(0x10, 0x20, 0x30);
inline constexpr Pixel kCloseHot = imaging::MakePixel(0x00, 0xC9, 0xF3);

// The synthetic figure: every pixel tells its own position.
inline Pixel FigurePixel(int x, int y) {
  return imaging::MakePixel(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0x55);
}

// What the fake players saw, shared between the test and the media inside the window.
struct PlayerLog {
  std::mutex mutex;
  int made = 0;
  int starts = 0;
  int stops = 0;
  std::vector<Bytes> gifs;  // the bytes each player was made with
  // The sink of the most recently made player, to hand in frames as its thread would.
  window::FrameSink lastSink;
  bool running = false;
  // Runs inside Stop(), before it returns, as a player's last moments on its thread would.
  std::function<void()> onStop;
};

class FakePlayer : public window::FramePlayer {
 public:
  explicit FakePlayer(std::shared_ptr<PlayerLog> log) : log_(std::move(log)) {}
  void Start() override {
    std::lock_guard lock(log_->mutex);
    ++log_->starts;
    log_->running = true;
  }
  void Stop() override {
    std::function<void()> last;
    {
      std::lock_guard lock(log_->mutex);
      ++log_->stops;
      log_->running = false;
      last = log_->onStop;
    }
    if (last)
      last();
  }

 private:
  std::shared_ptr<PlayerLog> log_;
};

class FakeMedia : public window::PictureMedia {
 public:
  explicit FakeMedia(std::shared_ptr<PlayerLog> log) : log_(std::move(log)) {
    for (std::size_t i = 0; i < std::size(tags_); ++i) {
      tags_[i] = Bytes{'A', static_cast<std::uint8_t>(i)};
    }
  }

  std::span<const std::uint8_t> Artwork(window::ImageName name) override {
    if (name == window::ImageName::kNone)
      return {};
    return tags_[static_cast<std::size_t>(name)];
  }

  std::optional<window::ShownPicture> Decode(std::span<const std::uint8_t> bytes) override {
    if (bytes.size() == 2 && bytes[0] == 'A')
      return ArtworkPicture(bytes[1]);
    if (bytes.size() != 8 || bytes[0] != 'P')
      return std::nullopt;
    const Pixel p = imaging::MakePixel(bytes[3], bytes[4], bytes[5], bytes[6]);
    return window::ShownPicture{imaging::Image(bytes[1], bytes[2], p), bytes[7] == 1};
  }

  std::unique_ptr<window::FramePlayer> MakePlayer(const Bytes& gif,
                                                  window::FrameSink sink) override {
    std::lock_guard lock(log_->mutex);
    ++log_->made;
    log_->gifs.push_back(gif);
    log_->lastSink = std::move(sink);
    return std::make_unique<FakePlayer>(log_);
  }

 private:
  static std::optional<window::ShownPicture> ArtworkPicture(std::uint8_t name) {
    using window::ImageName;
    switch (static_cast<ImageName>(name)) {
      case ImageName::kWindowBackgroundJpeg: {
        imaging::Image bg(359, 246, imaging::MakePixel(0xFF, 0xFF, 0xFF));
        for (int y = 0; y < 27; ++y) {
          for (int x = 0; x < bg.width; ++x)
            bg.at(x, y) = kStripBlue;
        }
        return window::ShownPicture{bg, false};
      }
      case ImageName::kScanButtonNormalJpeg:
        return window::ShownPicture{imaging::Image(80, 30, kScanNormal), false};
      case ImageName::kScanButtonHotJpeg:
        return window::ShownPicture{imaging::Image(80, 30, kScanHot), false};
      case ImageName::kCloseButtonNormalJpeg:
        return window::ShownPicture{imaging::Image(29, 26, kCloseNormal), false};
      case ImageName::kCloseButtonHotJpeg:
        return window::ShownPicture{imaging::Image(29, 26, kCloseHot), false};
      case ImageName::kFigureStillGif: {
        imaging::Image figure(200, 150);
        for (int y = 0; y < figure.height; ++y) {
          for (int x = 0; x < figure.width; ++x)
            figure.at(x, y) = FigurePixel(x, y);
        }
        return window::ShownPicture{figure, false};
      }
      case ImageName::kNone:
        break;
    }
    return std::nullopt;
  }

  std::shared_ptr<PlayerLog> log_;
  Bytes tags_[8];
};

}  // namespace windowtest
