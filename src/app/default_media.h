// The pictures the program's window is built and shown with: the embedded artwork, the picture
// decoders and the GIF player.
#pragma once

#include <memory>

#include "window/media.h"

namespace app {

std::unique_ptr<window::PictureMedia> DefaultPictureMedia();

}  // namespace app
