// The live state of the window's controls, as the window keeps it and the compositor paints it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "common/image.h"
#include "common/types.h"
#include "platform/ports.h"
#include "window/design.h"
#include "window/media.h"

namespace window {

enum class ButtonState { kNormal, kHot, kPressed };

struct LiveControl {
  const ControlDesign* design = nullptr;
  Rect rect;
  bool shown = false;

  // Labels and edit boxes: the caption or content.
  Text text;

  // Picture boxes: the bytes last written, what the box shows now (the still picture, or the
  // latest frame of its player), and the player of an animated GIF.
  Bytes pictureBytes;
  std::optional<imaging::Image> picture;
  bool animated = false;
  bool started = false;  // playback started since the picture was last written
  std::unique_ptr<FramePlayer> player;

  // Picture buttons: the current state and the decoded state images (empty: not set).
  ButtonState buttonState = ButtonState::kNormal;
  imaging::Image normalImage;
  imaging::Image hotImage;
  imaging::Image pressedImage;

  // Timers: the period in milliseconds, 0 when stopped.
  std::int32_t interval = 0;

  ControlKind kind() const { return design->kind; }
  bool visual() const { return shown && HasWindow(design->kind); }
};

// The image a picture button shows in its current state; a state without an image of its own
// shows the normal image.
const imaging::Image& ButtonImage(const LiveControl& button);

}  // namespace window
