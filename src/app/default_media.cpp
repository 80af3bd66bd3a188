// The real pictures: the embedded artwork, the still-picture decoders, the GIF reader and the
// GIF player.
#include "app/default_media.h"

#include <utility>

#include "imaging/decode_picture.h"
#include "imaging/gif_decoder.h"
#include "imaging/picture_format.h"
#include "presentation/gif_player.h"
#include "resources/artwork.h"

namespace app {
namespace {

using window::FramePlayer;
using window::FrameSink;
using window::ImageName;
using window::PictureMedia;
using window::ShownPicture;

// Adapts presentation::GifPlayer to the window's FramePlayer interface. Start and Stop are passed
// straight through, and the player owns the sink it is given.
class GifFramePlayer final : public FramePlayer {
 public:
  GifFramePlayer(const Bytes& gif, FrameSink sink) : player_(gif, std::move(sink)) {}
  void Start() override { player_.Start(); }
  void Stop() override { player_.Stop(); }

 private:
  presentation::GifPlayer player_;
};

class DefaultMedia final : public PictureMedia {
 public:
  // Maps each image name to its embedded resource. kNone, and any value outside the switch, falls
  // through to an empty span.
  std::span<const std::uint8_t> Artwork(ImageName name) override {
    switch (name) {
      case ImageName::kWindowBackgroundJpeg:
        return resources::WindowBackgroundJpeg();
      case ImageName::kScanButtonNormalJpeg:
        return resources::ScanButtonNormalJpeg();
      case ImageName::kScanButtonHotJpeg:
        return resources::ScanButtonHotJpeg();
      case ImageName::kCloseButtonNormalJpeg:
        return resources::CloseButtonNormalJpeg();
      case ImageName::kCloseButtonHotJpeg:
        return resources::CloseButtonHotJpeg();
      case ImageName::kFigureStillGif:
        return resources::FigureStillGif();
      case ImageName::kNone:
        break;
    }
    return {};
  }

  // Detects the format before decoding anything, so bytes in no known format are rejected without
  // running a decoder. Still formats go through DecodePicture and are never marked animated. A GIF
  // is classified first. One that would show nothing is rejected, and otherwise only its first
  // still frame is decoded here. The animated flag is true only for kAnimated, which tells the
  // caller to ask MakePlayer for the frames.
  std::optional<ShownPicture> Decode(std::span<const std::uint8_t> bytes) override {
    const imaging::PictureFormat format = imaging::DetectPictureFormat(bytes);
    if (format == imaging::PictureFormat::kNone)
      return std::nullopt;
    if (format != imaging::PictureFormat::kGif) {
      std::optional<imaging::Image> picture = imaging::DecodePicture(bytes);
      if (!picture)
        return std::nullopt;
      return ShownPicture{std::move(*picture), false};
    }
    const imaging::GifShowing showing = imaging::ClassifyGif(bytes);
    // Checked before the decode so that a GIF that shows nothing is not decoded at all.
    if (showing == imaging::GifShowing::kNothing)
      return std::nullopt;
    std::optional<imaging::Image> first = imaging::DecodeGifStill(bytes);
    if (!first)
      return std::nullopt;
    return ShownPicture{std::move(*first), showing == imaging::GifShowing::kAnimated};
  }

  // Each call builds a new, separate player over the same GIF bytes; the sink is moved into it.
  std::unique_ptr<FramePlayer> MakePlayer(const Bytes& gif, FrameSink sink) override {
    return std::make_unique<GifFramePlayer>(gif, std::move(sink));
  }
};

}  // namespace

// Each call returns a new, separate DefaultMedia.
std::unique_ptr<PictureMedia> DefaultPictureMedia() {
  return std::make_unique<DefaultMedia>();
}

}  // namespace app
