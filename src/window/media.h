// What the window needs of pictures: the built-in artwork, decoding of picture-box bytes and
// GIF players. The window reaches these only through PictureMedia so that it can be driven
// with synthetic pictures; the program serves the real decoders and artwork
// (app/default_media.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "common/image.h"
#include "common/types.h"
#include "window/design.h"

namespace window {

// Plays one animated GIF on its own thread, handing every composed frame to its sink.
class FramePlayer {
 public:
  virtual ~FramePlayer() = default;
  virtual void Start() = 0;
  // Asks the player to stop and waits until its thread has stopped; no frame is handed over
  // after it returns.
  virtual void Stop() = 0;
};

// Called on the player's thread with the player's canvas (the GIF's logical screen).
using FrameSink = std::function<void(const imaging::Image& frame)>;

// How a picture box with play-animation on shows a picture.
struct ShownPicture {
  imaging::Image still;   // the picture, or for an animated GIF its first frame
  bool animated = false;  // a GIF of more than one frame: played by a FramePlayer
};

class PictureMedia {
 public:
  virtual ~PictureMedia() = default;
  // The bytes of a built-in image (empty for ImageName::kNone).
  virtual std::span<const std::uint8_t> Artwork(ImageName name) = 0;
  // The picture that `bytes` give a picture box: nullopt for empty, unrecognised or
  // undecodable bytes (the box then shows only its background colour).
  virtual std::optional<ShownPicture> Decode(std::span<const std::uint8_t> bytes) = 0;
  // A player for animated GIF bytes (Decode said `animated`); not yet started.
  virtual std::unique_ptr<FramePlayer> MakePlayer(const Bytes& gif, FrameSink sink) = 0;
};

}  // namespace window
