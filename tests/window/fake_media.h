// A picture service with synthetic pictures and hand-driven players, for driving the main window
// without a display (the null front end's RecordingPorts stand in for the front end).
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
#include "platform/null/null_ports.h"
#include "window/media.h"

namespace windowtest {

using imaging::Pixel;
using platform::null::FatalErrorRaised;
using platform::null::LabelDraw;
using platform::null::RecordingPorts;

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
